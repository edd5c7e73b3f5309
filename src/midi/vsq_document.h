// A VOCALOID sequence's settings document: the INI-like text a .vsq file's
// voice tracks carry in text events, one piece of at most 127 bytes each
// ("DM:0000:[Common]..."), its pieces joined and read for the notes. Seen
// only by the MIDI reader's files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyraskein {

// Whether a text event's bytes are a piece of the document: "DM:", its
// number in decimal digits, ":", then the piece. Gives its number and piece.
bool TakeVsqPiece(std::string_view data, std::uint64_t& number, std::string_view& piece);

// The pieces of one track, joined as bytes in their numbered order: a
// Shift_JIS character may be split between two of them.
class VsqPieces {
 public:
  // Appends the piece numbered `number`; false (and nothing appended) where
  // it is not the next one: a piece is missing or out of order.
  bool Add(std::uint64_t number, std::string_view piece);
  std::uint64_t Expected() const { return next_; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::uint64_t next_ = 0;
};

// A note of the document's event list (an event of type "Anote").
struct VsqNote {
  std::uint64_t tick = 0;  // from the file's start, pre-measures included
  std::uint32_t length = 0;
  int noteNumber = 60;
  std::string lyric;  // the first field of its lyric handle's "L0=" line
};

struct VsqDocument {
  std::string name;                        // [Common] Name=
  std::optional<std::int64_t> preMeasure;  // [Master] PreMeasure=, in bars
  std::vector<VsqNote> notes;              // by tick; of one tick, in list order
};

// Reads the document: [Common], [Master], the [EventList] (lines
// "TICK=ID#nnnn", or several IDs joined by ",", up to "TICK=EOS"), each
// note's [ID#nnnn] (Type=Anote, Length, Note#, LyricHandle=h#nnnn) and its
// [h#nnnn] (L0=). Returns nothing, with `whyNot` in English, where the
// document cannot be read: no event list, no "EOS", an event or a lyric
// handle named but missing, a number that is not one.
std::optional<VsqDocument> ReadVsqDocument(std::string_view text, std::string& whyNot);

// The lyric of an "L0=" value: its first field, up to the first "," outside
// quotes; a quoted one loses its quotes, and "" inside it is one ".
std::string LyricOfHandle(std::string_view value);

}  // namespace lyraskein
