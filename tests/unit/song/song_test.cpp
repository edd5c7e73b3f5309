#include "song/song.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/stop.h"
#include "conversion.h"
#include "event_line.h"
#include "event_list/event_list.h"
#include "midi_bytes.h"

namespace lyraskein {
namespace {

TEST(PrepareSong, AnEventListsScriptIsWrittenInMemoryAndAnEmptyListStops) {
  EXPECT_EQ(ConvertEventList(event_lines::EventLine("00001:01:000", kKindLyric, "ab"), false),
            "@WMODE(23);\r\n@LOCATE(1;1);\r\nab\r\n@LOCATE(1;3);\r\n\r\n"
            "@LOCATE(1;3);\r\n\r\n@LOCATE(1;3);\r\n\r\n");
  EXPECT_THROW(ConvertEventList("", false), RunStop);
}

TEST(PrepareSong, AnXfFilesCueNamesItsWordsSetUnlessTheCommandLineDoes) {
  // Words the guess would take for UTF-8 (é as C3 A9), or for CP1252 (ｱｲ,
  // half-width katakana only, in Shift_JIS).
  const std::string utf8Like = midi_bytes::Lyric(0, "caf\xC3\xA9");
  const std::string katakana = midi_bytes::Lyric(0, "\xB1\xB2");
  struct Case {
    const char* name;
    std::string file;
    std::optional<Encoding> from;
    Encoding encoding;
  };
  const Case cases[] = {
      {"L1",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:L1") + utf8Like),
       std::nullopt, Encoding::kLatin1},
      {"no cue: the guess", midi_bytes::XfSong(midi_bytes::Song({""}), utf8Like), std::nullopt,
       Encoding::kUtf8},
      {"JP",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana),
       std::nullopt, Encoding::kShiftJis},
      {"JP, but --from says otherwise",
       midi_bytes::XfSong(midi_bytes::Song({""}), midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana),
       Encoding::kCp1252, Encoding::kCp1252},
      {"a cue in a track names nothing",
       midi_bytes::Song({midi_bytes::Cue(0, "$Lyrc:1:0:JP") + katakana}), std::nullopt,
       Encoding::kCp1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadOptions options;
    options.from = c.from;
    EXPECT_EQ(PrepareSong(c.file, options).encoding, c.encoding);
  }
}

}  // namespace
}  // namespace lyraskein
