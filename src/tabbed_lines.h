// Cutting the event list into lines and fields in one pass over its bytes:
// the reader's hot loop, seen only by event_list.cpp and its tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "event_list.h"

namespace lyraskein {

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

}  // namespace lyraskein
