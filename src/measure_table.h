// Gathering the retained events into one record per measure: its time
// signature and the text of each of its beats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "event_list.h"
#include "shared.h"

namespace lyraskein {

// A growing array of plain items in one block that grows by realloc: a large
// block then moves by remapping its pages rather than copying them, so the
// beat texts of a long song are written once, not once per doubling.
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(GrowingArray&& other) noexcept { Swap(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~GrowingArray() { std::free(items_); }

  // New items are value-initialized (an empty text, a zero).
  void resize(std::size_t size) {
    if (size > capacity_) Grow(std::max(size, 2 * capacity_));
    for (std::size_t i = size_; i < size; ++i) items_[i] = T{};
    size_ = size;
  }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  std::size_t size() const { return size_; }

 private:
  void Grow(std::size_t capacity) {
    void* grown = std::realloc(items_, capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    items_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }
  void Swap(GrowingArray& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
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
// the table keeps per measure only where its beats lie in one array of beat
// texts for the whole song and which time signature it has, 12 bytes rather
// than a 48-byte record, for up to 99,999 measures.
class MeasureRecords {
 public:
  MeasureDataType operator[](std::size_t m) const {
    const Row& row = rows_[m];
    const Signature& signature = signatures_[row.signature];
    return MeasureDataType{signature.numerator, signature.denominator,
                           LyricArrayType(beatTexts_.data() + row.beatStart, row.beatCount)};
  }
  std::size_t size() const { return rows_.size(); }

 private:
  friend class MeasureTableBuilder;

  struct Row {
    std::uint32_t beatStart = 0;
    std::uint32_t beatCount = 0;
    std::uint32_t signature = 0;  // index in signatures_
  };
  struct Signature {
    std::string_view numerator;
    std::string_view denominator;
  };

  GrowingArray<Row> rows_;
  std::vector<Signature> signatures_ = {Signature{}};  // [0]: no signature, both texts empty
  GrowingArray<std::string_view> beatTexts_;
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
};

// Builds the table from events handed over one at a time, so that a
// conversion never keeps the events themselves: only each beat's text, as a
// view into the input. Every measure from 1 to the count gets the time
// signature in force at it (4/4 before the first one), and the texts of each
// beat joined in list order. Lyric or text events past the count grow the table.
class MeasureTableBuilder : public EventSink {
 public:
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
  GrowingArray<MeasureRecords::Row> rows_;
  GrowingArray<std::string_view> beatTexts_;
  // Texts that can't go straight into their beat: a second text for a beat,
  // or a beat past the run of a measure that is no longer the last one (input
  // out of order). Placed by Finish, in list order.
  std::vector<PlacedText> pending_;
  std::size_t joinedBytes_ = 0;  // at least what joining the pending texts takes
  std::vector<SignatureEvent> signatures_;
  std::int32_t highestTextMeasure_ = -1;  // -1: no lyric or text event yet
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
