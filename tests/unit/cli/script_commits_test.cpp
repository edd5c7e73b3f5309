#include "cli/script_commits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/messages.h"
#include "fake_platform.h"

namespace lyraskein {
namespace {

// Records the size of every shared flush.
class CountingPlatform : public FakePlatform {
 public:
  void FlushTogether(const std::vector<OutputFile*>& outputs) override {
    FakePlatform::FlushTogether(outputs);
    const std::lock_guard<std::mutex> lock(flushMutex);
    flushes.push_back(outputs.size());
  }
  std::mutex flushMutex;
  std::vector<std::size_t> flushes;
};

// A script that cannot take its name, as on a disk that filled up.
class FailingOutput : public FakePlatform::Output {
 public:
  using Output::Output;
  void Commit() override { UnexpectedFailure(Failure::kCannotWriteOutput, "full"); }
};

// A script that says when it has taken its name.
class SignallingOutput : public FakePlatform::Output {
 public:
  SignallingOutput(FakePlatform& platform, std::string path, std::promise<void>& committed)
      : Output(platform, std::move(path)), committed_(committed) {}
  void Commit() override {
    Output::Commit();
    committed_.set_value();
  }

 private:
  std::promise<void>& committed_;
};

template <typename Script, typename... Args>
std::unique_ptr<OutputFile> Written(FakePlatform& platform, const std::string& path,
                                    Args&... args) {
  auto script = std::make_unique<Script>(platform, path, args...);
  script->Write(path);
  script->Finish();
  return script;
}

TEST(ScriptCommits, NamesEveryScriptAfterAFlushAndReportsThoseThatFail) {
  CountingPlatform platform;
  std::mutex failedMutex;
  std::map<std::size_t, std::string> failed;
  ScriptCommits commits(platform, [&](std::size_t song, const RunStop& stop) {
    const std::lock_guard<std::mutex> lock(failedMutex);
    failed[song] = std::string(FailureWords(stop.failure)) + ": " + stop.message;
  });
  commits.Start();
  constexpr std::size_t kSongs = 600;  // past a batch and past the most that wait
  std::vector<std::thread> jobs;
  for (std::size_t job = 0; job < 3; ++job) {
    jobs.emplace_back([&, job] {
      for (std::size_t song = job; song < kSongs; song += 3) {
        const std::string path = std::to_string(song) + ".wrd";
        commits.Add(song, song == 7 || song == 200 ? Written<FailingOutput>(platform, path)
                                                   : Written<FakePlatform::Output>(platform, path));
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  commits.Close();

  EXPECT_EQ(platform.files.size(), kSongs - 2);
  EXPECT_EQ(platform.files["599.wrd"], "599.wrd");
  EXPECT_EQ(platform.files.count("7.wrd"), 0u);
  EXPECT_EQ(platform.flushedTogether, static_cast<int>(kSongs - 2));
  EXPECT_EQ(failed, (std::map<std::size_t, std::string>{{7, "cannot write output: full"},
                                                        {200, "cannot write output: full"}}));
  // A flush takes all that wait, and no more wait than 256 open files.
  std::size_t flushed = 0;
  for (const std::size_t size : platform.flushes) {
    EXPECT_LE(size, 256u);
    flushed += size;
  }
  EXPECT_EQ(flushed, kSongs);
}

// The committer goes without waiting for the run's end: for a full batch,
// and for what waits when the run is stopping.
TEST(ScriptCommits, AFullBatchOrAHurryIsCommittedBeforeTheEnd) {
  for (const std::size_t scripts : {std::size_t{64}, std::size_t{1}}) {
    SCOPED_TRACE(scripts);
    FakePlatform platform;
    ScriptCommits commits(platform, [](std::size_t, const RunStop&) {});
    commits.Start();
    std::promise<void> committed;
    for (std::size_t song = 0; song + 1 < scripts; ++song) {
      commits.Add(song, Written<FakePlatform::Output>(platform, std::to_string(song) + ".wrd"));
    }
    commits.Add(scripts - 1, Written<SignallingOutput>(platform, "last.wrd", committed));
    if (scripts != 64) commits.Hurry();
    // Not a speed target: a generous bound on a wait that never ends when broken.
    EXPECT_EQ(committed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    commits.Close();
    EXPECT_EQ(platform.files.size(), scripts);
  }
}

}  // namespace
}  // namespace lyraskein
