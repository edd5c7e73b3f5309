#include "event_list/event_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "base/bytes.h"
#include "base/input.h"
#include "base/numbers.h"
#include "event_list/tabbed_lines.h"
#include "table/syllable_marks.h"

namespace lyraskein {

namespace {

bool Retained(std::string_view kind, bool lyricMode, EventKind& eventKind) {
  if (kind == kKindTimeSignature) {
    eventKind = EventKind::kTimeSignature;
    return true;
  }
  if (lyricMode && kind == kKindLyric) {
    eventKind = EventKind::kLyric;
    return true;
  }
  if (!lyricMode && kind == kKindText) {
    eventKind = EventKind::kText;
    return true;
  }
  return false;
}

// What a whole input's lines give the run: the measure count, or the stop.
std::int32_t MeasureCountOf(const LinesRead& read) {
  if (!read.retainedAny) StopForNoEvents();
  return read.lastMeasure;
}

// Where the whole lines at the start of `bytes` end: after the last line
// end, but not after a CR that ends `bytes`, which may be the first half
// of a CR LF (its LF would make an empty line of its own). 0 when no line
// is whole yet. Only bytes from `from` on are looked at: those before it
// hold no line end but perhaps a CR at their end, whose LF may have come.
std::size_t WholeLinesEnd(std::string_view bytes, std::size_t from) {
  const std::size_t first = from == 0 ? 0 : from - 1;
  std::string_view looked = bytes.substr(first);
  if (looked.ends_with('\r')) looked.remove_suffix(1);
  const std::size_t found = FindLastLineEnd(looked);
  return found == std::string_view::npos ? 0 : first + found + 1;
}

// The most of a field that reading a line can need: a kind or a position is
// shorter, and a value this long is no word even without its mark.
constexpr std::size_t kFieldKept = kLongestValue + 3;

// Shortens `line`, the start of a line not yet whole, in place to what
// reading it can need; returns its new size. The reader takes fields 1 to
// 7, and no more of each than kFieldKept; the lyric marker may be any field;
// a 1A ends the line and the input; a CR at the end may be half of a CR LF.
// The field still coming is kept as far as it has come, up to kFieldKept.
std::size_t ShortenLine(char* line, std::size_t size) {
  std::string_view rest(line, size);
  std::string_view end;  // kept after the fields
  if (const std::size_t eof = rest.find(kEndOfFile); eof != std::string_view::npos) {
    end = "\x1A";
    rest = rest.substr(0, eof);
  } else if (rest.ends_with('\r')) {
    end = "\r";
    rest.remove_suffix(1);
  }
  std::size_t kept = 0;
  // Fields move toward the line's start, never past where they were.
  const auto keep = [&](std::string_view text) {
    if (text.empty()) return;  // an empty view may have no data to move from
    std::memmove(line + kept, text.data(), text.size());
    kept += text.size();
  };
  bool markerKept = false;
  for (int field = 1;; ++field) {
    const std::size_t tab = rest.find('\t');
    const std::string_view text = rest.substr(0, tab);
    if (tab == std::string_view::npos) {
      keep(text.substr(0, kFieldKept));
      break;
    }
    if (field <= TabbedLine::kMostFields || (text == kKindLyric && !markerKept)) {
      markerKept = markerKept || (field > TabbedLine::kMostFields);
      keep(text.substr(0, kFieldKept));
      keep("\t");
    }
    rest.remove_prefix(tab + 1);
  }
  keep(end);
  return kept;
}

// Calls `visit(lines, offset)` with the input's lines in order, whole lines
// at a time (the input's last line may have no line end), read a piece at a
// time, and where they start in the input; stops where `visit` returns false. A line longer than a
// piece is shortened to what reading it needs (ShortenLine) as it comes: a list of one 144 MB line
// took 296 MB of memory when held whole. The offset of a shortened line is that of a byte inside
// it: its lines counted, the input is read whole anyway.
template <typename Visit>
void ForEachRunOfLines(InputStream& input, Visit visit) {
  std::unique_ptr<char[]> buffer(new char[kStreamPiece]);
  std::uint64_t offset = 0;
  std::size_t held = 0;  // the start of a line not yet whole
  for (;;) {
    if (held == kStreamPiece) held = ShortenLine(buffer.get(), held);
    const std::size_t got = input.ReadAt(offset, buffer.get() + held, kStreamPiece - held);
    offset += got;
    const std::string_view bytes(buffer.get(), held + got);
    // A line longer than a piece is scanned once, not again after each read.
    const std::size_t whole = got == 0 ? bytes.size() : WholeLinesEnd(bytes, held);
    // Every byte but a shortened line's lies as far before the read's end
    // as it does in the input.
    const auto start = static_cast<std::int64_t>(offset - bytes.size());
    if (whole != 0 && !visit(bytes.substr(0, whole), start)) return;
    if (got == 0) return;
    held = bytes.size() - whole;
    if (whole != 0) std::memmove(buffer.get(), buffer.get() + whole, held);
  }
}

}  // namespace

std::string_view VisibleInput(std::string_view input) {
  return input.substr(0, input.find(kEndOfFile));
}

bool DetectLyricMode(std::string_view input) {
  // The marker holds no line-end byte, so searching the whole text finds
  // exactly the lines that contain it. Boyer-Moore-Horspool looks at about one
  // byte in six here, where a search led by the frequent TAB would stop at
  // every field of a text-mode file.
  static constexpr std::string_view kMarker = "\t\x89\xCC\x8E\x8C\t";
  const std::boyer_moore_horspool_searcher searcher(kMarker.begin(), kMarker.end());
  const auto found = std::search(input.begin(), input.end(), searcher);
  // The marker holds no 1A, so it lies before the end of the input exactly
  // when no 1A comes before it: in a song with lyrics, a look at its first
  // lines rather than at the whole file.
  return found != input.end() && std::find(input.begin(), found, '\x1A') == found;
}

LinesRead ReadEventLines(std::string_view lines, bool lyricMode, bool karaokeLayout,
                         EventSink& sink, std::int64_t offset, LineBreak carried) {
  LinesRead read;
  read.passed = carried;
  read.endOfFile = ForEachTabbedLine(lines, [&](const TabbedLine& line) {
    EventKind eventKind;
    if (!Retained(line.Field(5), lyricMode, eventKind)) return;
    std::string_view position = line.Field(4);
    const std::int64_t lineOffset = offset + (line.Text().data() - lines.data());
    EventEntry entry{Slice(position, 1, 5), Slice(position, 7, 2), eventKind, line.Field(7)};
    entry.offset = lineOffset;
    if (karaokeLayout && eventKind != EventKind::kTimeSignature) {
      const KaraokeSyllable syllable = ReadKaraokeSyllable(entry.value);
      entry.value = syllable.value;
      entry.breakBefore = Stronger(read.passed, syllable.breakBefore);
      entry.marks = syllable.marks;
      read.passed = syllable.breakAfter;
    } else {
      entry.value = ApplyValueRule(entry.value);
    }
    read.lastMeasure = ParseInteger(entry.measure, lineOffset);
    read.retainedAny = true;
    sink.Add(entry);
  });
  return read;
}

std::int32_t ReadEvents(std::string_view input, bool lyricMode, bool karaokeLayout,
                        EventSink& sink) {
  return MeasureCountOf(ReadEventLines(input, lyricMode, karaokeLayout, sink));
}

bool DetectLyricMode(InputStream& input) {
  bool found = false;
  // The marker holds no line end, so it lies within one run of whole lines.
  ForEachRunOfLines(input, [&found](std::string_view lines, std::int64_t) {
    found = DetectLyricMode(lines);
    return !found && lines.find(kEndOfFile) == std::string_view::npos;
  });
  return found;
}

std::int32_t ReadEvents(InputStream& input, bool lyricMode, bool karaokeLayout, EventSink& sink) {
  LinesRead all;
  ForEachRunOfLines(input, [&](std::string_view lines, std::int64_t offset) {
    const LinesRead read =
        ReadEventLines(lines, lyricMode, karaokeLayout, sink, offset, all.passed);
    all.passed = read.passed;
    if (read.retainedAny) all.lastMeasure = read.lastMeasure;
    all.retainedAny = all.retainedAny || read.retainedAny;
    return !read.endOfFile;
  });
  return MeasureCountOf(all);
}

}  // namespace lyraskein
