/*
 * Runs the program's command line and conversion against a platform kept in memory, so that a test
 * can compare the exit code, both console streams and the files left at the end. Inputs are placed
 * in the fake's file map before a run, and a script shows up there once its output is committed.
 * One song and its expected script serve the tests of the good path, and the failing runs vary the
 * arguments or the input around them.
 */
#include "run_control.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared.h"

namespace lyraskein {
namespace {

// Files and console in memory.
class FakePlatform : public Platform {
 public:
  // Bytes gather in the output and reach the file map at Commit, so a run that stops earlier
  // leaves no entry. It refers to its platform, which must outlive it.
  class Output : public OutputFile {
   public:
    Output(FakePlatform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}
    void Write(std::string_view bytes) override { pending_ += bytes; }
    void Commit() override { platform_.files[path_] = pending_; }

   private:
    FakePlatform& platform_;
    std::string path_;
    std::string pending_;
  };

  bool IsExistingFile(const std::string& path) override { return files.count(path) != 0; }
  std::string ReadInput(const std::string& path) override { return files.at(path); }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           const std::string& inputPath) override {
    // Null stands for an output that can't be created: the input itself, or a path under
    // "missing/".
    if (path == inputPath || path.starts_with("missing/")) return nullptr;
    return std::make_unique<Output>(*this, path);
  }
  void WriteStdout(std::string_view bytes) override { out += bytes; }
  void WriteStderr(std::string_view bytes) override { err += bytes; }

  std::map<std::string, std::string> files;
  std::string out, err;
};

const std::string kSong = "1\t1\t--\t00001:01:000\t" + std::string(kKindLyric) + "\t\tab\r\n";
// The single lyric gives four located lines: "ab" at 1;1, then three empty ones at 1;3, two
// further on.
const std::string kScript = "@WMODE(23);\r\n@LOCATE(1;1);\r\nab\r\n@LOCATE(1;3);\r\n\r\n"
                            "@LOCATE(1;3);\r\n\r\n@LOCATE(1;3);\r\n\r\n";

// An empty third argument counts as no switch, and an empty output path is handed on as it stands.
TEST(ParseCommandLine, AcceptsTheSwitchInAnyCaseOrAnEmptyThirdArgument) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  struct Case {
    std::vector<std::string> args;
    bool noHyphen;
  } cases[] = {{{"in.txt", "out.wrd"}, false},
               {{"in.txt", "out.wrd", "/nohyphen"}, true},
               {{"in.txt", "out.wrd", "/NoHyphen"}, true},
               {{"in.txt", "out.wrd", ""}, false},
               {{"in.txt", ""}, false}};
  for (const Case& c : cases) {
    RunSettings settings = ParseCommandLine(c.args, platform);
    EXPECT_EQ(settings.inputPath, "in.txt");
    EXPECT_EQ(settings.outputPath, c.args[1]);
    EXPECT_EQ(settings.NoHyphen, c.noHyphen);
  }
}

TEST(RunLyraskein, ABadCommandLineShowsUsage) {
  // In order: too few arguments twice, one too many, an input that doesn't exist, a hyphen for the
  // slash, and a switch with a letter too many.
  std::vector<std::vector<std::string>> commandLines = {
      {}, {"in.txt"}, {"in.txt", "out.wrd", "/nohyphen", "x"}, {"absent.txt", "out.wrd"},
      {"in.txt", "out.wrd", "-nohyphen"}, {"in.txt", "out.wrd", "/NOHYPHENS"}};
  for (const std::vector<std::string>& args : commandLines) {
    FakePlatform platform;
    platform.files["in.txt"] = kSong;
    EXPECT_EQ(RunLyraskein(args, platform), 1);
    EXPECT_EQ(platform.out, UsageText());
    EXPECT_EQ(platform.err, "");
    EXPECT_EQ(platform.files.count("out.wrd"), 0u);
  }
}

TEST(RunLyraskein, ConvertsAndPrintsNothing) {
  FakePlatform platform;
  platform.files["in.txt"] = kSong;
  EXPECT_EQ(RunLyraskein({"in.txt", "out.wrd"}, platform), 0);
  EXPECT_EQ(platform.files["out.wrd"], kScript);
  EXPECT_EQ(platform.out + platform.err, "");
}

// Exit code 1 is also that of the usage text, so the message tells the two apart. Its literal is
// split before "C" and "B", which would otherwise be read as further digits of the hex escapes.
TEST(RunLyraskein, AnOutputThatCannotBeCreatedIsTheWriteErrorStop) {
  for (std::string output : {"missing/out.wrd", "in.txt"}) {
    FakePlatform platform;
    platform.files["in.txt"] = kSong;
    EXPECT_EQ(RunLyraskein({"in.txt", output}, platform), 1);
    // WRDファイルの書き込みでエラーが発生しました。
    EXPECT_EQ(platform.out,
              "WRD\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G"
              "\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\r\n");
    EXPECT_EQ(platform.files["in.txt"], kSong);
  }
}

TEST(RunLyraskein, AnUnexpectedFailureReportsOnStandardErrorOnly) {
  FakePlatform platform;
  // The song converts by itself, so the stop comes from the denominator 0 in the signature put
  // before it.
  platform.files["in.txt"] = "1\t1\t--\t00001:01:000\t" + std::string(kKindTimeSignature) +
                             "\t\t3/0 24 8\r\n" + kSong;
  EXPECT_EQ(RunLyraskein({"in.txt", "out.wrd"}, platform), 217);
  EXPECT_EQ(platform.out, "");
  EXPECT_EQ(platform.err, "lyraskein: division by zero: Division by zero\r\n");
  EXPECT_EQ(platform.files.count("out.wrd"), 0u);  // never committed
}

TEST(ConvertEventList, GivesTheScriptInMemory) {
  EXPECT_EQ(ConvertEventList(kSong, false), kScript);
  // Called directly, the conversion lets the stop out as an exception instead of an exit code.
  EXPECT_THROW(ConvertEventList("", false), RunStop);
}

}  // namespace
}  // namespace lyraskein
