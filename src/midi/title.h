// The song's title as a MIDI file names it: the one answer the karaoke
// display's title and --info both give. Seen only by the MIDI reader's files
// and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"

namespace lyraskein {

struct XfSongNames;

// The parts a title is made of (an XF file's title, singer and lyricist, or
// a karaoke file's "@T" texts, or the first track's name), as the file has
// them; the words' set decides where a long part is cut, so the text is made
// only once it is known.
class SongTitle {
 public:
  // Each part shown as a display may show it (see TitleText), those not
  // empty joined by " - ". Empty for none.
  std::string Text(Encoding set) const;
  // The song's own name, its first part, as Text shows it; empty for none.
  std::string Name(Encoding set) const;
  // Who sings it, where the file says so: an XF file's singer (a karaoke
  // file's second "@T" text names a singer or an author, which it does not
  // say); empty for none.
  std::string Singer(Encoding set) const;

 private:
  friend class TitleFinder;
  std::vector<std::string> parts_;
  bool namesSinger_ = false;  // its second part is the singer
};

// Finds the title among what a reading meets: an XF file's own names win,
// then a karaoke file's header, the first three "@T" texts that name
// something (title, then singer or author), then the first track's name.
class TitleFinder {
 public:
  // The names of an XF chunk; the first that name something are taken.
  void AddXfNames(const XfSongNames& names);
  // A meta event of track `track` (from 0), tracks and events in file order.
  void AddMeta(std::size_t track, std::uint8_t metaType, std::string_view data);

  SongTitle Title() const;

 private:
  SongTitle xf_;
  SongTitle karaoke_;
  SongTitle trackName_;
};

// A name from the file as a display may show it, in `set`: without control
// bytes, leading blanks, or a leading "@" or "^" (a player would take its
// line for a command), and at most 160 bytes, cut before the character that
// would cross them.
std::string TitleText(std::string_view text, Encoding set);

}  // namespace lyraskein
