#include "cli/collection_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "base/numbers.h"
#include "base/stop.h"
#include "cli/collection_report.h"
#include "cli/messages.h"
#include "cli/script_commits.h"
#include "cli/song_finder.h"
#include "cli/switches.h"
#include "cli/usage.h"

namespace lyraskein {

namespace {

// More makes no sense on any machine, and every job holds open files.
constexpr unsigned kMostJobs = 256;

bool TryParseJobs(std::string_view text, unsigned& jobs) {
  std::int32_t value = 0;
  if (!TryParsePlainDigits(text, value) || value < 1) return false;
  jobs = std::min(static_cast<unsigned>(value), kMostJobs);
  return true;
}

// What became of one song.
struct SongResult {
  SongEnd kind = SongEnd::kLeft;
  std::string report;  // the line about it, without the program's name
};

bool IsFailure(SongEnd kind) {
  return kind == SongEnd::kNoWords || kind == SongEnd::kDamaged || kind == SongEnd::kNotWritten;
}

// One song to convert: where its script goes, or why it is not converted
// whatever the song holds.
struct PlannedSong {
  std::string path;
  std::string script;
  SongResult decided;  // kLeft: to be converted
};

// Each song's script beside it. A script that is there is kept (unless
// `force`), and a script that an earlier song of the run already writes
// (song.mid beside song.kar) is not written twice.
std::vector<PlannedSong> PlanSongs(const std::vector<std::string>& songs, bool force,
                                   const SongConversion& conversion, PlatformFolders& folders) {
  std::vector<PlannedSong> plan;
  std::set<std::string> scripts;
  for (const std::string& song : songs) {
    PlannedSong planned{song, conversion.ScriptOf(song), {}};
    if (!scripts.insert(planned.script).second) {
      const auto first = std::find_if(plan.begin(), plan.end(), [&](const PlannedSong& each) {
        return each.script == planned.script;
      });
      planned.decided = {SongEnd::kNotWritten,
                         song + ": " + planned.script +
                             ": cannot create the script: it is the script of " + first->path};
    } else if (!force && folders.Inspect(planned.script).kind != PathInfo::Kind::kMissing) {
      planned.decided = {SongEnd::kKept, song + ": kept: its script " + planned.script +
                                             " is there already (--force replaces it)"};
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

// The songs converted by `jobs` threads, each taking the next song not
// started; the results land at each song's place, so their order does not
// depend on the jobs.
class CollectionRun {
 public:
  CollectionRun(const SongConversion& conversion, std::vector<PlannedSong> plan, Platform& platform)
      : conversion_(conversion),
        plan_(std::move(plan)),
        platform_(platform),
        results_(plan_.size()),
        commits_(platform, [this](std::size_t i, const RunStop& stop) { NotCommitted(i, stop); }) {
    for (std::size_t i = 0; i < plan_.size(); ++i) {
      if (plan_[i].decided.kind != SongEnd::kLeft) {
        results_[i] = plan_[i].decided;
        ++done_;
        if (IsFailure(results_[i].kind)) ++failures_;
      }
    }
  }

  // Runs every song, or until interrupted; shows the bar on a terminal.
  // The jobs make the scripts, and hand them to the commits.
  void Run(unsigned jobs) {
    std::optional<ProgressBar> bar;
    if (platform_.StderrIsTerminal()) bar.emplace(platform_);
    std::vector<std::thread> threads;
    commits_.Start();
    for (unsigned i = 0; i < jobs; ++i) {
      try {
        threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    // Without a thread to spare, this thread is the one job.
    if (threads.empty()) Work();
    ShowProgress(bar, std::max<std::size_t>(threads.size(), 1));
    for (std::thread& thread : threads) thread.join();
    commits_.Close();
    if (bar) {
      Draw(*bar);
      bar->Clear();
    }
  }

  const std::vector<SongResult>& results() const { return results_; }

 private:
  void Draw(ProgressBar& bar) {
    std::size_t done = 0;
    std::size_t failures = 0;
    std::string current;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done = done_;
      failures = failures_;
      current = current_;
    }
    bar.Draw(done, plan_.size(), failures, current);
  }

  // On this thread while the jobs work: the bar now and then, and a watch
  // for the interrupt, which no job could be woken by.
  void ShowProgress(std::optional<ProgressBar>& bar, std::size_t workers) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kTick = std::chrono::milliseconds(100);
    Clock::time_point lastDrawn = Clock::now() - kTick;
    std::unique_lock<std::mutex> lock(mutex_);
    while (stopped_ < workers) {
      if (platform_.Interrupted() && !stop_.exchange(true)) commits_.Hurry();
      if (bar && Clock::now() - lastDrawn >= kTick) {
        lock.unlock();
        Draw(*bar);
        lock.lock();
        lastDrawn = Clock::now();
      }
      ended_.wait_for(lock, kTick / 2);
    }
  }

  void Work() {
    for (;;) {
      if (stop_.load() || platform_.Interrupted()) break;
      const std::size_t i = next_.fetch_add(1);
      if (i >= plan_.size()) break;
      if (plan_[i].decided.kind != SongEnd::kLeft) continue;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        current_ = plan_[i].path;
      }
      SongOutcome outcome = conversion_.Convert(plan_[i].path, plan_[i].script);
      if (outcome.script) commits_.Add(i, std::move(outcome.script));
      const std::lock_guard<std::mutex> lock(mutex_);
      // A script may fail to take its name before its song is counted here.
      if (results_[i].kind == SongEnd::kLeft) {
        if (IsFailure(outcome.kind)) ++failures_;
        results_[i] = SongResult{outcome.kind, std::move(outcome.report)};
      }
      ++done_;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    ++stopped_;
    ended_.notify_all();
  }

  // From the commits: the script of song `i`, written whole, has no name.
  void NotCommitted(std::size_t i, const RunStop& stop) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++failures_;
    results_[i] = {
        SongEnd::kNotWritten,
        plan_[i].path + ": " + std::string(FailureWords(stop.failure)) + ": " + stop.message};
  }

  const SongConversion& conversion_;
  const std::vector<PlannedSong> plan_;
  Platform& platform_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;  // for this thread: a job has ended
  // Under mutex_:
  std::vector<SongResult> results_;
  std::size_t done_ = 0;
  std::size_t failures_ = 0;
  std::size_t stopped_ = 0;  // jobs that have ended
  std::string current_;
  // Last: its thread reports into the fields above until it has ended.
  ScriptCommits commits_;
};

Tally TallyOf(const std::vector<SongResult>& results) {
  Tally tally;
  for (const SongResult& result : results) {
    switch (result.kind) {
      case SongEnd::kLeft:
        ++tally.left;
        break;
      case SongEnd::kConverted:
        ++tally.converted;
        break;
      case SongEnd::kKept:
        ++tally.kept;
        break;
      case SongEnd::kNoWords:
        ++tally.noWords;
        break;
      case SongEnd::kDamaged:
        ++tally.damaged;
        break;
      case SongEnd::kNotWritten:
        ++tally.notWritten;
        break;
    }
  }
  return tally;
}

void Diagnostic(PlatformConsole& console, const std::string& line) {
  console.WriteStderr(DiagnosticLine(line));
}

}  // namespace

std::vector<std::string> TakeCollectionArguments(const std::vector<std::string>& args,
                                                 PlatformFolders& platform,
                                                 CollectionOptions& options) {
  std::vector<std::string> switches;
  bool jobsGiven = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const Switch* which = SwitchSpelled(arg);
    const std::optional<SwitchId> id =
        which != nullptr ? std::optional<SwitchId>(which->id) : std::nullopt;
    if (id == SwitchId::kForce && !options.force) {
      options.force = true;
    } else if (id == SwitchId::kVerbose && !options.verbose) {
      options.verbose = true;
    } else if (id == SwitchId::kJobs && !jobsGiven) {
      jobsGiven = true;
      std::string count;
      if (HasValueJoined(*which, arg)) {
        count = arg.substr(which->name.size() + 1);
      } else if (i + 1 < args.size()) {
        count = args[++i];
      }
      if (!TryParseJobs(count, options.jobs)) {
        ShowUsage("\"" + count + "\": not a count of jobs for --jobs (1 or more)");
      }
    } else if (!arg.empty() && (arg[0] == '-' || arg[0] == '/') &&
               platform.Inspect(arg).kind == PathInfo::Kind::kMissing) {
      switches.push_back(arg);
    } else if (platform.Inspect(arg).kind == PathInfo::Kind::kMissing) {
      ShowUsage(arg + ": no such file or folder");
    } else {
      options.paths.push_back(arg);
    }
  }
  if (options.paths.empty()) ShowUsage("--all: no song or folder given");
  return switches;
}

int RunSongs(const CollectionOptions& options, const SongConversion& conversion,
             Platform& platform) {
  const unsigned jobs =
      options.jobs != 0 ? options.jobs : std::min(platform.ProcessorCount(), kMostJobs);
  platform.CatchInterrupts();
  platform.ReadManyInputs();
  const FoundSongs found = FindSongs(options.paths, platform, platform);
  CollectionRun run(conversion, PlanSongs(found.songs, options.force, conversion, platform),
                    platform);
  if (!platform.Interrupted()) run.Run(std::max(jobs, 1u));
  for (const std::string& problem : found.problems) Diagnostic(platform, problem);
  for (const SongResult& result : run.results()) {
    // A re-run over a converted tree would list every song it leaves alone.
    if (result.kind == SongEnd::kKept && !options.verbose) continue;
    if (!result.report.empty()) Diagnostic(platform, result.report);
  }
  const Tally tally = TallyOf(run.results());
  Diagnostic(platform, SummaryLine(tally));
  if (platform.Interrupted()) return platform.EndInterrupted();
  return CollectionStatus(tally, !found.problems.empty());
}

}  // namespace lyraskein
