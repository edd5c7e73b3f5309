#include "writer/title_rows.h"

#include <optional>

#include "base/encodings.h"
#include "writer/script_lines.h"

namespace lyraskein {

namespace {

// Whether the character `c` is one of `set`'s, a string of characters that
// all have c's length: one for UTF-8 songs, one for Shift_JIS ones.
bool IsOneOf(Encoding encoding, std::string_view c, std::string_view utf8,
             std::string_view shiftJis) {
  const std::string_view set = encoding == Encoding::kUtf8       ? utf8
                               : encoding == Encoding::kShiftJis ? shiftJis
                                                                 : "";
  const std::size_t size = encoding == Encoding::kUtf8 ? 3 : 2;
  if (c.size() != size) return false;
  for (std::size_t i = 0; i + size <= set.size(); i += size) {
    if (set.substr(i, size) == c) return true;
  }
  return false;
}

// A blank: the space, and the ideographic one of Japanese titles.
bool IsBlank(Encoding encoding, std::string_view c) {
  return c == " " || IsOneOf(encoding, c, "\xE3\x80\x80", "\x81\x40");
}

// Marks a Japanese row does not start with: 、。，．・：；？！ー）〕」』】
bool IsClosingMark(Encoding encoding, std::string_view c) {
  return IsOneOf(encoding, c,
                 "\xE3\x80\x81\xE3\x80\x82\xEF\xBC\x8C\xEF\xBC\x8E\xE3\x83\xBB\xEF\xBC\x9A"
                 "\xEF\xBC\x9B\xEF\xBC\x9F\xEF\xBC\x81\xE3\x83\xBC\xEF\xBC\x89\xE3\x80\x95"
                 "\xE3\x80\x8D\xE3\x80\x8F\xE3\x80\x91",
                 "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x46\x81\x47\x81\x48\x81\x49"
                 "\x81\x5B\x81\x6A\x81\x6C\x81\x76\x81\x78\x81\x7A");
}

// Marks it does not end with: （〔「『【
bool IsOpeningMark(Encoding encoding, std::string_view c) {
  return IsOneOf(encoding, c, "\xEF\xBC\x88\xE3\x80\x94\xE3\x80\x8C\xE3\x80\x8E\xE3\x80\x90",
                 "\x81\x69\x81\x6B\x81\x75\x81\x77\x81\x79");
}

// Where a title's row ends, and where the row after it starts.
struct RowBreak {
  std::size_t end;
  std::size_t next;
};

// The first row of `text`: all of it where it fits, else up to its last
// break that fits, else cut inside its first word.
RowBreak FirstTitleRow(Encoding encoding, std::string_view text) {
  std::optional<RowBreak> lastBreak;
  std::size_t cut = 0;      // the longest start that fits, not before a command
  std::size_t anyCut = 0;   // the same, before one too
  std::int64_t width = 0;   // of text[0, i)
  std::string_view before;  // the character before i; empty after blanks
  std::size_t i = 0;
  while (i < text.size()) {
    // A row ending in ";" is written with a blank after it.
    const bool rowFits = i > 0 && width + (text[i - 1] == ';' ? 1 : 0) <= kLastWordColumn;
    std::size_t next = CharacterEnd(encoding, text, i);
    const std::string_view c = text.substr(i, next - i);
    if (IsBlank(encoding, c)) {
      std::size_t lastBlank = i;
      while (next < text.size()) {
        const std::size_t end = CharacterEnd(encoding, text, next);
        if (!IsBlank(encoding, text.substr(next, end - next))) break;
        lastBlank = next;
        next = end;
      }
      if (rowFits) {
        if (next == text.size()) return RowBreak{i, next};
        // A row would start with a command: one blank goes first.
        lastBreak = RowBreak{i, StartsCommand(text, next) ? lastBlank : next};
      }
      width += DisplayWidth(encoding, text.substr(i, next - i));
      i = next;
      before = {};
      if (width > kLastWordColumn) break;
      continue;
    }
    const std::int64_t w = DisplayWidth(encoding, c);
    const bool wide = w == 2 || DisplayWidth(encoding, before) == 2;
    if (rowFits && !before.empty() && wide && w != 0 && !StartsCommand(text, i) &&
        !IsClosingMark(encoding, c) && !IsOpeningMark(encoding, before)) {
      lastBreak = RowBreak{i, i};
    }
    if (width + w > kLastWordColumn) break;
    width += w;
    i = next;
    before = c;
    if (width + (c == ";" ? 1 : 0) <= kLastWordColumn) {
      anyCut = i;
      if (!StartsCommand(text, i)) cut = i;
    }
  }
  if (i == text.size() && WrittenWidth(encoding, text) <= kLastWordColumn) {
    return RowBreak{i, i};
  }
  if (lastBreak) return *lastBreak;
  const std::size_t at = cut != 0 ? cut : anyCut != 0 ? anyCut : CharacterEnd(encoding, text, 0);
  return RowBreak{at, at};
}

}  // namespace

std::vector<std::string_view> TitleRows(Encoding encoding, std::string_view title) {
  if (title.empty()) return {};
  // Every title that fits stays as it always was, blanks and all.
  if (WrittenWidth(encoding, title) <= kLastWordColumn) return {title};
  std::vector<std::string_view> rows;
  while (rows.size() < static_cast<std::size_t>(kMostTitleRows)) {
    // Only a word of nothing but these, wider than a row, leaves one here.
    while (StartsCommand(title, 0)) title.remove_prefix(1);
    if (title.empty()) break;
    const RowBreak row = FirstTitleRow(encoding, title);
    rows.push_back(title.substr(0, row.end));
    title.remove_prefix(row.next);
  }
  return rows;
}

}  // namespace lyraskein
