#include "wrd_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "shared.h"

namespace lyraskein {

namespace {

constexpr std::int32_t kMaxBeats = 255;  // the most a MIDI time signature can state
constexpr std::int64_t kLastScreenLine = 24;
constexpr std::int64_t kScreenReserve = 78;
constexpr std::string_view kScrollLine = "@SCROLL(1,1,80,5,0);\r\n";

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// True when the last character of `text`, read as Shift_JIS, is an ASCII
// letter: the second byte of a double-byte character never counts.
bool EndsWithLetter(std::string_view text) {
  std::size_t i = 0;
  std::size_t last = text.size();
  while (i < text.size()) {
    last = i;
    i += IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return last < text.size() && last + 1 == text.size() &&
         IsAsciiLetter(static_cast<unsigned char>(text[last]));
}

// Output gathered in one 64 KiB block and handed to the sink when it is
// full. Appending is a copy into the block: two or three of them a beat.
class ScriptBuffer {
 public:
  explicit ScriptBuffer(ScriptSink& sink) : sink_(sink), block_(new char[kBlockSize]) {}

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty text may have no bytes to point at
    if (bytes.size() > kBlockSize - used_) {
      Flush();
      if (bytes.size() > kBlockSize) {  // a text joined from very many events
        sink_.Write(bytes);
        return;
      }
    }
    std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Flush() {
    if (used_ != 0) sink_.Write(std::string_view(block_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  ScriptSink& sink_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// The position line "@LOCATE(line;column);" with its line end, built in
// `text` (room for any two numbers) and returned as a view of it. Screen line
// and column never go below 1.
std::string_view LocateLine(char (&text)[64], std::int64_t line, std::int64_t column) {
  char* const end = text + sizeof text;
  char* start = end;
  *--start = '\n';
  *--start = '\r';
  *--start = ';';
  *--start = ')';
  start = DigitsBefore(start, static_cast<std::uint64_t>(column));
  *--start = ';';
  start = DigitsBefore(start, static_cast<std::uint64_t>(line));
  constexpr std::string_view kLocate = "@LOCATE(";
  start -= kLocate.size();
  kLocate.copy(start, kLocate.size());
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

class ScriptWriter {
 public:
  ScriptWriter(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
               ScriptSink& sink)
      : table_(table),
        noHyphen_(noHyphen),
        wrapLimit_(kScreenReserve - maxLyricWidth),
        out_(sink) {}

  void Write() {
    CheckDenominators();
    const std::vector<std::int32_t> beats = ReadBeatCounts(table_);
    const NextLyricFinder finder(table_, beats);
    for (std::int32_t m = 1; m <= table_.measureCount; ++m) {
      const MeasureDataType measure = Measure(m);
      // The first measure always announces its mode; later ones on a change.
      if (m == 1 || measure.Denominator != Measure(m - 1).Denominator) {
        WriteMode(ParseInteger(measure.Denominator));
      }
      for (std::int64_t k = 1; k <= beats[static_cast<std::size_t>(m)]; ++k) {
        // The next text matters only for a hyphen, so it is looked up only then.
        WriteBeat(measure.Lyrics[k], [&finder, m, k] { return finder.FindNextLyric(m, k); });
      }
    }
    out_.Flush();
  }

 private:
  MeasureDataType Measure(std::int32_t m) const {
    return table_.MeasureData[static_cast<std::size_t>(m)];
  }

  // Every denominator is checked before anything else about the script.
  void CheckDenominators() const {
    for (std::int32_t m = 1; m <= table_.measureCount; ++m) {
      if (ParseInteger(Measure(m).Denominator) == 0) {
        UnexpectedFailure("division by zero", "Division by zero");
      }
    }
  }

  void WriteMode(std::int32_t denominator) {
    std::string line = "@WMODE(";
    AppendDecimal(line, ModeNumber(denominator));
    line += ")";
    line += kLineEnd;
    out_.Append(line);
  }

  template <typename NextText>
  void WriteBeat(std::string_view text, NextText nextText) {
    char locate[64];
    out_.Append(LocateLine(locate, screenLine_, screenColumn_));

    screenColumn_ += static_cast<std::int64_t>(text.size());
    bool breaks = screenColumn_ > wrapLimit_;
    out_.Append(text);
    if (breaks && !noHyphen_ && EndsWithLetter(text) && StartsWithLetter(nextText())) {
      out_.Append("-\r\n");
    } else if (!text.empty() && text.back() == ';') {
      // A player joins a line ending in ";" with the next one and loses a beat.
      out_.Append(" \r\n");
    } else {
      out_.Append(kLineEnd);
    }

    if (breaks) {
      if (++screenLine_ > kLastScreenLine) {
        out_.Append(kScrollLine);
        screenLine_ = kLastScreenLine;
      }
      screenColumn_ = 1;
    }
  }

  static bool StartsWithLetter(std::string_view text) {
    return !text.empty() && IsAsciiLetter(static_cast<unsigned char>(text[0]));
  }

  const MeasureTable& table_;
  const bool noHyphen_;
  const std::int64_t wrapLimit_;
  ScriptBuffer out_;
  std::int64_t screenLine_ = 1;
  std::int64_t screenColumn_ = 1;
};

}  // namespace

std::int64_t ComputeMaxLyricWidth(const MeasureTable& table) {
  std::int64_t width = 0;
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    width = std::max(width, static_cast<std::int64_t>(
                                table.MeasureData[static_cast<std::size_t>(m)].Lyrics[1].size()));
  }
  return width;
}

std::vector<std::int32_t> ReadBeatCounts(const MeasureTable& table) {
  std::vector<std::int32_t> beats(table.MeasureData.size(), 0);
  for (std::int32_t m = 1; m <= table.measureCount; ++m) {
    std::string_view numerator = table.MeasureData[static_cast<std::size_t>(m)].Numerator;
    std::int32_t n = ParseInteger(numerator);
    if (n > kMaxBeats) {
      UnexpectedFailure("numerator out of range",
                        std::string("\"").append(numerator).append(
                            "\" beats exceed the 255 a measure can have"));
    }
    beats[static_cast<std::size_t>(m)] = n;
  }
  return beats;
}

NextLyricFinder::NextLyricFinder(const MeasureTable& table, const std::vector<std::int32_t>& beats)
    : table_(table), beats_(beats), textMeasureFrom_(table.MeasureData.size() + 1, 0) {
  for (std::int32_t m = table.measureCount; m >= 1; --m) {
    const bool hasText = !FirstText(m).empty();
    textMeasureFrom_[static_cast<std::size_t>(m)] =
        hasText ? m : textMeasureFrom_[static_cast<std::size_t>(m) + 1];
  }
}

std::string_view NextLyricFinder::FirstText(std::int32_t m) const {
  const LyricArrayType lyrics = table_.MeasureData[static_cast<std::size_t>(m)].Lyrics;
  // Beat 1 is read even in a measure with no beats.
  const std::int64_t last = std::max<std::int64_t>(1, beats_[static_cast<std::size_t>(m)]);
  for (std::int64_t b = 1; b <= last; ++b) {
    if (!lyrics[b].empty()) return lyrics[b];
  }
  return {};
}

std::string_view NextLyricFinder::FindNextLyric(std::int32_t m, std::int64_t k) const {
  if (m < 1 || m > table_.measureCount) return {};
  const LyricArrayType lyrics = table_.MeasureData[static_cast<std::size_t>(m)].Lyrics;
  for (std::int64_t b = k + 1; b <= beats_[static_cast<std::size_t>(m)]; ++b) {
    if (!lyrics[b].empty()) return lyrics[b];
  }
  const std::int32_t next = textMeasureFrom_[static_cast<std::size_t>(m) + 1];
  return next == 0 ? std::string_view() : FirstText(next);
}

std::int32_t ModeNumber(std::int32_t denominator) {
  return 96 / denominator - 1;
}

void WriteWrdScript(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    ScriptSink& sink) {
  ScriptWriter(table, maxLyricWidth, noHyphen, sink).Write();
}

}  // namespace lyraskein
