// The output file on a real file system: the old script survives every failed
// run byte for byte, no temporary file is left behind, links and permission
// bits are kept, the input is never overwritten, devices, pipes and a closed
// console behave, and an input too large to be an event list is refused.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "event_lines.h"

namespace {

namespace fs = std::filesystem;

using e2e::kOldScript;
using e2e::kWriteError;

const std::string kSong = "songs/haendel_hallelujah.txt";

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The script the program writes for a song into a plain new file: what
// every other kind of output must receive too.
std::string ScriptOf(const std::string& song) {
  e2e::TempDir dir;
  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(song), dir / "plain.wrd"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string script = e2e::ReadFile(dir / "plain.wrd");
  EXPECT_TRUE(script.starts_with("@WMODE(")) << "no script made from " << song;
  return script;
}

// POSIX only: a POSIX shell runs the binary with closed descriptors, limits,
// FIFOs and redirections.
#ifndef _WIN32
// Runs a shell command line; "$0" is the lyraskein binary, "$1".. the `args`.
e2e::RunResult Shell(const std::string& commands, const std::vector<std::string>& args) {
  std::vector<std::string> shellArgs{"-c", commands, LYRASKEIN_BINARY};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return e2e::RunBinary(shellArgs, "", "/bin/sh");
}
#endif  // _WIN32

// A copy of a song with a time signature whose numerator is no number put
// in at measure 30: everything before it is fine, the run fails late.
std::string SongBrokenAtMeasure30(const std::string& song) {
  std::istringstream lines(e2e::ReadFile(e2e::Fixture(song)));
  std::string broken, line;
  bool inserted = false;
  while (std::getline(lines, line)) {
    if (!inserted && line.find("\t00030:") != std::string::npos) {
      broken += "1\t1\t--\t00030:01:000\t\x94\x8F\x8E\x71\x8B\x4C\x8D\x86\t\t3x/4 24 8\r\n";
      inserted = true;
    }
    broken += line + "\n";
  }
  EXPECT_TRUE(inserted) << song << " has no measure 30";
  return broken;
}

TEST(OutputFile, FailureLateInTheConversionKeepsTheOldScript) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.txt", SongBrokenAtMeasure30(kSong));
  e2e::WriteFile(dir / "song.wrd", kOldScript);

  e2e::RunResult run = e2e::RunBinary({dir / "song.txt", dir / "song.wrd"});

  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\"3x\" is an invalid integer"), std::string::npos) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), kOldScript);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"song.txt", "song.wrd"}));
}

// POSIX only: a full disk is a tmpfs mounted for the test, the file-size limit is the
// shell's ulimit, and a device that is always full is Linux's /dev/full; Windows
// has none of them.
#ifndef _WIN32
// A tmpfs of 8 KiB, mounted for one test: room for the old script, not for
// the old and the new one together.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    if (::geteuid() != 0) {
      reason_ = "mounting a tmpfs needs root (CI runs as root)";
    } else if (::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=8k") != 0) {
      reason_ = std::string("mount of a tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(OutputFile, FullDiskKeepsTheOldScriptAndLeavesNoTemporaryFile) {
  e2e::TempDir dir;
  TinyFileSystem disk(dir.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "disk-full case not run: " << disk.reason();
  const std::string old = kOldScript + std::string(3000, 'x') + "\r\n";
  e2e::WriteFile(dir / "disk/song.wrd", old);
  ASSERT_GT(ScriptOf(kSong).size() + old.size(), 8192u) << "the song must not fit";

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / "disk/song.wrd"});

  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "disk/song.wrd"), old);
  EXPECT_EQ(Entries(dir.path() / "disk"), (std::set<std::string>{"song.wrd"}));
}

TEST(OutputFile, FileSizeLimitEndsTheRunWithAReportNotASignal) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.wrd", kOldScript);

  // One block of the shell's ulimit holds far less than the script.
  e2e::RunResult run =
      Shell("ulimit -f 1 && exec \"$0\" \"$1\" \"$2\"", {e2e::Fixture(kSong), dir / "song.wrd"});

  EXPECT_EQ(run.status, 217) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), kOldScript);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"song.wrd"}));
}

TEST(OutputFile, DeviceThatIsFullIsAnUnexpectedFailure) {
  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), "/dev/full"});
  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
}
#endif  // _WIN32

TEST(OutputFile, NullDeviceTakesTheScript) {
  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), e2e::kNullDevice});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// POSIX only: FIFOs, and /dev/stdin as the name of a pipe, exist only there.
#ifndef _WIN32
TEST(OutputFile, FifoIsWrittenDirectly) {
  e2e::TempDir dir;
  // The reader gives up after a while, so a run that never opens the FIFO
  // fails the test instead of hanging it.
  e2e::RunResult run = Shell(
      "mkfifo \"$2\" || exit 99; timeout 20 cat \"$2\" > \"$3\" & "
      "\"$0\" \"$1\" \"$2\"; s=$?; wait; exit $s",
      {e2e::Fixture(kSong), dir / "pipe", dir / "received.wrd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "received.wrd"), ScriptOf(kSong));
}

// A named pipe gives its bytes to the first open only: a run that opened
// its input twice waited for a writer that had gone.
TEST(InputFile, NamedPipeIsReadThroughOneOpen) {
  e2e::TempDir dir;
  e2e::RunResult run = Shell(
      "mkfifo \"$2\" || exit 99; cat \"$1\" > \"$2\" & "
      "timeout 20 \"$0\" \"$2\" \"$3\"; s=$?; kill $! 2>/dev/null; wait; exit $s",
      {e2e::Fixture(kSong), dir / "pipe", dir / "song.wrd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), ScriptOf(kSong));
}

// Ctrl-C at any moment of a run: the old script or the whole new one, and
// no temporary file beside it. The moments are spread over the run's length.
TEST(OutputFile, AnInterruptAtAnyMomentLeavesTheOldScriptOrTheNewOne) {
  e2e::TempDir dir;
  std::string song;
  for (int measure = 1; measure <= 20000; ++measure) {
    for (int beat = 1; beat <= 4; ++beat) song += e2e::Lyric(measure, beat, "la");
  }
  e2e::WriteFile(dir / "long.txt", song);
  const std::string script = dir / "long.wrd";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(e2e::RunBinary({dir / "long.txt", script}).status, 0);
  const auto length = std::chrono::steady_clock::now() - started;
  const std::string whole = e2e::ReadFile(script);
  int interrupted = 0;
  for (int moment = 0; moment < 20; ++moment) {
    e2e::WriteFile(script, kOldScript);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(LYRASKEIN_BINARY, LYRASKEIN_BINARY, (dir / "long.txt").c_str(), script.c_str(),
              nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(length * moment / 20);
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
      ++interrupted;
      EXPECT_EQ(WTERMSIG(status), SIGINT);
      EXPECT_EQ(e2e::ReadFile(script), kOldScript) << "interrupted at " << moment << "/20";
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(e2e::ReadFile(script) == whole) << "ended at " << moment << "/20";
    }
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"long.txt", "long.wrd"}));
  }
  EXPECT_GT(interrupted, 0);
}

TEST(OutputFile, InputThroughAPipeIsConverted) {
  e2e::TempDir dir;
  e2e::RunResult run =
      Shell("cat \"$1\" | \"$0\" /dev/stdin \"$2\"", {e2e::Fixture(kSong), dir / "song.wrd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), ScriptOf(kSong));
}
#endif  // _WIN32

TEST(InputFile, LargerThanAnyEventListIsRefusedBeforeItIsRead) {
  e2e::TempDir dir;
  // Sparse: 3 GiB long, nothing on disk, and no lines anywhere.
  { std::ofstream(dir / "huge.txt", std::ios::binary) << ""; }
  fs::resize_file(dir.path() / "huge.txt", std::uintmax_t{3} << 30);

  e2e::RunResult run = e2e::RunBinary({dir / "huge.txt", dir / "huge.wrd"});

  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("larger than 2 GiB"), std::string::npos) << run.err;
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"huge.txt"}));
}

// Ways to name the input file as the output; each returns the output path.
struct SameFileCase {
  const char* name;
  fs::path (*nameInput)(const fs::path& input);
};

class OutputThatIsTheInput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(OutputThatIsTheInput, IsRefusedAndTheInputLeftUntouched) {
  e2e::TempDir dir;
  const std::string song = e2e::ReadFile(e2e::Fixture(kSong));
  e2e::WriteFile(dir / "song.txt", song);
  const fs::path output = GetParam().nameInput(dir.path() / "song.txt");

  e2e::RunResult run = e2e::RunBinary({dir / "song.txt", output.string()});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kWriteError);
  EXPECT_EQ(run.err, "lyraskein: " + output.string() +
                         ": cannot create the script: it is the input file itself\n");
  EXPECT_EQ(e2e::ReadFile(dir / "song.txt"), song);
  for (const std::string& name : Entries(dir.path())) {
    EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputThatIsTheInput,
    ::testing::Values(SameFileCase{"SamePath", [](const fs::path& in) { return in; }},
                      SameFileCase{"SpeltDifferently",
                                   [](const fs::path& in) {
                                     fs::create_directory(in.parent_path() / "sub");
                                     return in.parent_path() / "sub" / ".." / "." / in.filename();
                                   }},
                      SameFileCase{"HardLink",
                                   [](const fs::path& in) {
                                     fs::path out = in.parent_path() / "song.wrd";
                                     fs::create_hard_link(in, out);
                                     return out;
                                   }}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return info.param.name; });

// POSIX only: creating a symbolic link takes an administrator (or developer
// mode) on Windows, and mingw's standard library can't make one at all.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Links, OutputThatIsTheInput,
    ::testing::Values(SameFileCase{"SymbolicLink",
                                   [](const fs::path& in) {
                                     fs::path out = in.parent_path() / "song.wrd";
                                     fs::create_symlink(in.filename(), out);
                                     return out;
                                   }},
                      SameFileCase{"LinkToALink",
                                   [](const fs::path& in) {
                                     fs::path out = in.parent_path() / "song.wrd";
                                     fs::create_symlink(in, in.parent_path() / "middle");
                                     fs::create_symlink("middle", out);
                                     return out;
                                   }}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return info.param.name; });
#endif  // _WIN32

// POSIX only: /dev/stdin names the standard input only there.
#ifndef _WIN32
TEST(OutputFile, InputGivenByAnotherNameThroughStandardInputIsRefused) {
  e2e::TempDir dir;
  const std::string song = e2e::ReadFile(e2e::Fixture(kSong));
  e2e::WriteFile(dir / "song.txt", song);

  e2e::RunResult run = Shell("exec \"$0\" /dev/stdin \"$1\" < \"$1\"", {dir / "song.txt"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kWriteError);
  EXPECT_EQ(e2e::ReadFile(dir / "song.txt"), song);
}
#endif  // _WIN32

// POSIX only: symbolic links, as above.
#ifndef _WIN32
TEST(OutputFile, SymbolicLinkStaysALinkAndItsTargetGetsTheScript) {
  e2e::TempDir dir;
  fs::create_directory(dir.path() / "scripts");
  e2e::WriteFile(dir / "scripts/real.wrd", kOldScript);
  fs::create_symlink("scripts/real.wrd", dir.path() / "song.wrd");

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / "song.wrd"});

  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::is_symlink(dir.path() / "song.wrd"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "song.wrd"), "scripts/real.wrd");
  EXPECT_EQ(e2e::ReadFile(dir / "scripts/real.wrd"), ScriptOf(kSong));
  EXPECT_EQ(Entries(dir.path() / "scripts"), (std::set<std::string>{"real.wrd"}));
}

TEST(OutputFile, DanglingSymbolicLinkGetsItsTargetCreated) {
  e2e::TempDir dir;
  fs::create_symlink("real.wrd", dir.path() / "song.wrd");

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / "song.wrd"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "song.wrd"));
  EXPECT_EQ(e2e::ReadFile(dir / "real.wrd"), ScriptOf(kSong));
}
#endif  // _WIN32

// POSIX only: Windows files have no permission bits nor umask (the read-only
// attribute is checked below).
#ifndef _WIN32
TEST(OutputFile, ReplacingKeepsThePermissionBits) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.wrd", kOldScript);
  fs::permissions(dir.path() / "song.wrd", static_cast<fs::perms>(0640));

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / "song.wrd"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), ScriptOf(kSong));
  EXPECT_EQ(fs::status(dir.path() / "song.wrd").permissions() & fs::perms::mask,
            static_cast<fs::perms>(0640));
}

TEST(OutputFile, NewFileGetsTheUsualPermissionsUnderTheUmask) {
  e2e::TempDir dir;
  e2e::RunResult run =
      Shell("umask 027 && exec \"$0\" \"$1\" \"$2\"", {e2e::Fixture(kSong), dir / "song.wrd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::status(dir.path() / "song.wrd").permissions() & fs::perms::mask,
            static_cast<fs::perms>(0640));
}
#endif  // _WIN32

TEST(OutputFile, ReadOnlyOldScriptIsNotReplaced) {
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; run as a user to see this";
#endif
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.wrd", kOldScript);
  fs::permissions(dir.path() / "song.wrd", static_cast<fs::perms>(0444));

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / "song.wrd"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kWriteError);
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), kOldScript);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"song.wrd"}));
}

// Outputs that can't be created at all: the write-error stop.
class UncreatableOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(UncreatableOutput, StopsWithTheWriteErrorAndMakesNothing) {
  e2e::TempDir dir;
  fs::create_directory(dir.path() / "folder");
  e2e::WriteFile(dir / "plain.txt", "not a folder");
  const std::set<std::string> before = Entries(dir.path());

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / GetParam()});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kWriteError);
  // One line that names the output and gives the system's reason.
  const std::string named = "lyraskein: " + dir / GetParam() + ": cannot create the script: ";
  EXPECT_TRUE(run.err.starts_with(named)) << run.err;
  EXPECT_GT(run.err.size(), named.size() + 1) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Paths, UncreatableOutput,
                         ::testing::Values("missing/song.wrd", "folder", "folder/",
                                           "plain.txt/song.wrd", "missing/"));

TEST(OutputFile, LongestFileNameIsStillWritten) {
  e2e::TempDir dir;
  const std::string name = std::string(251, 'n') + ".wrd";  // 255 bytes, the most a name has

  e2e::RunResult run = e2e::RunBinary({e2e::Fixture(kSong), dir / name});

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(e2e::ReadFile(dir / name), ScriptOf(kSong));
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{name}));
}

// POSIX only: a console closed by the shell (>&-) has no counterpart in a Windows
// process, whose standard handles are never handed to the next file opened.
#ifndef _WIN32
TEST(OutputFile, ClosedStandardOutputFailsTheScriptWrittenThere) {
  e2e::RunResult run = Shell("exec \"$0\" \"$1\" '' >&-", {e2e::Fixture(kSong)});
  EXPECT_EQ(run.status, 217);
  EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
}

TEST(OutputFile, ClosedStandardOutputLeavesAFileOutputAlone) {
  e2e::TempDir dir;
  e2e::RunResult run =
      Shell("exec \"$0\" \"$1\" \"$2\" >&- 2>&-", {e2e::Fixture(kSong), dir / "song.wrd"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), ScriptOf(kSong));
}

TEST(OutputFile, ClosedConsoleNeverSendsAMessageIntoTheScript) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.txt", SongBrokenAtMeasure30(kSong));
  e2e::WriteFile(dir / "song.wrd", kOldScript);

  e2e::RunResult run =
      Shell("exec \"$0\" \"$1\" \"$2\" >&- 2>&-", {dir / "song.txt", dir / "song.wrd"});

  EXPECT_EQ(run.status, 217);
  EXPECT_EQ(e2e::ReadFile(dir / "song.wrd"), kOldScript);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"song.txt", "song.wrd"}));
}
#endif  // _WIN32

}  // namespace
