// The system layer's output file, at the moments a whole run can't reach:
// a rename that fails, two writers on one target, an input changed while
// held; and the console's character set as the locale gives it.
#include "system/platform.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <clocale>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "base/input.h"
#include "base/stop.h"
#include "run_stop.h"
#include "system/large_pages.h"

namespace lyraskein {
namespace {

namespace fs = std::filesystem;

class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("lyraskein-platform-" + std::to_string(std::random_device{}()) + "-" +
               std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::string whyNot_;
  std::unique_ptr<Platform> platform_ = MakeSystemPlatform();
};

// POSIX only: the reasons are the C library's words, and the console's
// character set comes from the locale; the Windows layer asks the console.
#ifndef _WIN32
TEST_F(OutputFolder, AnOutputThatCannotBeCreatedGivesTheSystemsReason) {
  fs::create_directory(folder_ / "folder");
  std::ofstream(folder_ / "song.txt") << "song";
  const struct {
    std::string output;
    std::string reason;
  } cases[] = {
      {Path("missing/song.wrd"), "No such file or directory"},
      {Path("folder"), "Is a directory"},
      {Path("song.txt"), "it is the input file itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    whyNot_.clear();
    EXPECT_EQ(platform_->CreateOutput(c.output, Path("song.txt"), whyNot_), nullptr);
    EXPECT_EQ(whyNot_, c.reason);
  }
}

// Sets the locale variables for one case and puts them back afterwards.
class LocaleVariables {
 public:
  LocaleVariables(const char* all, const char* ctype, const char* lang) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
    Set("LC_ALL", all);
    Set("LC_CTYPE", ctype);
    Set("LANG", lang);
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      Set(kNames[i], saved_[i].first ? saved_[i].second.c_str() : nullptr);
    }
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::pair<bool, std::string>> saved_;
};

TEST(SystemPlatform, ConsoleWantsUtf8ExactlyWhereTheLocalesCharacterSetIsUtf8) {
  const struct {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"C", nullptr, nullptr, false},
      {"POSIX", nullptr, "C.UTF-8", false},  // LC_ALL wins over LANG
      {"C.UTF-8", nullptr, nullptr, true},
      {nullptr, nullptr, "C.UTF-8", true},
      {"", "C.UTF-8", "C", true},  // an empty variable counts as unset
      {nullptr, nullptr, nullptr, false},
      // Named but not installed: the name's character set decides.
      {"xx_XX.UTF-8", nullptr, nullptr, true},
      {"xx_XX.utf8@variant", nullptr, nullptr, true},
      {"xx_XX.SJIS", nullptr, nullptr, false},
      {"xx_XX", nullptr, nullptr, false},
  };
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "LC_ALL=" << (c.all ? c.all : "(unset)")
                                    << " LC_CTYPE=" << (c.ctype ? c.ctype : "(unset)")
                                    << " LANG=" << (c.lang ? c.lang : "(unset)"));
    LocaleVariables variables(c.all, c.ctype, c.lang);
    EXPECT_EQ(platform->ConsoleWantsUtf8(), c.utf8);
    // Asking leaves the program's own locale as it was.
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
}
#endif  // _WIN32

// The system's converter, as the words' sets need it: whole texts or nothing,
// and Shift_JIS as Windows writes it (5C a backslash, 7E a tilde); and the
// program's own into ASCII.
TEST(SystemPlatform, ConvertsBetweenTheWordsSetsOrRefusesTheWholeText) {
  struct Case {
    Encoding from, to;
    std::string text;
    bool converts;
    std::string expected;
  } cases[] = {
      {Encoding::kShiftJis, Encoding::kUtf8, "\x95\x5C\\~", true, "\xE8\xA1\xA8\\~"},  // 表\~
      {Encoding::kUtf8, Encoding::kShiftJis, "\xE3\x81\x95\xEF\xBD\xBB", true,
       "\x82\xB3\xBB"},  // さｻ
      {Encoding::kLatin1, Encoding::kUtf8, "caf\xE9", true, "caf\xC3\xA9"},
      {Encoding::kCp1252, Encoding::kUtf8, "don\x92t \x80", true, "don\xE2\x80\x99t \xE2\x82\xAC"},
      {Encoding::kUtf8, Encoding::kShiftJis, "caf\xC3\xA9", false, ""},  // no é in Shift_JIS
      {Encoding::kUtf8, Encoding::kUtf8, "a\xFF", false, ""},
      {Encoding::kShiftJis, Encoding::kUtf8, "\x82", false, ""},  // cut short
      // Into ASCII by the program's own table, the same on every system.
      {Encoding::kLatin1, Encoding::kAscii, "M\xFCller \xAB\xDF\xBB", true, "Muller \"ss\""},
      {Encoding::kCp1252, Encoding::kAscii, "\x93\x9C\x94\x85", true, "\"oe\"..."},
      {Encoding::kUtf8, Encoding::kAscii, "caf\xC3\xA9 \xE3\x81\x95", false, ""},  // さ
  };
  const std::unique_ptr<Platform> platform = MakeSystemPlatform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<TextConverter> converter = platform->OpenConverter(c.from, c.to);
    ASSERT_NE(converter, nullptr);
    std::string out = "kept ";
    EXPECT_EQ(converter->Convert(c.text, out), c.converts);
    EXPECT_EQ(out, "kept " + c.expected);
  }
}

TEST_F(OutputFolder, RenameThatFailsIsAnUnexpectedFailureAndRemovesTheTemporaryFile) {
  std::unique_ptr<OutputFile> output =
      platform_->CreateOutput(Path("song.wrd"), Path("song.txt"), whyNot_);
  ASSERT_NE(output, nullptr);
  output->Write("@WMODE(23);\r\n");
  // Something else puts a folder where the script was to go.
  fs::create_directories(folder_ / "song.wrd" / "keep");

  RunStop stop = StopOf([&] { output->Commit(); }, "the rename over a folder succeeded");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_NE(stop.message.find("song.wrd"), std::string::npos) << stop.message;
  output.reset();

  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
  EXPECT_TRUE(fs::is_directory(folder_ / "song.wrd" / "keep"));
}

TEST_F(OutputFolder, TwoRunsOnOneTargetEachGetTheirOwnTemporaryFile) {
  std::unique_ptr<OutputFile> first =
      platform_->CreateOutput(Path("song.wrd"), Path("a.txt"), whyNot_);
  std::unique_ptr<OutputFile> second =
      platform_->CreateOutput(Path("song.wrd"), Path("b.txt"), whyNot_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Write("first\r\n");
  second->Write("second\r\n");
  EXPECT_EQ(Entries().size(), 2u) << "the two temporary files share a name";

  first->Commit();
  EXPECT_EQ(Read("song.wrd"), "first\r\n");
  second->Commit();
  EXPECT_EQ(Read("song.wrd"), "second\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
}

// Pieces of a script of `megabytes`, as the writer hands them over: large
// enough that the disk is given parts of it while the rest is written.
std::vector<std::string> ScriptPieces(int megabytes) {
  std::vector<std::string> pieces;
  for (int i = 0; i < megabytes * 16; ++i)
    pieces.push_back(std::string(std::size_t{1} << 16, "abcdefgh"[i % 8]));
  return pieces;
}

TEST_F(OutputFolder, OutputDroppedBeforeCommitLeavesTheOldFileAndNothingElse) {
  // A few bytes, and megabytes the disk was already flushing when the run stopped.
  for (const int megabytes : {0, 5}) {
    { std::ofstream(folder_ / "song.wrd", std::ios::binary) << "old\r\n"; }
    {
      std::unique_ptr<OutputFile> output =
          platform_->CreateOutput(Path("song.wrd"), Path("song.txt"), whyNot_);
      ASSERT_NE(output, nullptr);
      for (const std::string& piece : ScriptPieces(megabytes)) output->Write(piece);
      output->Write("half a scr");
    }
    EXPECT_EQ(Read("song.wrd"), "old\r\n") << megabytes << " MB";
    EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"})) << megabytes << " MB";
  }
}

TEST_F(OutputFolder, ALargeScriptFlushedWhileWrittenIsCommittedWhole) {
  { std::ofstream(folder_ / "song.wrd", std::ios::binary) << "old\r\n"; }
  std::unique_ptr<OutputFile> output =
      platform_->CreateOutput(Path("song.wrd"), Path("song.txt"), whyNot_);
  ASSERT_NE(output, nullptr);
  std::string expected;
  for (const std::string& piece : ScriptPieces(7)) {
    output->Write(piece);
    expected += piece;
  }
  output->Write("end\r\n");
  expected += "end\r\n";
  output->Commit();
  output.reset();
  EXPECT_TRUE(Read("song.wrd") == expected) << "the script differs from what was written";
  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
}

// POSIX only: the Windows layer reads its input rather than mapping it.
#ifndef _WIN32
// The input held rather than read as it goes: mapped, or for a large file
// read whole into large pages. What another process does to the file during
// the run must end in a report, never in a bus error.
class MappedInput : public OutputFolder {
 protected:
  // A file of a little over three pages, or with `large` one held in large
  // pages, last modified a minute ago, so that a change made now shows in
  // its modification time.
  std::string MakeInput(bool large = false) {
    const std::string path = Path("song.txt");
    std::ofstream(path, std::ios::binary) << Content(large);
    const struct timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), aMinuteAgo, 0), 0);
    return path;
  }
  static std::string Content(bool large = false) {
    const std::size_t size = large ? kLargePagesInput : 3 * 4096 + 100;
    std::string content;
    for (int i = 0; content.size() < size; ++i) content += "line " + std::to_string(i) + "\r\n";
    return content;
  }
  // Every byte looked at, as the reader and the writer do.
  static std::size_t Sum(std::string_view bytes) {
    std::size_t sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    return sum;
  }
};

TEST_F(MappedInput, AnUnchangedFileIsItsBytesAndPassesTheCheck) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "small");
    const std::string path = MakeInput(large);
    InputBuffer input = platform_->MapInput(path);
    EXPECT_TRUE(input.View() == Content(large));
    input.CheckUnchanged();
    EXPECT_TRUE(Read("song.txt") == Content(large));
  }
}

// What another process may do to the input during a run.
struct Change {
  const char* name;
  void (*change)(const std::string& path);
};
const Change kChanges[] = {
    {"cut to 100 bytes",
     [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 100), 0); }},
    {"emptied", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
    {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more\r\n"; }},
    {"rewritten in place",
     [](const std::string& path) {
       std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
       file.seekp(5000);
       file << "CHANGED";
     }},
};

TEST_F(MappedInput, AFileChangedWhileHeldEndsTheRunWithAReportAndNoSignal) {
  for (const bool large : {false, true}) {
    for (const Change& c : kChanges) {
      SCOPED_TRACE(std::string(c.name) + (large ? ", large" : ", small"));
      const std::string path = MakeInput(large);
      InputBuffer input = platform_->MapInput(path);
      c.change(path);
      // Past a new end the bytes read as zeros; reading them must not end the process.
      volatile std::size_t sum = Sum(input.View());
      (void)sum;
      RunStop stop = StopOf([&] { input.CheckUnchanged(); }, "the change went unnoticed");
      EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
      EXPECT_EQ(stop.message, path + ": changed while it was read");
    }
  }
}

// All of a stream, read as the reader reads it: from the start, a piece
// at a time, calling `between` once halfway.
template <typename Between>
std::string ReadStream(InputStream& input, Between between) {
  std::string bytes;
  char piece[65536];
  bool halfway = false;
  while (const std::size_t got = input.ReadAt(bytes.size(), piece, sizeof piece)) {
    bytes.append(piece, got);
    if (!halfway && bytes.size() >= input.Size() / 2) {
      halfway = true;
      between();
    }
  }
  return bytes;
}

TEST_F(MappedInput, OnlyALargeFileIsStreamedAndAChangeDuringItIsReported) {
  const OpenedInput small = platform_->OpenInput(MakeInput(false));
  EXPECT_EQ(small.stream, nullptr);
  EXPECT_TRUE(small.whole.View() == Content(false));
  const std::string path = MakeInput(true);
  std::unique_ptr<InputStream> unchanged = platform_->OpenInput(path).stream;
  ASSERT_NE(unchanged, nullptr);
  EXPECT_TRUE(ReadStream(*unchanged, [] {}) == Content(true));
  unchanged->CheckUnchanged();
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    MakeInput(true);
    std::unique_ptr<InputStream> input = platform_->OpenInput(path).stream;
    ASSERT_NE(input, nullptr);
    ReadStream(*input, [&] { c.change(path); });
    RunStop stop = StopOf([&] { input->CheckUnchanged(); }, "the change went unnoticed");
    EXPECT_EQ(stop.message, path + ": changed while it was read");
  }
}

TEST_F(MappedInput, AnEmptyFileAndAPipeAreRead) {
  const std::string empty = Path("empty.txt");
  std::ofstream(empty, std::ios::binary).flush();
  EXPECT_EQ(platform_->MapInput(empty).View(), "");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_EQ(::write(pipeEnds[1], "a\tb\r\n", 5), 5);
  ::close(pipeEnds[1]);
  const std::string pipePath = "/dev/fd/" + std::to_string(pipeEnds[0]);
  InputBuffer piped = platform_->MapInput(pipePath);
  ::close(pipeEnds[0]);
  EXPECT_EQ(piped.View(), "a\tb\r\n");
  piped.CheckUnchanged();
}
#endif  // _WIN32

}  // namespace
}  // namespace lyraskein
