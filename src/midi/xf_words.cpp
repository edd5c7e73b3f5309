#include "midi/xf_words.h"

#include <string>

#include "base/encodings.h"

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

std::string_view Present(std::string_view field) { return field == "-" ? std::string_view() : field; }

// The blanks between the morae of a reading: ASCII's and the wide one.
bool IsBlank(std::string_view character) {
  return character == " " || character == "\x81\x40" || character == "\xE3\x80\x80";
}

}  // namespace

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
      MidiFileFailure(reader_.Offset() - 1,
                      std::string("status byte ") + hex + " in the XFKM chunk (it holds meta events only)");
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
  return XfSongNames{Present(Field(fields, 1)), Present(Field(fields, 3)), Present(Field(fields, 5))};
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
            carry_.inReading = true;
            continue;
          case ']':
            altered = true;
            if (rules_.ruby && carry_.inReading) shown_ += ')';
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
        if (rules_.ruby && !IsBlank(character)) shown_ += character;
        continue;
      }
      shown_ += character;
    }
    done_ = at_ == text_.size();
    if (!shown_.empty()) {
      const std::string_view value = altered ? texts_.Copy(shown_) : text_.substr(start, shown_.size());
      syllable = Syllable{ApplyValueRule(value), breaks_.Shown(ending)};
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
