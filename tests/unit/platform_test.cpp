// The system layer's output file, at the moments a whole run can't reach:
// a rename that fails, two writers on one target.
#include "platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "run_stop.h"
#include "shared.h"

namespace lyraskein {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder of its own, so a listing of it shows exactly what the output files
// left behind.
class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random numbers in the name keep test processes that run at once out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("lyraskein-platform-" + std::to_string(std::random_device{}()) + "-" +
               std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The listing doesn't descend: a folder counts as one name, whatever it holds.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Binary mode keeps CR LF as written on every system; a file that can't be opened reads as
  // empty.
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::unique_ptr<Platform> platform_ = MakeSystemPlatform();
};

TEST_F(OutputFolder, RenameThatFailsIsAnUnexpectedFailureAndRemovesTheTemporaryFile) {
  std::unique_ptr<OutputFile> output = platform_->CreateOutput(Path("song.wrd"), Path("song.txt"));
  ASSERT_NE(output, nullptr);
  output->Write("@WMODE(23);\r\n");
  // Something else puts a folder where the script was to go.
  fs::create_directories(folder_ / "song.wrd" / "keep");

  // A file can't be renamed over a folder that has something in it, so Commit must fail here.
  RunStop stop = StopOf([&] { output->Commit(); }, "the rename over a folder succeeded");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_NE(stop.message.find("song.wrd"), std::string::npos) << stop.message;
  // The output goes before the listing, so the temporary file may be removed by the failed Commit
  // or by the destructor.
  output.reset();

  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
  EXPECT_TRUE(fs::is_directory(folder_ / "song.wrd" / "keep"));
}

TEST_F(OutputFolder, TwoRunsOnOneTargetEachGetTheirOwnTemporaryFile) {
  std::unique_ptr<OutputFile> first = platform_->CreateOutput(Path("song.wrd"), Path("a.txt"));
  std::unique_ptr<OutputFile> second = platform_->CreateOutput(Path("song.wrd"), Path("b.txt"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Write("first\r\n");
  second->Write("second\r\n");
  // Nothing is committed yet, so two names mean two temporary files; a shared one would give 1.
  EXPECT_EQ(Entries().size(), 2u) << "the two temporary files share a name";

  first->Commit();
  EXPECT_EQ(Read("song.wrd"), "first\r\n");
  // The later commit replaces the earlier one's file whole.
  second->Commit();
  EXPECT_EQ(Read("song.wrd"), "second\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
}

TEST_F(OutputFolder, OutputDroppedBeforeCommitLeavesTheOldFileAndNothingElse) {
  { std::ofstream(folder_ / "song.wrd", std::ios::binary) << "old\r\n"; }
  {
    // The inner block destroys the output without a Commit, before the folder is looked at.
    std::unique_ptr<OutputFile> output =
        platform_->CreateOutput(Path("song.wrd"), Path("song.txt"));
    ASSERT_NE(output, nullptr);
    output->Write("half a scr");
  }
  EXPECT_EQ(Read("song.wrd"), "old\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"song.wrd"}));
}

}  // namespace
}  // namespace lyraskein
