// Reading the exported event list: which events are kept, and the list of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lyraskein {

enum class EventKind : std::uint8_t { kTimeSignature, kLyric, kText };

// Where a syllable starts on the screen, in the song's own line layout: on
// the line it follows, on a new line, or on a new line after an empty one.
enum class LineBreak : std::uint8_t { kNone, kLine, kVerse };

// One retained event. The texts are views into the input buffer, which
// outlives the list.
struct EventEntry {
  std::string_view measure;  // bytes 1-5 of the position field
  std::string_view beat;     // bytes 7-8 of the position field
  EventKind kind;
  std::string_view value;    // after the value rule; may be empty
  LineBreak breakBefore = LineBreak::kNone;  // karaoke layout only; the marker is gone from value
};

using EventList = std::vector<EventEntry>;

// The kind texts of field 5, as Shift_JIS bytes.
inline constexpr std::string_view kKindTimeSignature = "\x94\x8F\x8E\x71\x8B\x4C\x8D\x86";  // 拍子記号
inline constexpr std::string_view kKindLyric = "\x89\xCC\x8E\x8C";                          // 歌詞
inline constexpr std::string_view kKindText = "\xC3\xB7\xBD\xC4";                           // ﾃｷｽﾄ

// The byte that ends an event list: nothing after it is read.
inline constexpr char kEndOfFile = '\x1A';

// The input as the reader sees it: everything before the first 1A byte.
std::string_view VisibleInput(std::string_view input);

// One line of the input and where its first seven TABs are: enough to cut
// out fields 1 to 7 without looking at the bytes again.
class TabbedLine {
 public:
  static constexpr int kMostFields = 7;

  std::string_view Text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }

  // Field n (1 to 7) as SplitField would cut it: a missing field is empty.
  std::string_view Field(int n) const {
    if (n - 1 > tabCount_) return {};
    const char* start = n == 1 ? begin_ : tabs_[n - 2] + 1;
    const char* stop = n <= tabCount_ ? tabs_[n - 1] : end_;
    return {start, static_cast<std::size_t>(stop - start)};
  }

 private:
  template <typename Visit>
  friend void ForEachTabbedLine(std::string_view input, Visit visit);

  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  const char* tabs_[kMostFields] = {};
  int tabCount_ = 0;
};

// Finds the TABs, LFs, CRs and 1A bytes of a text in order. An event line is
// a few dozen bytes with a TAB every few, so rather than test byte after byte
// it marks all four in 64 bytes at once (SSE2, where the processor has it)
// and hands out the marks one by one. The 1A (end of file) is marked here
// rather than looked for first: a pass of its own over a 35 MB list took a
// fifth of the run's CPU time (hot: re-measure with bench/run.sh).
class SeparatorScanner {
 public:
  SeparatorScanner(const char* begin, const char* end) : block_(begin), end_(end) { Mark(); }

  // The next TAB, LF, CR or 1A, or the end of the text.
  const char* Next() {
    while (marks_ == 0) {
      if (end_ - block_ <= kBlock) return end_;
      block_ += kBlock;
      Mark();
    }
    const char* found = block_ + __builtin_ctzll(marks_);
    marks_ &= marks_ - 1;
    return found;
  }

 private:
  static constexpr std::ptrdiff_t kBlock = 64;

  static bool IsSeparator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == kEndOfFile;
  }

  void Mark() {
    marks_ = 0;
#ifdef __SSE2__
    if (end_ - block_ >= kBlock) {
      const __m128i tab = _mm_set1_epi8('\t');
      const __m128i lf = _mm_set1_epi8('\n');
      const __m128i cr = _mm_set1_epi8('\r');
      const __m128i eof = _mm_set1_epi8(kEndOfFile);
      for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + 16 * i));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lf)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, eof)));
        marks_ |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(found))} << (16 * i);
      }
      return;
    }
#endif
    const std::ptrdiff_t size = std::min(kBlock, end_ - block_);
    for (std::ptrdiff_t i = 0; i < size; ++i) {
      if (IsSeparator(block_[i])) marks_ |= std::uint64_t{1} << i;
    }
  }

  const char* block_;
  const char* end_;
  std::uint64_t marks_ = 0;  // bit i: byte i of the block is a separator
};

// Calls `visit(line)` with a TabbedLine for every line of VisibleInput(input);
// lines end at LF, CR LF or a lone CR, and the line end is not part of the
// line. One pass over the bytes, stopping only at TABs, line ends and the 1A.
template <typename Visit>
void ForEachTabbedLine(std::string_view input, Visit visit) {
  const char* const end = input.data() + input.size();
  SeparatorScanner separators(input.data(), end);
  const char* begin = input.data();
  while (begin < end) {
    TabbedLine line;
    line.begin_ = begin;
    const char* found;
    while ((found = separators.Next()) < end && *found == '\t') {
      if (line.tabCount_ < TabbedLine::kMostFields) line.tabs_[line.tabCount_++] = found;
    }
    const bool lastLine = found == end || *found == kEndOfFile;
    // A 1A at the start of a line leaves no line; inside one, it ends it.
    if (found == begin && lastLine) return;
    line.end_ = found;
    visit(static_cast<const TabbedLine&>(line));
    if (lastLine) return;
    begin = found + 1;
    if (found < end && *found == '\r' && begin < end && *begin == '\n') {
      separators.Next();  // the LF of this CR LF
      ++begin;
    }
  }
}

// Calls `visit(line)` with the text of every line of `input`, as above.
template <typename Visit>
void ForEachLine(std::string_view input, Visit visit) {
  ForEachTabbedLine(input, [&visit](const TabbedLine& line) { visit(line.Text()); });
}

// First pass: true when some line holds TAB, "歌詞", TAB anywhere in it.
bool DetectLyricMode(std::string_view input);

// Receives the retained events one at a time, in input order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Add(const EventEntry& entry) = 0;
};

// The stop for an input that holds no event to convert: the no-lyrics
// message, status 1. Every reader ends a run this way.
[[noreturn]] void StopForNoEvents();

// The value rule: a value starting with "@" or "^" (player commands) or of
// 30 bytes or more (a title, a notice) is no syllable, and reads as empty.
std::string_view ApplyValueRule(std::string_view value);

// The mark a karaoke syllable may open with, taken off `value`: "/" starts a
// new line, "\" or "<" a new verse.
LineBreak TakeLineMark(std::string_view& value);

// Second pass: keeps time signatures and, by `lyricMode`, either the lyric or
// the text events, handing each to `sink` as it is read; a conversion never
// holds them all at once. Values go through the value rule; with
// `karaokeLayout`, a syllable's line mark is taken off first. Returns the
// measure of the last retained line; stops the run when nothing is retained.
std::int32_t ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout,
                        EventSink& sink);

struct ReadResult {
  EventList events;
  std::int32_t measureCount = 0;  // the measure of the last retained line
};

// The same pass, collecting the events into a list.
ReadResult ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout = false);

}  // namespace lyraskein
