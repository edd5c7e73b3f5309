#include "midi/xf_words.h"

#include <string>

#include "base/encodings.h"
#include "table/syllable_marks.h"

namespace lyraskein {

namespace {

constexpr std::string_view kSongNames = "XFln:";

// The field of a ":"-separated text after `skipped` others; empty where the
// text has fewer. A ":" is never the second byte of a Shift_JIS character.
std::string_view Field(std::string_view fields, int skipped) {
  for (int i = 0; i < skipped; ++i) {
    const std::size_t colon = fields.find(':');
    if (colon == std::string_view::npos) return {};
    fields.remove_prefix(colon + 1);
  }
  return fields.substr(0, fields.find(':'));
}

std::string_view Present(std::string_view field) {
  return field == "-" ? std::string_view() : field;
}

// The blanks between the morae of a reading: ASCII's and the wide one.
bool IsBlank(std::string_view character) {
  return character == " " || character == "\x81\x40" || character == "\xE3\x80\x80";
}

// A character a reading stands over: a kanji (and the repeat mark 々).
bool IsKanji(Encoding encoding, std::string_view c) {
  const auto byte = [&c](std::size_t i) { return static_cast<unsigned char>(c[i]); };
  if (encoding == Encoding::kShiftJis) {
    if (c.size() != 2) return false;
    return (byte(0) >= 0x88 && byte(0) <= 0x9F && (byte(0) != 0x88 || byte(1) >= 0x9F)) ||
           (byte(0) >= 0xE0 && byte(0) <= 0xEA) || c == "\x81\x58";
  }
  if (encoding != Encoding::kUtf8 || c.size() < 3) return false;
  if (c.size() == 4) return byte(0) == 0xF0 && byte(1) >= 0xA0;  // U+20000 on
  const std::uint32_t point = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  return (point >= 0x3400 && point <= 0x9FFF) || (point >= 0xF900 && point <= 0xFAFF) ||
         point == 0x3005;
}

// A single-byte character the XF marks give a meaning to, or a control byte.
bool IsMarkOrControl(std::string_view c) {
  return c.size() == 1 && (static_cast<unsigned char>(c[0]) < 0x20 ||
                           std::string_view("/<>%^[]").find(c[0]) != std::string_view::npos);
}

}  // namespace

bool LeavesReadingOpen(Encoding encoding, std::string_view text, bool open) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = CharacterEnd(encoding, text, i);
    if (end - i == 1 && text[i] == '[') open = true;
    if (end - i == 1 && text[i] == ']') open = false;
    i = end;
  }
  return open;
}

std::string_view ReadingBeforeClose(Encoding encoding, std::string_view text, bool& closed) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = CharacterEnd(encoding, text, i);
    if (end - i == 1 && text[i] == ']') {
      closed = true;
      return text.substr(0, i);
    }
    i = end;
  }
  closed = false;
  return text;
}

void XfTextCutter::OpenReading() {
  // The run of kanji right before the bracket; without one, the characters
  // since the last blank (a reading over a word in kana or letters).
  std::size_t kanji = shown_.size();
  std::size_t word = shown_.size();
  for (std::size_t at = readingsEnd_; at < shown_.size();) {
    const std::size_t end = CharacterEnd(rules_.encoding, shown_, at);
    const std::string_view c = std::string_view(shown_).substr(at, end - at);
    if (!IsKanji(rules_.encoding, c)) {
      kanji = shown_.size();
    } else if (kanji == shown_.size()) {
      kanji = at;
    }
    if (IsBlank(c)) {
      word = shown_.size();
    } else if (word == shown_.size()) {
      word = at;
    }
    at = end;
  }
  const std::size_t base = kanji < shown_.size() ? kanji : word;
  if (base == shown_.size()) return;  // nothing to stand over: not shown
  shown_.insert(base, 1, kReadingBase);
  shown_ += kReadingText;
  readingOpen_ = true;
}

void XfTextCutter::CloseReading(bool atTextEnd) {
  if (!readingOpen_) return;
  if (atTextEnd) {
    const std::string& tail = carry_.readingTail;
    for (std::size_t i = 0; i < tail.size();) {
      const std::size_t end = CharacterEnd(rules_.encoding, tail, i);
      const std::string_view c = std::string_view(tail).substr(i, end - i);
      if (!IsBlank(c) && !IsMarkOrControl(c)) shown_ += c;
      i = end;
    }
  }
  shown_ += kReadingEnd;
  readingsEnd_ = shown_.size();
  readingOpen_ = false;
}

bool XfKaraokeReader::Next(XfLyric& lyric) {
  while (reader_.Remaining() != 0) {
    const std::size_t start = reader_.Offset();
    std::uint32_t delta = 0;
    std::uint8_t status = 0;
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::string_view data;
    if (!reader_.TryReadVariableLength(delta) || !reader_.TryReadByte(status)) {
      MidiFileFailure(start, "XFKM event cut short by the end of its chunk");
    }
    if (status != 0xFF) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const char hex[] = {kHex[status >> 4], kHex[status & 15], '\0'};
      MidiFileFailure(reader_.Offset() - 1, std::string("status byte ") + hex +
                                                " in the XFKM chunk (it holds meta events only)");
    }
    if (!reader_.TryReadByte(type) || !reader_.TryReadVariableLength(length) ||
        !reader_.TryReadBytes(length, data)) {
      MidiFileFailure(start, "XFKM event cut short by the end of its chunk");
    }
    tick_ += delta;
    if (type == kMetaEndOfTrack) {
      reader_.Skip(reader_.Remaining());  // what follows is no event
      return false;
    }
    if (type == kMetaLyric) {
      lyric = XfLyric{tick_, data, start};
      return true;
    }
    if (type == kMetaText && !names_) names_ = ReadXfSongNames(data);
    if (type == kMetaCuePoint && !cueSeen_ && data.starts_with(kLyricsCue)) {
      cueSeen_ = true;  // the first names the set; a song has one
      encoding_ = LyricsCueEncoding(data);
    }
  }
  return false;
}

std::optional<XfSongNames> FindXfSongNames(std::string_view chunk, std::size_t at) {
  std::optional<XfSongNames> names;
  ForEachXfMeta(chunk, at, [&names](std::uint8_t type, std::string_view data) {
    if (type == kMetaText) names = ReadXfSongNames(data);
    return !names;
  });
  return names;
}

std::optional<Encoding> LyricsCueEncoding(std::string_view cue) {
  if (!cue.starts_with(kLyricsCue)) return std::nullopt;
  const std::string_view language = Field(cue.substr(kLyricsCue.size()), 2);
  if (language == "JP") return Encoding::kShiftJis;
  if (language == "L1") return Encoding::kLatin1;
  return std::nullopt;
}

std::optional<XfSongNames> ReadXfSongNames(std::string_view text) {
  if (!text.starts_with(kSongNames)) return std::nullopt;
  const std::string_view fields = text.substr(kSongNames.size());
  return XfSongNames{Present(Field(fields, 1)), Present(Field(fields, 3)),
                     Present(Field(fields, 5))};
}

std::string_view XfTextCutter::KeptValue(std::string_view value) const {
  if (!rules_.readingsAbove || value.find(kReadingBase) == std::string_view::npos) {
    return ApplyValueRule(value);
  }
  // The rule holds on what the words show: the readings aside.
  std::string words;
  bool inReading = false;
  for (const char c : value) {
    if (c == kReadingText) inReading = true;
    if (c == kReadingEnd) inReading = false;
    if (!inReading && c != kReadingBase && c != kReadingEnd) words += c;
  }
  return ApplyValueRule(words).empty() ? std::string_view() : value;
}

bool XfTextCutter::Next(Syllable& syllable) {
  while (!done_) {
    const std::size_t start = at_;
    shown_.clear();
    bool altered = false;  // shown_ is no longer the piece's own bytes
    LineBreak ending = LineBreak::kNone;
    while (at_ < text_.size() && ending == LineBreak::kNone) {
      const std::size_t end = CharacterEnd(rules_.encoding, text_, at_);
      const std::string_view character = text_.substr(at_, end - at_);
      at_ = end;
      if (character.size() == 1) {
        switch (character[0]) {
          case '\r':
            if (at_ < text_.size() && text_[at_] == '\n') ++at_;  // CR LF: one line mark
            [[fallthrough]];
          case '/':
            ending = LineBreak::kLine;
            continue;
          case '\n':
          case '<':
            ending = LineBreak::kVerse;
            continue;
          case '>':
          case '%':
            altered = true;
            continue;
          case '^':
            altered = true;
            if (!carry_.inReading) shown_ += ' ';
            continue;
          case '[':
            altered = true;
            if (rules_.ruby && !carry_.inReading) shown_ += '(';
            if (rules_.readingsAbove && !carry_.inReading) OpenReading();
            carry_.inReading = true;
            continue;
          case ']':
            altered = true;
            if (rules_.ruby && carry_.inReading) shown_ += ')';
            CloseReading(false);
            carry_.inReading = false;
            continue;
          default:
            break;
        }
        if (static_cast<unsigned char>(character[0]) < 0x20) {
          altered = true;
          continue;
        }
      }
      if (carry_.inReading) {
        altered = true;
        if ((rules_.ruby || readingOpen_) && !IsBlank(character)) shown_ += character;
        continue;
      }
      shown_ += character;
    }
    done_ = at_ == text_.size();
    CloseReading(done_);
    readingsEnd_ = 0;
    if (!shown_.empty()) {
      const std::string_view value =
          altered ? texts_.Copy(shown_) : text_.substr(start, shown_.size());
      syllable = Syllable{KeptValue(value), breaks_.Shown(ending)};
      // The file's own line marks are its own; a joining hyphen is every song's.
      syllable.marks.joiningHyphen = TakeJoiningHyphen(syllable.value);
      if (done_) carry_.lineBreak = breaks_.Passed();
      return true;
    }
    breaks_.Nothing(ending);
    if (done_) {
      carry_.lineBreak = breaks_.Passed();
      if (!breaks_.Any()) {
        syllable = Syllable{{}, breaks_.Carried()};
        return true;
      }
    }
  }
  return false;
}

}  // namespace lyraskein
