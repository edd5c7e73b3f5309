// Gathering the retained events into one record per measure: its time
// signature and the text of each of its beats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/block_array.h"
#include "base/memory_blocks.h"
#include "base/partition_point.h"
#include "base/stop.h"
#include "base/text_arena.h"
#include "table/events.h"

namespace lyraskein {

// The most beats a measure can show: a time signature states at most 255.
// A text on a later beat is never shown nor read, so the table does not keep it.
inline constexpr std::int32_t kMostBeats = 255;

// The text of one beat: 16 bytes, found by its measure and beat. The bytes
// are a view into the table's own texts.
struct BeatText {
  // Orders texts by measure, then beat: measures go to 99,999, beats to 255.
  static constexpr std::uint32_t Key(std::int32_t measure, std::int32_t beat) {
    return (static_cast<std::uint32_t>(measure) << 8) + static_cast<std::uint32_t>(beat);
  }
  std::int32_t Measure() const { return static_cast<std::int32_t>(key >> 8); }
  std::int32_t Beat() const { return static_cast<std::int32_t>(key & 0xFF); }
  std::string_view Text() const { return {data, size}; }

  std::uint32_t key;
  std::uint32_t size;
  const char* data;
};

// For the tests only (they read the table a measure at a time; the writers
// walk Texts() and Signatures() in order): LyricArrayType, MeasureDataType
// and MeasureRecords::operator[], under the names the converter's record
// types have always had.
//
// The text of each beat of a measure, beats counted from 1: a view of the
// measure's texts in the table, one per beat that has any, in beat order.
// size() is the highest beat with text; a beat without text reads as empty.
class LyricArrayType {
 public:
  LyricArrayType() = default;
  LyricArrayType(const BlockArray<BeatText>* texts, std::size_t first, std::size_t last)
      : texts_(texts), first_(first), last_(last) {}
  std::string_view operator[](std::int64_t beat) const {
    if (beat < 1 || beat > kMostBeats) return {};
    for (std::size_t i = first_; i < last_; ++i) {
      const BeatText& text = (*texts_)[i];
      if (text.Beat() >= beat) return text.Beat() == beat ? text.Text() : std::string_view();
    }
    return {};
  }
  std::size_t size() const {
    return last_ > first_ ? static_cast<std::size_t>((*texts_)[last_ - 1].Beat()) : 0;
  }

 private:
  const BlockArray<BeatText>* texts_ = nullptr;
  std::size_t first_ = 0;
  std::size_t last_ = 0;
};

struct MeasureDataType {
  std::string_view Numerator;    // beats per measure, as written in the input
  std::string_view Denominator;  // as written in the input
  LyricArrayType Lyrics;
};

// A time signature: as an event, the parts its value gives (an empty part
// keeps the one in force); in the table, the meter in force from `measure`
// on. 40 bytes: the parts are views of at most 64 KiB, each with the offset
// of the event it came from, for a stop to point at (kNoOffset for the
// default meter's and a MIDI file's).
struct SignatureEntry {
  std::string_view Numerator() const { return {numerator, numeratorSize}; }
  std::string_view Denominator() const { return {denominator, denominatorSize}; }

  const char* numerator;
  const char* denominator;
  std::int32_t measure;
  std::uint16_t numeratorSize;
  std::uint16_t denominatorSize;
  std::int64_t numeratorOffset;
  std::int64_t denominatorOffset;
};

// MeasureData[m] is the record of measure m, put together when asked for.
// The table keeps only what the input put there: the texts, by measure and
// beat, and the meter where it changes, so that neither a high beat or
// measure number nor a long stretch of empty measures takes room. Looking a
// measure up is a binary search; the writer walks Texts() and Signatures()
// in order instead.
class MeasureRecords {
 public:
  // For the tests only: measure m's record, a binary search.
  MeasureDataType operator[](std::size_t m) const;
  // Measures 0 to the count.
  std::size_t size() const { return size_; }

  // Every beat text, by measure and beat, one per beat.
  const BlockArray<BeatText>& Texts() const { return texts_; }
  // The changes of meter in measures 1 to the count, by measure: each is in
  // force up to the next one. Before the first, the meter is 4/4.
  const BlockArray<SignatureEntry>& Signatures() const { return signatures_; }
  // The index of the first text of a measure after `measure`.
  std::size_t TextsAfter(std::int32_t measure) const;
  // How many changes of meter come at or before `measure`.
  std::size_t SignaturesUpTo(std::int32_t measure) const;
  // Gives every text the bytes `recode` returns for it (a view that must
  // live as long as the table), in another character set.
  template <typename Recode>
  void RecodeTexts(Recode recode) {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const std::string_view text = recode(texts_[i].Text());
      texts_[i].data = text.data();
      texts_[i].size = static_cast<std::uint32_t>(text.size());
    }
  }

 private:
  friend class MeasureTableBuilder;

  std::size_t size_ = 1;
  BlockArray<BeatText> texts_;
  BlockArray<SignatureEntry> signatures_;
};

// The meter in force where no time signature has set one.
inline constexpr std::string_view kDefaultNumerator = "4";
inline constexpr std::string_view kDefaultDenominator = "4";

// One syllable as it was read, for a display that lights each in its turn:
// where it is sung and its text (with the mark of the line or verse it
// starts, as in the beat texts). 24 bytes.
struct TimedSyllable {
  std::string_view Text() const { return {data, size}; }
  std::int32_t Measure() const { return static_cast<std::int32_t>(key >> 8); }
  std::int32_t Beat() const { return static_cast<std::int32_t>(key & 0xFF); }

  std::int64_t tick;  // in the song's ticks; -1 where the input gives none
  std::uint32_t key;  // BeatText::Key of its measure and beat
  std::uint32_t size;
  const char* data;
};

// How many syllables lost each kind of mark (TakenMarks).
struct MarkCounts {
  std::int64_t linesAtEnd = 0;
  std::int64_t joiningHyphens = 0;
};

struct MeasureTable {
  MeasureTable() = default;
  MeasureTable(MeasureTable&&) = default;
  MeasureTable& operator=(MeasureTable&&) = default;
  // A copy's Lyrics would still point into the original's joined texts.
  MeasureTable(const MeasureTable&) = delete;
  MeasureTable& operator=(const MeasureTable&) = delete;

  MeasureRecords MeasureData;  // indexes 0 to measureCount
  std::int32_t measureCount = 0;
  // Beat texts joined from several events, one after the other; reserved
  // once for all of them, so the views into it stay valid.
  std::vector<char> joinedTexts;
  // Every text as it was read, one after the other: read again in that
  // order by the writer, where in the input each took a cache miss. A
  // syllable carries the mark of the line or verse it starts.
  TextArena copiedTexts;
  // Whether any text holds a mark: no text does but those the builder
  // marked, and most songs have none.
  bool anyLineMark = false;
  // Every syllable on its own, in song order, where the builder was asked
  // to keep them; their bytes are those of the beat texts.
  BlockArray<TimedSyllable> syllables;
  MarkCounts marks;
};

// Builds the table from events handed over one at a time, so that a
// conversion never keeps the events themselves: only each text, copied
// (a few bytes), with its place (16 bytes), and each time signature (40
// bytes, its parts views into the input where the input is kept). Every
// measure from 1 to the count gets the time signature in force at it (4/4
// before the first one), and the texts of each beat joined in list order.
// Lyric or text events past the count grow the table.
class MeasureTableBuilder : public RestartableEventSink {
 public:
  // With `inputKept` false the events' views last only until Add returns
  // (a streamed input), and the table copies the parts of time signatures too.
  // The texts take their memory from `memory` (large pages for a large
  // song: for a 35 MB one, 8 MB of texts in 4 KiB pages took a fifth of its
  // run).
  explicit MeasureTableBuilder(bool inputKept = true, BlockSource& memory = HeapBlocks());
  // REQUIRES: a time signature's value is under 64 KiB (the readers' are
  // at most 29 bytes).
  void Add(const EventEntry& entry) override;
  void Restart() override {
    const bool keep = keepSyllables_;
    *this = MeasureTableBuilder(inputKept_, *memory_);
    keepSyllables_ = keep;
  }
  // Keeps every syllable on its own as well (MeasureTable::syllables): some
  // 24 bytes each beside its beat text.
  void KeepSyllables() { keepSyllables_ = true; }

  // The table for `measureCount` measures. A position that Add found without
  // a place in the table ends the run here, so that a fault the reader finds
  // later in the input is reported first, as it would be with the whole list
  // read before the table is built.
  MeasureTable Finish(std::int32_t measureCount);

 private:
  void AddText(const EventEntry& entry);
  void AddSignature(const EventEntry& entry);
  void JoinTexts(MeasureTable& table);
  void FillSignatures(MeasureTable& table);

  // In list order; sorted and joined by Finish.
  BlockArray<BeatText> texts_;
  bool textsInOrder_ = true;
  // Whether two texts of one beat lie apart: in order, the texts of a
  // beat are mostly copied one after the other and joined as they come.
  bool textsToJoin_ = false;
  // In list order; Finish turns them, in place, into the changes of meter.
  BlockArray<SignatureEntry> signatures_;
  bool signaturesInOrder_ = true;
  std::int32_t highestTextMeasure_ = -1;  // -1: no lyric or text event yet
  TextArena copiedTexts_;
  bool inputKept_ = true;
  BlockSource* memory_;
  bool anyLineMark_ = false;
  bool keepSyllables_ = false;
  BlockArray<TimedSyllable> syllables_;
  MarkCounts marks_;
  // The first fault, kept to be reported by Finish: a Status in all but name,
  // since the reader may still find an earlier one.
  std::optional<RunStop> failure_;
};

// Numerator and denominator of a time-signature value such as "6/8 24 8":
// the numerator runs up to the first slash, the denominator from there up to
// the first blank or the end.
void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator);

}  // namespace lyraskein
