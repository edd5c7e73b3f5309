// A whole collection in one run (`lyraskein --all`) on a real folder tree:
// each script byte for byte what the one-file form writes, the same reports
// and summary whatever the jobs, a script that is there kept, no temporary
// file left, the progress bar on a terminal only, and an interrupt that
// leaves only whole scripts. Also the two-argument slip, which must leave
// the song that was named as the output whole.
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

namespace fs = std::filesystem;

using e2e::kOldScript;
using e2e::kWriteError;

void CopySong(const std::string& fixture, const fs::path& to) {
  fs::create_directories(to.parent_path());
  e2e::WriteFile(to, e2e::ReadFile(e2e::Fixture(fixture)));
}

// The script the one-file form writes for `song`.
std::string OneFileScript(const fs::path& song, const std::vector<std::string>& switches = {}) {
  e2e::TempDir dir;
  std::vector<std::string> args{e2e::Utf8(song), dir / "one.wrd"};
  args.insert(args.end(), switches.begin(), switches.end());
  const e2e::RunResult run = e2e::RunBinary(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return e2e::ReadFile(dir.path() / "one.wrd");
}

// Every temporary file a run may have left anywhere under `root`.
std::vector<std::string> TemporaryFiles(const fs::path& root) {
  // Files come and go while a run is under way: no error ends the look.
  std::vector<std::string> found;
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(root, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    if (entry->path().filename().string().find(".lyraskein-") != std::string::npos) {
      found.push_back(entry->path().string());
    }
  }
  return found;
}

#ifndef _WIN32
// A folder no script can be created in, whoever runs the test: for root a
// read-only tmpfs (root may write into any folder), else permission bits.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const fs::path& where, const std::string& fixture, const std::string& name)
      : where_(where) {
    fs::create_directories(where_);
    if (::geteuid() == 0) {
      if (::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=1m") != 0) {
        reason_ = std::string("mount of a tmpfs failed: ") + std::strerror(errno);
        return;
      }
      mounted_ = true;
      CopySong(fixture, where_ / name);
      if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        reason_ = std::string("remount read-only failed: ") + std::strerror(errno);
        return;
      }
      whyNot_ = "Read-only file system";
    } else {
      CopySong(fixture, where_ / name);
      fs::permissions(where_, fs::perms::owner_read | fs::perms::owner_exec);
      whyNot_ = "Permission denied";
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) {
      ::umount2(where_.c_str(), MNT_DETACH);
    } else {
      fs::permissions(where_, fs::perms::owner_all);
    }
  }
  const std::string& reason() const { return reason_; }  // empty when it is ready
  const std::string& whyNot() const { return whyNot_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string reason_;
  std::string whyNot_;
};

// nested folders, blanks, a Japanese name, a link back up (a loop), a
// damaged song, one without words, a script that is there, a read-only
// folder, and a file that is no song by its name.
struct Collection {
  explicit Collection(const fs::path& root)
      : songs(root / "songs"), locked(songs / "locked", "songs/lindaamiga.mid", "lindaamiga.mid") {
    CopySong("songs/Negra_Sombra.kar",
             songs / "Folk Songs" / "nested" / "deeper" / "Negra Sombra.kar");
    CopySong("songs/twinkle.kar", songs / "Folk Songs" / "twinkle.kar");
    CopySong("songs/Schubert_Standchen.mid", songs / fs::path(u8"日本") / fs::path(u8"歌.mid"));
    CopySong("songs/twinkle.kar", songs / "kept.kar");
    CopySong("songs/twinkle.txt", songs / "readme.txt");
    e2e::WriteFile(songs / "kept.wrd", kOldScript);
    e2e::WriteFile(songs / "damaged.MID",
                   midi_bytes::Song({midi_bytes::Lyric(0, "la")}, /*format=*/2));
    e2e::WriteFile(songs / "no words.mid", midi_bytes::Song({midi_bytes::NoteOn(0, 60)}));
    fs::create_directory_symlink("..", songs / "Folk Songs" / "nested" / "loop");
  }

  std::string Reports() const {
    const std::string root = songs.string();
    return "lyraskein: " + root +
           "/damaged.MID: invalid MIDI file: byte 8: format 2 (only "
           "formats 0 and 1 play their tracks together)\n"
           "lyraskein: " +
           root + "/locked/lindaamiga.mid: " + root +
           "/locked/lindaamiga.wrd: cannot create the script: " + locked.whyNot() +
           "\n"
           "lyraskein: " +
           root +
           "/no words.mid: nothing to convert: no lyric or text event of any track "
           "holds a word\n";
  }

  fs::path songs;
  ReadOnlyFolder locked;
};

TEST(Collection, ConvertsEverySongAsTheOneFileFormWithAnyJobs) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    e2e::TempDir dir;
    Collection collection(dir.path());
    if (!collection.locked.reason().empty()) GTEST_SKIP() << collection.locked.reason();
    const fs::path& songs = collection.songs;

    const e2e::RunResult run =
        e2e::RunBinary({"--all", songs.string(), "--jobs", jobs, "/nohyphen"});

    EXPECT_EQ(run.status, 217);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, collection.Reports() +
                           "lyraskein: 7 songs: 3 converted, 1 kept, 1 without words, 1 damaged, "
                           "1 not written\n");
    for (const fs::path& song : {songs / "Folk Songs" / "nested" / "deeper" / "Negra Sombra.kar",
                                 songs / "Folk Songs" / "twinkle.kar",
                                 songs / fs::path(u8"日本") / fs::path(u8"歌.mid")}) {
      SCOPED_TRACE(song.string());
      fs::path script = song;
      script.replace_extension(".wrd");
      EXPECT_TRUE(e2e::ReadFile(script) == OneFileScript(song, {"/nohyphen"}));
    }
    EXPECT_EQ(e2e::ReadFile(songs / "kept.wrd"), kOldScript);
    EXPECT_FALSE(fs::exists(songs / "readme.wrd"));
    EXPECT_FALSE(fs::exists(songs / "no words.wrd"));
    EXPECT_FALSE(fs::exists(songs / "damaged.wrd"));
    EXPECT_EQ(TemporaryFiles(songs), std::vector<std::string>{});
  }
}

TEST(Collection, ForceReplacesTheScriptThatIsThere) {
  e2e::TempDir dir;
  CopySong("songs/twinkle.kar", dir.path() / "a" / "kept.kar");
  CopySong("songs/twinkle.kar", dir.path() / "b" / "new.kar");
  e2e::WriteFile(dir.path() / "a" / "kept.wrd", kOldScript);

  const e2e::RunResult run = e2e::RunBinary({"--all", dir / "a", dir / "b", "--force"});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "lyraskein: 2 songs: 2 converted, 0 kept, 0 without words, 0 damaged, 0 not written\n");
  const std::string script = OneFileScript(e2e::Fixture("songs/twinkle.kar"));
  EXPECT_TRUE(e2e::ReadFile(dir.path() / "a" / "kept.wrd") == script);
  EXPECT_TRUE(e2e::ReadFile(dir.path() / "b" / "new.wrd") == script);
}

// Runs a shell command line; "$0" is the lyraskein binary, "$1".. the `args`.
e2e::RunResult Shell(const std::string& commands, const std::vector<std::string>& args) {
  std::vector<std::string> shellArgs{"-c", commands, LYRASKEIN_BINARY};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return e2e::RunBinary(shellArgs, "", "/bin/sh");
}

TEST(Collection, NoProgressBarOnAPipe) {
  e2e::TempDir dir;
  CopySong("songs/twinkle.kar", dir.path() / "song.kar");
  const e2e::RunResult run = Shell("\"$0\" --all \"$1\" 2>&1 | cat", {dir / "song.kar"});
  EXPECT_EQ(run.out,
            "lyraskein: 1 song: 1 converted, 0 kept, 0 without words, 0 damaged, 0 not written\n");
}

// The progress bar in a real terminal: a tmux pane, whose output is also
// recorded byte for byte as the program wrote it.
TEST(Collection, ProgressBarOnATerminalRewritesItselfAndClearsAway) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  for (int i = 0; i < 40; ++i) {
    CopySong("songs/haendel_hallelujah.mid", dir.path() / "songs" / (std::to_string(i) + ".mid"));
  }
  const std::string server = "lyraskein-test-" + std::to_string(::getpid());
  const std::string tmux = "tmux -L " + server + " ";
  const std::string command = "tmux -L " + server + " wait-for go; " + LYRASKEIN_BINARY +
                              " --all " + (dir / "songs") + " --jobs 1; tmux -L " + server +
                              " wait-for -S done; sleep 30";
  ASSERT_EQ(
      std::system((tmux + "-f /dev/null new-session -d -x 100 -y 10 '" + command + "'").c_str()),
      0);
  std::system((tmux + "pipe-pane -o 'cat > " + (dir / "raw") + "'").c_str());
  std::system((tmux + "wait-for -S go").c_str());
  std::system((tmux + "wait-for done").c_str());
  const std::string screen = dir / "screen";
  std::system((tmux + "capture-pane -p > " + screen).c_str());
  std::system((tmux + "kill-server").c_str());

  const std::string raw = e2e::ReadFile(dir.path() / "raw");
  // The bar at the end, over itself, then wiped for the summary.
  EXPECT_NE(raw.find("\r[####################] 40/40  " + (dir / "songs")), std::string::npos)
      << raw;
  EXPECT_NE(raw.find("\r" + std::string(99, ' ') + "\r"), std::string::npos) << raw;
  const std::string summary =
      "lyraskein: 40 songs: 40 converted, 0 kept, 0 without words, 0 damaged, 0 not written";
  EXPECT_TRUE(e2e::ReadFile(screen).starts_with(summary)) << e2e::ReadFile(screen);
}

// SIGINT or SIGTERM mid-run: the run stops and dies of the signal, every
// script it leaves is whole, and no temporary file is left.
TEST(Collection, AnInterruptLeavesOnlyWholeScripts) {
  e2e::TempDir dir;
  const fs::path songs = dir.path() / "songs";
  constexpr int kSongs = 600;
  for (int i = 0; i < kSongs; ++i)
    CopySong("songs/twinkle.kar", songs / (std::to_string(i) + ".kar"));
  const std::string script = OneFileScript(e2e::Fixture("songs/twinkle.kar"));

  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    for (int i = 0; i < kSongs; ++i) fs::remove(songs / (std::to_string(i) + ".wrd"));
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(LYRASKEIN_BINARY, LYRASKEIN_BINARY, "--all", songs.c_str(), "--jobs", "1", nullptr);
      ::_exit(127);
    }
    // As soon as the first script is on its way.
    bool started = false;
    for (int wait = 0; wait < 5000 && !started; ++wait) {
      started = !TemporaryFiles(songs).empty();
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(TemporaryFiles(songs), std::vector<std::string>{});
    int written = 0;
    for (int i = 0; i < kSongs; ++i) {
      const fs::path each = songs / (std::to_string(i) + ".wrd");
      if (!fs::exists(each)) continue;
      ++written;
      EXPECT_TRUE(e2e::ReadFile(each) == script) << each;
    }
    EXPECT_LT(written, kSongs);
  }
}
#endif  // _WIN32

// Where Windows applies too: names in Japanese, with blanks, written with
// either separator.
TEST(Collection, JapaneseNamesAndEitherSeparator) {
  e2e::TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"カラオケ 集");
  CopySong("songs/twinkle.kar", folder / fs::path(u8"きらきら 星.KAR"));
  CopySong("songs/Schubert_Standchen.mid", folder / "sub" / "serenade.mid");
#ifdef _WIN32
  const std::string given = e2e::Utf8(folder) + "\\";
#else
  const std::string given = e2e::Utf8(folder) + "/";
#endif

  const e2e::RunResult run = e2e::RunBinary({"--all", given});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(e2e::ReadFile(folder / fs::path(u8"きらきら 星.wrd")) ==
              OneFileScript(e2e::Fixture("songs/twinkle.kar")));
  EXPECT_TRUE(e2e::ReadFile(folder / "sub" / "serenade.wrd") ==
              OneFileScript(folder / "sub" / "serenade.mid"));
  EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{});
}

// Two songs meant as a list: the second is taken for the output and must
// survive, byte for byte.
TEST(Collection, TheTwoArgumentSlipLeavesTheSongWhole) {
  e2e::TempDir dir;
  CopySong("songs/twinkle.kar", dir.path() / "one.kar");
  CopySong("songs/Negra_Sombra.kar", dir.path() / "two.kar");

  const e2e::RunResult run = e2e::RunBinary({dir / "one.kar", dir / "two.kar"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kWriteError);
  EXPECT_EQ(run.err, "lyraskein: " + (dir / "two.kar") +
                         ": cannot create the script: it is a song (a MIDI or karaoke file), not "
                         "a script\n");
  EXPECT_EQ(e2e::ReadFile(dir.path() / "two.kar"),
            e2e::ReadFile(e2e::Fixture("songs/Negra_Sombra.kar")));
  EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
