#include "lyrics/lrc_writer.h"

#include "base/numbers.h"

namespace lyraskein {

namespace {

// A text as a tag's value: a line end or "]" would end the tag.
std::string TagValue(std::string_view text) {
  std::string value;
  for (const char c : text) {
    if (c != '\n' && c != '\r' && c != ']') value += c;
  }
  return value;
}

}  // namespace

std::string LrcTime(Centiseconds time) {
  return TwoDigits(time / 6000) + ":" + TwoDigits(time / 100 % 60) + "." + TwoDigits(time % 100);
}

std::string LrcLine(const TimedLine& line) {
  std::string out = "[";
  out.append(LrcTime(line.words.front().start)).append("]");
  for (const TimedWord& word : line.words) {
    out.append("<").append(LrcTime(word.start)).append(">").append(word.text);
    if (word.hyphen) out += '-';
  }
  return out.append("<").append(LrcTime(line.end)).append(">\n");
}

void WriteLrc(const LyricsHeader& header, TimedLines& lines, ScriptSink& sink) {
  std::string head;
  if (!header.title.empty()) head.append("[ti:").append(TagValue(header.title)).append("]\n");
  if (!header.singer.empty()) head.append("[ar:").append(TagValue(header.singer)).append("]\n");
  // Whole seconds, to the nearest.
  const Centiseconds seconds = (header.length + 50) / 100;
  head.append("[length:").append(TwoDigits(seconds / 60)).append(":");
  head.append(TwoDigits(seconds % 60)).append("]\n");
  head.append("[by:").append(TagValue(header.maker)).append("]\n");
  sink.Write(head);
  while (const std::optional<TimedLine> line = lines.Next()) sink.Write(LrcLine(*line));
}

}  // namespace lyraskein
