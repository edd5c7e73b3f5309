#include "cli/script_commits.h"

#include <system_error>

namespace lyraskein {

namespace {

// Scripts written and waiting to be flushed and named, each an open file:
// past this many, a job waits before it hands over the next.
constexpr std::size_t kMostWaitingScripts = 256;
// The scripts flushed together: a flush costs the same for one script as for
// 64 (0.8 ms on the benchmark's machine, for songs of 10 to 40 KB).
constexpr std::size_t kBatch = 64;

}  // namespace

ScriptCommits::ScriptCommits(PlatformOutputs& outputs, Failed failed)
    : outputs_(outputs), failed_(std::move(failed)) {}

ScriptCommits::~ScriptCommits() { Close(); }

void ScriptCommits::Start() {
  try {
    committer_ = std::thread([this] { CommitAll(); });
  } catch (const std::system_error&) {
    commitEach_ = true;
  }
}

void ScriptCommits::Add(std::size_t song, std::unique_ptr<OutputFile> script) {
  if (commitEach_) {
    Pending one;
    one.emplace_back(song, std::move(script));
    Commit(one);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return waiting_.size() < kMostWaitingScripts; });
  waiting_.emplace_back(song, std::move(script));
  if (waiting_.size() == kBatch) wake_.notify_one();
}

void ScriptCommits::Hurry() {
  const std::lock_guard<std::mutex> lock(mutex_);
  hurry_ = true;
  wake_.notify_one();
}

void ScriptCommits::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    wake_.notify_one();
  }
  if (committer_.joinable()) committer_.join();
}

// Flushes and names the scripts that wait, all of them at a time, until
// the run closes and none waits.
void ScriptCommits::CommitAll() {
  Pending batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      return waiting_.size() >= kBatch || closed_ || (hurry_ && !waiting_.empty());
    });
    if (waiting_.empty()) return;
    batch.swap(waiting_);
    room_.notify_all();
    lock.unlock();
    Commit(batch);
    lock.lock();
  }
}

// Every script of `pending` in its place, each flushed first.
void ScriptCommits::Commit(Pending& pending) {
  std::vector<OutputFile*> scripts;
  for (auto& each : pending) scripts.push_back(each.second.get());
  outputs_.FlushTogether(scripts);
  for (auto& [song, script] : pending) {
    try {
      script->Commit();
    } catch (const RunStop& stop) {
      failed_(song, stop);
    }
    script.reset();
  }
  pending.clear();
}

}  // namespace lyraskein
