// Gathering the retained events into one record per measure: its time
// signature and the text of each of its beats.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "event_list.h"

namespace lyraskein {

// The text of each beat of a measure, beats counted from 1. Holds as many
// beats as the measure's texts reach (usually up to 12, more for 16/16);
// a beat without text reads as empty.
class LyricArrayType {
 public:
  std::string_view operator[](std::int64_t beat) const {
    if (beat < 1 || beat > static_cast<std::int64_t>(beats_.size())) return {};
    return beats_[static_cast<std::size_t>(beat - 1)];
  }
  void Set(std::int32_t beat, std::string_view text);
  std::size_t size() const { return beats_.size(); }

 private:
  std::vector<std::string_view> beats_;
};

struct MeasureDataType {
  std::string_view Numerator;    // beats per measure, as written in the input
  std::string_view Denominator;  // as written in the input
  LyricArrayType Lyrics;
};

struct MeasureTable {
  std::vector<MeasureDataType> MeasureData;  // indexes 0 to measureCount
  std::int32_t measureCount = 0;
  // Beat texts joined from several events; the deque keeps them in place.
  std::deque<std::string> joinedTexts;
};

// Builds the table from the retained events. Every measure from 1 to the
// count gets the time signature in force at it (4/4 before the first one),
// and the texts of each beat joined in list order. Lyric or text events
// past `measureCount` grow the table.
MeasureTable BuildMeasureData(const EventList& events, std::int32_t measureCount);

// Numerator and denominator of a time-signature value such as "6/8 24 8":
// the numerator runs up to the first slash, the denominator from there up to
// the first blank or the end.
void SplitTimeSignature(std::string_view value, std::string_view& numerator,
                        std::string_view& denominator);

}  // namespace lyraskein
