#include "wrd_writer.h"

#include <algorithm>

#include "shared.h"

namespace lyraskein {

namespace {

constexpr std::int32_t kMaxBeats = 255;  // the most a MIDI time signature can state
constexpr std::int64_t kLastScreenLine = 24;
constexpr std::int64_t kScreenReserve = 78;
constexpr std::size_t kFlushSize = 1 << 16;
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

// Output gathered in large blocks before it reaches the sink.
class ScriptBuffer {
 public:
  explicit ScriptBuffer(ScriptSink& sink) : sink_(sink) { buffer_.reserve(kFlushSize + 256); }
  std::string& Line() { return buffer_; }
  void EndLine() {
    buffer_ += kLineEnd;
    if (buffer_.size() >= kFlushSize) Flush();
  }
  void Flush() {
    if (!buffer_.empty()) sink_.Write(buffer_);
    buffer_.clear();
  }

 private:
  ScriptSink& sink_;
  std::string buffer_;
};

class ScriptWriter {
 public:
  ScriptWriter(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
               ScriptSink& sink)
      : table_(table),
        noHyphen_(noHyphen),
        wrapLimit_(kScreenReserve - maxLyricWidth),
        out_(sink) {}

  void Write() {
    std::vector<std::int32_t> denominators = ReadDenominators();
    std::vector<std::int32_t> beats = ReadBeatCounts(table_);
    NextLyricFinder finder(table_, beats);
    for (std::int32_t m = 1; m <= table_.measureCount; ++m) {
      // The first measure always announces its mode; later ones on a change.
      if (m == 1 || Measure(m).Denominator != Measure(m - 1).Denominator) {
        WriteMode(denominators[static_cast<std::size_t>(m)]);
      }
      for (std::int64_t k = 1; k <= beats[static_cast<std::size_t>(m)]; ++k) {
        WriteBeat(Measure(m).Lyrics[k], finder.FindNextLyric(m, k));
      }
    }
    out_.Flush();
  }

 private:
  const MeasureDataType& Measure(std::int32_t m) const {
    return table_.MeasureData[static_cast<std::size_t>(m)];
  }

  std::vector<std::int32_t> ReadDenominators() const {
    std::vector<std::int32_t> denominators(table_.MeasureData.size(), 0);
    for (std::int32_t m = 1; m <= table_.measureCount; ++m) {
      std::int32_t d = ParseInteger(Measure(m).Denominator);
      if (d == 0) UnexpectedFailure("division by zero", "Division by zero");
      denominators[static_cast<std::size_t>(m)] = d;
    }
    return denominators;
  }

  void WriteMode(std::int32_t denominator) {
    std::string& line = out_.Line();
    line += "@WMODE(";
    AppendDecimal(line, ModeNumber(denominator));
    line += ")";
    out_.EndLine();
  }

  void WriteBeat(std::string_view text, std::string_view next) {
    std::string& line = out_.Line();
    line += "@LOCATE(";
    AppendDecimal(line, screenLine_);
    line += ';';
    AppendDecimal(line, screenColumn_);
    line += ");";
    out_.EndLine();

    screenColumn_ += static_cast<std::int64_t>(text.size());
    bool breaks = screenColumn_ > wrapLimit_;
    out_.Line() += text;
    if (breaks && !noHyphen_ && !next.empty() && EndsWithLetter(text) &&
        IsAsciiLetter(static_cast<unsigned char>(next[0]))) {
      out_.Line() += '-';
    } else if (!text.empty() && text.back() == ';') {
      // A player joins a line ending in ";" with the next one and loses a beat.
      out_.Line() += ' ';
    }
    out_.EndLine();

    if (breaks) {
      if (++screenLine_ > kLastScreenLine) {
        out_.Line() += kScrollLine;
        screenLine_ = kLastScreenLine;
      }
      screenColumn_ = 1;
    }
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
    : table_(table), beats_(beats), firstFrom_(table.MeasureData.size() + 1) {
  for (std::int32_t m = table.measureCount; m >= 1; --m) {
    const LyricArrayType& lyrics = table.MeasureData[static_cast<std::size_t>(m)].Lyrics;
    std::string_view first = firstFrom_[static_cast<std::size_t>(m) + 1];
    std::int64_t last = std::max<std::int64_t>(1, beats[static_cast<std::size_t>(m)]);
    for (std::int64_t b = last; b >= 1; --b) {
      if (!lyrics[b].empty()) first = lyrics[b];
    }
    firstFrom_[static_cast<std::size_t>(m)] = first;
  }
}

std::string_view NextLyricFinder::FindNextLyric(std::int32_t m, std::int64_t k) const {
  if (m < 1 || m > table_.measureCount) return {};
  const LyricArrayType& lyrics = table_.MeasureData[static_cast<std::size_t>(m)].Lyrics;
  for (std::int64_t b = k + 1; b <= beats_[static_cast<std::size_t>(m)]; ++b) {
    if (!lyrics[b].empty()) return lyrics[b];
  }
  return firstFrom_[static_cast<std::size_t>(m) + 1];
}

std::int32_t ModeNumber(std::int32_t denominator) {
  return 96 / denominator - 1;
}

void WriteWrdScript(const MeasureTable& table, std::int64_t maxLyricWidth, bool noHyphen,
                    ScriptSink& sink) {
  ScriptWriter(table, maxLyricWidth, noHyphen, sink).Write();
}

}  // namespace lyraskein
