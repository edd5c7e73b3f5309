// A whole collection in one run: `lyraskein --all PATH...` converts every
// song found under the paths, each into the script beside it, several at a
// time, and ends with one summary. It knows songs only as files: run control
// hands it the conversion of one song (as the one-file form converts it).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/platform.h"

namespace lyraskein {

// How one song of the collection ends: left to be converted or kept, as
// the run decides before converting it, or what its conversion came to.
enum class SongEnd { kLeft, kConverted, kKept, kNoWords, kDamaged, kNotWritten };

// How the conversion of one song of the collection ended.
struct SongOutcome {
  SongEnd kind = SongEnd::kConverted;  // never kLeft or kKept
  // The line (English, without the program's name) that says why the song
  // was not converted, or notes a converted song's words; it names the song
  // first. Empty for a song converted without a note.
  std::string report;
  // kConverted: the script, written and Finish()ed but not yet committed.
  std::unique_ptr<OutputFile> script;
};

// The conversion of one song, as run control hands it over.
class SongConversion {
 public:
  virtual ~SongConversion() = default;
  // Where the script of `song` goes.
  virtual std::string ScriptOf(const std::string& song) const = 0;
  // Converts `song` into `script`. Called from several threads at once, it
  // ends no run: every failure is the outcome.
  virtual SongOutcome Convert(const std::string& song, const std::string& script) const = 0;
};

// The collection's own part of the command line.
struct CollectionOptions {
  std::vector<std::string> paths;
  bool force = false;    // replace the scripts that are there
  unsigned jobs = 0;     // songs converted at once; 0: one per processor
  bool verbose = false;  // name the kept songs too, not only those to act on
};

// Reads `args` (without the program name; args[0] is --all) into `options`
// and returns the rest, the conversion's switches, in their order. A path
// that does not exist, a bad --jobs or no path at all is a wrong command
// line (Fatal::kUsage). A word that starts with "-" or "/" and names
// nothing is taken for a switch.
std::vector<std::string> TakeCollectionArguments(const std::vector<std::string>& args,
                                                 PlatformFolders& platform,
                                                 CollectionOptions& options);

// The whole run: finds the songs, converts them by `conversion`, shows the
// progress, the lines and the summary on standard error, and returns the
// exit status. A song is named only where the user has something to do
// (damaged, no words, not written, or converted with a note); a kept one
// only counts, unless `verbose`. An interrupt stops it between songs; the scripts done so far
// are kept, no temporary file is left, and the process ends by the signal.
int RunSongs(const CollectionOptions& options, const SongConversion& conversion,
             Platform& platform);

}  // namespace lyraskein
