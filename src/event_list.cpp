#include "event_list.h"

#include "shared.h"

namespace lyraskein {

namespace {

// "入力ファイルが違うか、歌詞がないようです。"
constexpr std::string_view kNoLyricsMessage =
    "\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x88\xE1\x82\xA4\x82\xA9"
    "\x81\x41\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81\x42";

constexpr std::size_t kLongestValue = 29;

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

// A player would read a text line starting with "@" or "^" as a command,
// and a value this long is taken for something other than a syllable.
std::string_view ApplyValueRule(std::string_view value) {
  if (!value.empty() && (value[0] == '@' || value[0] == '^')) return {};
  if (value.size() > kLongestValue) return {};
  return value;
}

}  // namespace

std::string_view VisibleInput(std::string_view input) {
  return input.substr(0, input.find('\x1A'));
}

bool DetectLyricMode(std::string_view input) {
  // The marker holds no line-end byte, so searching the whole text finds
  // exactly the lines that contain it.
  static constexpr std::string_view kMarker = "\t\x89\xCC\x8E\x8C\t";
  return VisibleInput(input).find(kMarker) != std::string_view::npos;
}

ReadResult ReadEvents(std::string_view input, bool lyricMode) {
  ReadResult result;
  ForEachLine(VisibleInput(input), [&](std::string_view line) {
    for (int field = 1; field <= 3; ++field) SplitField(line);
    std::string_view position = SplitField(line);
    std::string_view kind = SplitField(line);
    EventKind eventKind;
    if (!Retained(kind, lyricMode, eventKind)) return;
    SplitField(line);
    std::string_view value = ApplyValueRule(SplitField(line));
    std::string_view measure = Slice(position, 1, 5);
    result.events.push_back(EventEntry{measure, Slice(position, 7, 2), eventKind, value});
    result.measureCount = ParseInteger(measure);
  });
  if (result.events.empty()) {
    FatalStop(std::string(kNoLyricsMessage) + std::string(kLineEnd));
  }
  return result;
}

}  // namespace lyraskein
