// Cutting the event list into lines and fields in one pass over its bytes:
// the reader's hot loop, seen only by event_list.cpp and its tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lyraskein {

// The byte that ends an event list: nothing after it is read.
inline constexpr char kEndOfFile = '\x1A';

// One line of the input and where its first seven TABs are: enough to cut
// out fields 1 to 7 without looking at the bytes again. A line shorter than
// 64 bytes keeps its TABs as bits, and a field is found only when asked for:
// most lines are rejected by field 5 alone.
class TabbedLine {
 public:
  static constexpr int kMostFields = 7;

  std::string_view Text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }

  // Field n (1 to 7): the bytes after the (n-1)-th TAB up to the next TAB
  // or the line's end; a missing field is empty.
  std::string_view Field(int n) const { return near_ ? NearField(n) : FarField(n); }

 private:
  template <typename Visit>
  friend bool ForEachTabbedLine(std::string_view input, Visit visit);

  std::string_view NearField(int n) const {
    // Bit i: a TAB at begin_[i]; the highest bit marks the line's end.
    std::uint64_t marks = tabBits_;
    const char* start = begin_;
    if (n > 1) {
      for (int i = 2; i < n; ++i) marks &= marks - 1;
      // Only the end (or nothing) left: the line has fewer than n - 1 TABs.
      if ((marks & (endBit_ - 1)) == 0) return {};
      start = begin_ + std::countr_zero(marks) + 1;
      marks &= marks - 1;
    }
    return {start, static_cast<std::size_t>(begin_ + std::countr_zero(marks) - start)};
  }

  std::string_view FarField(int n) const {
    if (n - 1 > tabCount_) return {};
    const char* start = n == 1 ? begin_ : tabs_[n - 2] + 1;
    const char* stop = n <= tabCount_ ? tabs_[n - 1] : end_;
    return {start, static_cast<std::size_t>(stop - start)};
  }

  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  bool near_ = false;
  // A near line: its TABs and its end as bits from begin_.
  std::uint64_t tabBits_ = 1;
  std::uint64_t endBit_ = 1;
  // A far line: its first TABs. Left unset past tabCount_, so that a line
  // costs no zeroing of seven pointers.
  const char* tabs_[kMostFields];
  int tabCount_ = 0;
};

#ifdef __SSE2__
// Bit i of `tabs`: p[i] is a TAB; of `ends`: p[i] ends a line or the text
// (LF, CR, 1A). The one place the four separators are compared 16 bytes at
// a time, for a line cut at once and for the scanner alike.
// REQUIRES: 64 bytes from p.
inline void MarkSeparators(const char* p, std::uint64_t& tabs, std::uint64_t& ends) {
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  tabs = 0;
  ends = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i lineEnd =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                     _mm_cmpeq_epi8(bytes, eof));
    const auto tabBits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)));
    tabs |= std::uint64_t{tabBits} << (16 * i);
    ends |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lineEnd))} << (16 * i);
  }
}
#endif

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
    const char* found = block_ + std::countr_zero(marks_);
    marks_ &= marks_ - 1;
    return found;
  }

 private:
  static constexpr std::ptrdiff_t kBlock = 64;

  static bool IsSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == kEndOfFile; }

  void Mark() {
    marks_ = 0;
#ifdef __SSE2__
    if (end_ - block_ >= kBlock) {
      std::uint64_t tabs, ends;
      MarkSeparators(block_, tabs, ends);
      marks_ = tabs | ends;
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
// line. One pass over the bytes. A line that ends within 64 bytes of its
// start, as event lines do, is cut from one look at those 64 bytes, with no
// stop at each TAB: the reader's pass over a 35 MB song went from 22 to
// 13 ms (hot: re-measure with bench/run.sh). Longer lines, and the last
// 63 bytes of the input, go TAB by TAB. Returns true when a 1A ended the
// lines: for a reader of the input a part at a time, nothing after it counts.
template <typename Visit>
bool ForEachTabbedLine(std::string_view input, Visit visit) {
  const char* const end = input.data() + input.size();
  const char* begin = input.data();
  while (begin < end) {
    TabbedLine line;
    line.begin_ = begin;
    const char* found = nullptr;
#ifdef __SSE2__
    if (end - begin >= 64) {
      std::uint64_t tabs, ends;
      MarkSeparators(begin, tabs, ends);
      if (ends != 0) {
        const int length = std::countr_zero(ends);
        line.near_ = true;
        line.endBit_ = std::uint64_t{1} << length;
        line.tabBits_ = (tabs & (line.endBit_ - 1)) | line.endBit_;
        found = begin + length;
      }
    }
#endif
    if (found == nullptr) {
      SeparatorScanner separators(begin, end);
      while ((found = separators.Next()) < end && *found == '\t') {
        if (line.tabCount_ < TabbedLine::kMostFields) line.tabs_[line.tabCount_++] = found;
      }
    }
    const bool lastLine = found == end || *found == kEndOfFile;
    // A 1A at the start of a line leaves no line; inside one, it ends it.
    if (found == begin && lastLine) return found != end;
    line.end_ = found;
    visit(static_cast<const TabbedLine&>(line));
    if (lastLine) return found != end;
    begin = found + 1;
    if (*found == '\r' && begin < end && *begin == '\n') ++begin;
  }
  return false;
}

// Where the last LF or CR of `bytes` is; npos for none. A reader of the
// input a piece at a time looks for it in every piece of a line longer than
// a piece, all of whose bytes it looks at: 16 of them at once (SSE2), where
// byte after byte a list of one 36 MiB line spent three quarters of its
// 31 ms of CPU time here (hot: re-measure with bench/run.sh).
inline std::size_t FindLastLineEnd(std::string_view bytes) {
  std::size_t end = bytes.size();
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end >= 16; end -= 16) {
    const __m128i chunk =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + end - 16));
    const auto found = static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
    if (found != 0) return end - 16 + static_cast<std::size_t>(std::bit_width(found)) - 1;
  }
#endif
  while (end > 0) {
    --end;
    if (bytes[end] == '\n' || bytes[end] == '\r') return end;
  }
  return std::string_view::npos;
}

}  // namespace lyraskein
