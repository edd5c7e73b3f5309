// What a collection run shows: the progress bar, the summary and the
// status the run ends with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "system/platform.h"

namespace lyraskein {

// How the songs of a run ended.
struct Tally {
  std::size_t converted = 0;
  std::size_t kept = 0;  // a script was there already
  std::size_t noWords = 0;
  std::size_t damaged = 0;     // the input could not be read as a song
  std::size_t notWritten = 0;  // the script could not be written
  std::size_t left = 0;        // not started: the run was interrupted
};

// "N songs: A converted, B kept, C without words, D damaged, E not written".
std::string SummaryLine(const Tally& tally);

// 0 when every song was converted or kept, 1 when some had no words or
// could not be written, 217 when some were damaged: the highest wins.
int CollectionStatus(const Tally& tally, bool foldersUnread);

// The progress bar's line: done/total, the failures so far and the song
// under way, within `columns` (counted as a terminal shows UTF-8).
std::string ProgressLine(std::size_t done, std::size_t total, std::size_t failures,
                         std::string_view current, int columns);

// The progress line on a terminal's standard error, drawn over itself.
class ProgressBar {
 public:
  explicit ProgressBar(PlatformConsole& console) : console_(console) {}
  // Draws the line of ProgressLine over the last, within the terminal's
  // width as it is now.
  void Draw(std::size_t done, std::size_t total, std::size_t failures, std::string_view current);
  // Blanks the line and leaves the cursor at its start, for the lines that
  // follow.
  void Clear();

 private:
  int Columns() const;

  PlatformConsole& console_;
};

// Columns a terminal gives the UTF-8 text: two for the wide scripts (CJK,
// kana, full-width forms), none for a continuation byte.
int ColumnsOf(std::string_view text);

}  // namespace lyraskein
