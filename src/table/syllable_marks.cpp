#include "table/syllable_marks.h"

#include "base/encodings.h"

namespace lyraskein {

namespace {

// Where the blanks at the end of `value` start.
std::size_t BlanksStart(std::string_view value) {
  const std::size_t last = value.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// Whether the last byte of `text`, a "\", is a character of its own. The
// words' set is not known yet while they are read (it is guessed from all
// of them), so the text is read as Shift_JIS, where 5C is also a second
// byte; after an ASCII byte, which starts no pair, it is always its own.
bool EndsInOwnBackslash(std::string_view text) {
  if (text.size() < 2 || static_cast<unsigned char>(text[text.size() - 2]) < 0x80) return true;
  std::size_t at = 0;
  while (at < text.size() - 1) at = CharacterEnd(Encoding::kShiftJis, text, at);
  return at == text.size() - 1;
}

}  // namespace

LineBreak TakeLineMark(std::string_view& value) {
  if (value.empty()) return LineBreak::kNone;
  switch (value[0]) {
    case '/':
      value.remove_prefix(1);
      return LineBreak::kLine;
    case '\\':
    case '<':
      value.remove_prefix(1);
      return LineBreak::kVerse;
    default:
      return LineBreak::kNone;
  }
}

LineBreak TakeEndMark(std::string_view& value) {
  const std::size_t blanks = BlanksStart(value);
  if (blanks == 0) return LineBreak::kNone;
  LineBreak mark = LineBreak::kNone;
  if (value[blanks - 1] == '/') {
    mark = LineBreak::kLine;
  } else if (value[blanks - 1] == '\\' && EndsInOwnBackslash(value.substr(0, blanks))) {
    mark = LineBreak::kVerse;
  }
  if (mark != LineBreak::kNone) value = value.substr(0, blanks - 1);
  return mark;
}

bool TakeJoiningHyphen(std::string_view& value) {
  const std::size_t blanks = BlanksStart(value);
  if (blanks == 0 || value[blanks - 1] != '-') return false;
  value = value.substr(0, blanks - 1);
  return true;
}

KaraokeSyllable ReadKaraokeSyllable(std::string_view text) {
  KaraokeSyllable syllable;
  // The start's mark goes first: "/@x" must not leave a command for the
  // player. The end's only once the text is a syllable: a title ending in
  // "/" is still no syllable, and starts no line.
  syllable.breakBefore = TakeLineMark(text);
  text = ApplyValueRule(text);
  syllable.value = text;
  // hot: once per syllable. Most end in a letter: nothing more to read.
  const char last = text.empty() ? ' ' : text.back();
  if (text.empty() || (last != ' ' && last != '/' && last != '\\' && last != '-')) {
    return syllable;
  }
  syllable.breakAfter = TakeEndMark(text);
  syllable.marks.lineAtEnd = syllable.breakAfter != LineBreak::kNone;
  syllable.marks.joiningHyphen = TakeJoiningHyphen(text);
  syllable.value = text;
  return syllable;
}

}  // namespace lyraskein
