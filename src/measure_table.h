// Gathering the retained events into one record per measure: its time
// signature and the text of each of its beats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event_list.h"
#include "shared.h"

namespace lyraskein {

// In the song's own line layout a beat text holds a mark before a syllable
// that starts a new line or a new verse: line-end bytes, which no text can
// hold (they end an event-list line, and MIDI texts lose their control bytes).
inline constexpr char kLineMark = '\n';
inline constexpr char kVerseMark = '\r';
inline constexpr std::string_view kLineMarks = "\n\r";

// The beat texts of a song, in blocks that never move once allocated: each
// measure's beats are one run inside a block. Growing never copies or remaps
// what is already written (where pages are virtualized, touching memory that
// moved costs nearly as much as fresh memory), and views into a run stay valid.
class BeatBlocks {
 public:
  // A run of `count` empty texts after all the others.
  std::string_view* NewRun(std::size_t count) {
    if (count > static_cast<std::size_t>(end_ - next_)) StartBlock(count);
    std::string_view* run = next_;
    next_ += count;
    return run;
  }

  bool IsLastRun(const std::string_view* run, std::size_t count) const {
    return run + count == next_;
  }

  // The last run, grown from `count` to `newCount` texts: in place while its
  // block has room, else copied into a new block. Returns where it now starts.
  std::string_view* GrowLastRun(std::string_view* run, std::size_t count, std::size_t newCount) {
    if (newCount <= static_cast<std::size_t>(end_ - run)) {
      next_ = run + newCount;
      return run;
    }
    std::string_view* moved = NewRun(newCount);
    std::copy_n(run, count, moved);
    return moved;
  }

 private:
  static constexpr std::size_t kBlockTexts = std::size_t{1} << 14;  // 256 KiB

  void StartBlock(std::size_t atLeast) {
    const std::size_t size = std::max(kBlockTexts, atLeast);
    blocks_.push_back(std::make_unique<std::string_view[]>(size));  // all empty
    next_ = blocks_.back().get();
    end_ = next_ + size;
  }

  std::vector<std::unique_ptr<std::string_view[]>> blocks_;
  std::string_view* next_ = nullptr;  // where the next run starts
  std::string_view* end_ = nullptr;   // end of the last block
};

// The text of each beat of a measure, beats counted from 1: a view of the
// measure's run in the table's beat texts. Holds as many beats as the
// measure's texts reach (usually up to 12, more for 16/16); a beat without
// text reads as empty.
class LyricArrayType {
 public:
  LyricArrayType() = default;
  LyricArrayType(const std::string_view* beats, std::size_t size) : beats_(beats), size_(size) {}
  std::string_view operator[](std::int64_t beat) const {
    if (beat < 1 || beat > static_cast<std::int64_t>(size_)) return {};
    return beats_[static_cast<std::size_t>(beat - 1)];
  }
  std::size_t size() const { return size_; }

 private:
  const std::string_view* beats_ = nullptr;
  std::size_t size_ = 0;
};

struct MeasureDataType {
  std::string_view Numerator;    // beats per measure, as written in the input
  std::string_view Denominator;  // as written in the input
  LyricArrayType Lyrics;
};

// MeasureData[m] is the record of measure m, put together when asked for:
// the table keeps per measure only where its beats lie and which time
// signature it has, 16 bytes rather than a 48-byte record, for up to 99,999
// measures.
class MeasureRecords {
 public:
  MeasureDataType operator[](std::size_t m) const {
    const Row& row = rows_[m];
    const Signature& signature = signatures_[row.signature];
    return MeasureDataType{signature.numerator, signature.denominator,
                           LyricArrayType(row.beats, row.beatCount)};
  }
  std::size_t size() const { return rows_.size(); }

 private:
  friend class MeasureTableBuilder;

  struct Row {
    std::string_view* beats = nullptr;  // the measure's run in beatTexts_
    std::uint32_t beatCount = 0;
    std::uint32_t signature = 0;  // index in signatures_
  };
  struct Signature {
    std::string_view numerator;
    std::string_view denominator;
  };

  std::vector<Row> rows_;
  std::vector<Signature> signatures_ = {Signature{}};  // [0]: no signature, both texts empty
  BeatBlocks beatTexts_;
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
  // Syllables with the mark of the line or verse they start.
  TextArena markedTexts;
};

// Builds the table from events handed over one at a time, so that a
// conversion never keeps the events themselves: only each beat's text, as a
// view into the input. Every measure from 1 to the count gets the time
// signature in force at it (4/4 before the first one), and the texts of each
// beat joined in list order. Lyric or text events past the count grow the table.
class MeasureTableBuilder : public EventSink {
 public:
  MeasureTableBuilder();
  void Add(const EventEntry& entry) override;

  // The table for `measureCount` measures. A position that Add found without
  // a place in the table ends the run here, so that a fault the reader finds
  // later in the input is reported first, as it would be with the whole list
  // read before the table is built.
  MeasureTable Finish(std::int32_t measureCount);

 private:
  struct PlacedText {
    std::int32_t measure;
    std::int32_t beat;
    std::string_view text;
  };
  struct SignatureEvent {
    std::int32_t measure;
    std::string_view value;
  };

  void AddText(const EventEntry& entry);
  void Place(const PlacedText& placed);
  void AddPending(const PlacedText& placed, std::string_view inBeat);
  void PlacePending(MeasureTable& table);
  void PlaceMeasurePending(std::vector<PlacedText>::const_iterator first,
                           std::vector<PlacedText>::const_iterator last, MeasureTable& table);
  void FillRows(MeasureTable& table);
  void FillSignatures(MeasureTable& table);

  // By measure, up to the highest with text so far: where its beats lie in
  // beatTexts_, a run that grows in place while it is the last one.
  std::vector<MeasureRecords::Row> rows_;
  BeatBlocks beatTexts_;
  // Texts that can't go straight into their beat: a second text for a beat,
  // or a beat past the run of a measure that is no longer the last one (input
  // out of order). Placed by Finish, in list order.
  std::vector<PlacedText> pending_;
  std::size_t joinedBytes_ = 0;  // at least what joining the pending texts takes
  std::vector<SignatureEvent> signatures_;
  std::int32_t highestTextMeasure_ = -1;  // -1: no lyric or text event yet
  TextArena markedTexts_;
  std::optional<RunStop> failure_;
};

// The whole table from a list of events, as the builder makes it.
MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount);

// Numerator and denominator of a time-signature value such as "6/8 24 8":
// the numerator runs up to the first slash, the denominator from there up to
// the first blank or the end.
void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator);

}  // namespace lyraskein
