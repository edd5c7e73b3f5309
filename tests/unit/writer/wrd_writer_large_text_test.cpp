// Beat texts far longer than the writer's 64 KiB output block: joined from
// thousands of events on one beat, they must come out whole and in place.
#include <gtest/gtest.h>

#include <string>

#include "conversion.h"
#include "event_line.h"
#include "event_list/event_list.h"

namespace lyraskein {
namespace {

std::string Lyric(const std::string& position, const std::string& value) {
  return event_lines::EventLine(position, kKindLyric, value);
}

// `events` lyrics of ten letters each on beat 1 of measure 1, one "x" on beat 2.
std::string Song(int events) {
  std::string song;
  for (int i = 0; i < events; ++i) song += Lyric("00001:01:000", "abcdefghij");
  return song + Lyric("00001:02:000", "x");
}

// The width reserve is the long text itself, so every beat breaks the line,
// and the long text takes a hyphen before the "x". It comes in lines of 249
// bytes and a ";", the last one with the hyphen.
std::string Script(int events) {
  std::string text;
  for (int i = 0; i < events; ++i) text += "abcdefghij";
  std::string lines;
  for (; text.size() > 249; text.erase(0, 249)) lines += text.substr(0, 249) + ";\r\n";
  return "@WMODE(23);\r\n@LOCATE(1;1);\r\n" + lines + text + "-\r\n@LOCATE(2;1);\r\nx\r\n" +
         "@LOCATE(3;1);\r\n\r\n@LOCATE(4;1);\r\n\r\n";
}

TEST(LargeText, ComesOutWholeWhateverItsSizeAgainstTheOutputBlock) {
  // Under a block, just over one, and several blocks long.
  for (int events : {6000, 6600, 20000}) {
    EXPECT_TRUE(ConvertEventList(Song(events), false) == Script(events)) << events << " events";
  }
}

}  // namespace
}  // namespace lyraskein
