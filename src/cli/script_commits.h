// The scripts of a collection run on their way to the disk: the jobs hand
// them over as they write them, and one more thread flushes them together
// and gives them their names, so that no job waits for the disk. A flush of
// one script at a time cost 4 ms on the benchmark's virtual machine, where
// making a song's script takes about 1, and a flush of all the scripts
// written meanwhile costs about as much as one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/stop.h"
#include "system/platform.h"

namespace lyraskein {

class ScriptCommits {
 public:
  // Called with a song's number and the stop when its script, written
  // whole, could not take its name; on the thread that committed it.
  using Failed = std::function<void(std::size_t song, const RunStop& stop)>;

  ScriptCommits(PlatformOutputs& outputs, Failed failed);
  ~ScriptCommits();  // Close()s
  ScriptCommits(const ScriptCommits&) = delete;
  ScriptCommits& operator=(const ScriptCommits&) = delete;

  // Starts the thread that commits; before any Add. Without a thread to
  // spare, each Add commits its own script on the caller's thread.
  void Start();
  // Hands over the script of song `song`, Finish()ed. Waits while too many
  // scripts wait already, each an open file. From any thread.
  void Add(std::size_t song, std::unique_ptr<OutputFile> script);
  // The run is stopping (an interrupt): what waits is committed now, not
  // when a batch is full. Written scripts are whole: they take their names.
  void Hurry();
  // No more scripts come: commits those that wait and ends the thread.
  void Close();

 private:
  using Pending = std::vector<std::pair<std::size_t, std::unique_ptr<OutputFile>>>;

  void CommitAll();
  void Commit(Pending& pending);

  PlatformOutputs& outputs_;
  const Failed failed_;
  std::thread committer_;
  bool commitEach_ = false;  // set before any Add
  std::mutex mutex_;
  std::condition_variable wake_;  // for the committer: a batch, a hurry, or the end
  std::condition_variable room_;  // for a job waiting to hand over its script
  // Under mutex_:
  Pending waiting_;
  bool hurry_ = false;
  bool closed_ = false;
};

}  // namespace lyraskein
