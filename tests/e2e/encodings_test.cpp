// The words' character sets: a song in one set converted into another gives
// the script of the same song written in that set, byte for byte; columns
// count what the screen shows; what a set can't hold is replaced and
// counted; and an ASCII script is 7-bit whatever set its words came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary_runner.h"

namespace {

using e2e::RunBinary;
using e2e::RunResult;
using e2e::TempDir;

struct Converted {
  RunResult run;
  std::string script;
};

Converted Convert(const std::string& fixture, std::vector<std::string> switches = {}) {
  TempDir dir;
  const std::string output = (dir.path() / "out.wrd").string();
  // The words beat by beat, where the test does not ask for the display.
  std::vector<std::string> args = {e2e::Fixture(fixture), output};
  if (std::find(switches.begin(), switches.end(), "--karaoke") == switches.end()) {
    args.push_back("--plain");
  }
  args.insert(args.end(), switches.begin(), switches.end());
  Converted converted;
  converted.run = RunBinary(args);
  converted.script = e2e::ReadFile(output);
  return converted;
}

TEST(Encodings, ASongTurnedIntoAnotherSetIsThatSetsSongByteForByte) {
  struct Case {
    const char* from;
    std::vector<std::string> switches;
    const char* same;  // the same words, already in the target set
  } cases[] = {
      {"encodings/negra_sombra_latin1.kar", {"--to=utf-8"}, "songs/Negra_Sombra.kar"},
      {"encodings/negra_sombra_latin1.kar",
       {"--from=latin1", "--to=UTF-8"},
       "songs/Negra_Sombra.kar"},
      {"encodings/ete_cp1252.mid", {"--to=utf-8"}, "encodings/ete_utf8.mid"},
      {"encodings/sakura_utf8.mid", {"--to=shift_jis"}, "encodings/sakura_sjis.mid"},
      {"encodings/sakura_sjis.mid", {"--to=utf-8"}, "encodings/sakura_utf8.mid"},
      // A set into itself changes nothing.
      {"encodings/sakura_utf8.mid", {"--to=utf-8"}, "encodings/sakura_utf8.mid"},
      {"songs/twinkle.txt", {"/kar", "--to=shift_jis"}, "songs/twinkle.kar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.switches.back());
    const Converted converted = Convert(c.from, c.switches);
    EXPECT_EQ(converted.run.status, 0) << converted.run.err;
    EXPECT_EQ(converted.run.err, "");
    const Converted same = Convert(c.same);
    ASSERT_FALSE(same.script.empty());
    EXPECT_EQ(converted.script, same.script);
  }
}

bool IsUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool IsSevenBit(const std::string& bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

TEST(Encodings, EveryBundledSongTurnsIntoUtf8AndAscii) {
  for (const auto& entry : std::filesystem::directory_iterator(e2e::Fixture("songs"))) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    const Converted plain = Convert("songs/" + name);
    const std::pair<const char*, bool (*)(const std::string&)> targets[] = {
        {"--to=utf-8", IsUtf8}, {"--to=ascii", IsSevenBit}};
    for (const auto& [to, inSet] : targets) {
      SCOPED_TRACE(to);
      const Converted converted = Convert("songs/" + name, {to});
      EXPECT_EQ(converted.run.status, plain.run.status);
      // Nothing to say but what the plain run says (test.mid has no word):
      // every letter of these songs has an ASCII form too.
      EXPECT_EQ(converted.run.err, plain.run.err);
      EXPECT_TRUE(inSet(converted.script));
      // Words in the set already are left as they were.
      if (inSet(plain.script)) {
        EXPECT_EQ(converted.script, plain.script);
      }
    }
  }
}

TEST(Encodings, WhatTheTargetCannotHoldBecomesAQuestionMarkAndIsCounted) {
  // é, à, «, », œ and the accented capitals have no Shift_JIS form; ’ has.
  const Converted converted = Convert("encodings/ete_utf8.mid", {"--to=shift_jis"});
  EXPECT_EQ(converted.run.status, 0);
  EXPECT_EQ(converted.run.err, "lyraskein: " + e2e::Fixture("encodings/ete_utf8.mid") +
                                   ": 8 characters of the words have no shift_jis form and "
                                   "became \"?\"\n");
  EXPECT_NE(converted.script.find("\r\nL\x81\x66?\r\n"), std::string::npos);  // L’é
  EXPECT_NE(converted.script.find("\r\nc?urs \r\n"), std::string::npos);
}

TEST(Encodings, TheGuessCanBeOverridden) {
  // Read as Shift_JIS, "é" (E9) and the blank after it would be one
  // character: the word's last letter is gone and the columns move.
  const Converted guessed = Convert("encodings/negra_sombra_latin1.kar", {"--to=utf-8"});
  const Converted forced =
      Convert("encodings/negra_sombra_latin1.kar", {"--from=shift_jis", "--to=utf-8"});
  EXPECT_EQ(forced.run.status, 0);
  EXPECT_EQ(forced.run.err, "lyraskein: " + e2e::Fixture("encodings/negra_sombra_latin1.kar") +
                                ": the words are not shift_jis as --from says: byte 2 of "
                                "\"\\x0A\\xF3 p\\xE9\" (measure 17) starts no shift_jis "
                                "character; 2 such bytes became \"?\"\n");
  EXPECT_NE(forced.script, guessed.script);
}

// --from=utf-8 on CP1252 words once said they had "no utf-8 form": the
// fault is in the words' set, and the message names its first byte.
TEST(Encodings, WordsNotInTheSetFromNamesAreToldByTheirFirstStrayByte) {
  const std::string song = "encodings/ete_cp1252.mid";
  const std::string told = "lyraskein: " + e2e::Fixture(song) +
                           ": the words are not utf-8 as --from says: byte 2 of \"L\\x92\\xE9\" "
                           "(measure 2) starts no utf-8 character; 11 such bytes ";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--from=utf-8"}, told + "kept as they are\n"},
      {{"--from=utf-8", "--to=utf-8"}, told + "became \"?\"\n"},
      {{"--from=cp1252", "--to=utf-8"}, ""},
  };
  for (const auto& [switches, err] : cases) {
    SCOPED_TRACE(testing::PrintToString(switches));
    const Converted converted = Convert(song, switches);
    EXPECT_EQ(converted.run.status, 0);
    EXPECT_EQ(converted.run.err, err);
  }
}

// The column of each position line, on a line a text was placed on before,
// is that text's column plus its width: here, the count of its characters
// (every song below has only one-column letters), less the blank that
// follows a ";". (A hyphen is only written where the line breaks.)
void ExpectColumnsFollowTheWords(const std::string& script) {
  long line = 0, column = 0, width = -1;
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string text = script.substr(start, end - start);
    long l = 0, c = 0;
    if (std::sscanf(text.c_str(), "@LOCATE(%ld;%ld);", &l, &c) == 2) {
      if (l == line && width >= 0) {
        EXPECT_EQ(c, column + width) << "at @LOCATE(" << l << ";" << c << ")";
      }
      line = l, column = c, width = 0;
    } else if (!text.starts_with("@") && width >= 0) {
      for (const char ch : text) width += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      if (text.ends_with("; ")) --width;
    } else {
      width = -1;  // a new page
    }
  }
}

TEST(Encodings, LettersWithDiacriticsLeaveNoGaps) {
  for (const char* song : {"songs/Schubert_Standchen.txt", "songs/Schubert_Standchen.mid",
                           "songs/schubert_avemaria.txt", "songs/Negra_Sombra.kar"}) {
    SCOPED_TRACE(song);
    const Converted converted = Convert(song);
    ASSERT_EQ(converted.run.status, 0);
    ASSERT_NE(converted.script.find("\xC3"), std::string::npos);  // ä, é and the like
    ExpectColumnsFollowTheWords(converted.script);
  }
}

TEST(Encodings, AnAsciiScriptIsAllSevenBitAndTheSameFromEverySet) {
  struct Case {
    const char* song;
    std::vector<std::string> switches;
    const char* same;   // the same words in another set
    const char* shown;  // a line of the script
  } cases[] = {
      {"encodings/negra_sombra_latin1.kar",
       {"--to=ascii"},
       "songs/Negra_Sombra.kar",
       "\r\no pe\r\n"},  // ó pé
      {"encodings/negra_sombra_latin1.kar",
       {"--karaoke", "--to=ascii"},
       "songs/Negra_Sombra.kar",
       "\r\no;\r\n pe;\r\n"},
      {"encodings/ete_cp1252.mid", {"--to=ASCII"}, "encodings/ete_utf8.mid", "\r\nL'e\r\n"},  // L’é
      {"encodings/ete_cp1252.mid",
       {"--to=ascii"},
       "encodings/ete_utf8.mid",
       "\r\nte \" a\r\n"},  // « a
      {"encodings/ete_cp1252.mid",
       {"--to=ascii"},
       "encodings/ete_utf8.mid",
       "\r\ncoeurs \r\n"},  // cœurs: one column more, the next word one further on
      {"songs/Schubert_Standchen.mid",
       {"--to=ascii"},
       "songs/Schubert_Standchen.txt",
       "\r\nFlusternd \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.song) + " " + c.shown);
    const Converted converted = Convert(c.song, c.switches);
    EXPECT_EQ(converted.run.status, 0) << converted.run.err;
    // Every letter of these songs has a form: nothing to count.
    EXPECT_EQ(converted.run.err, "");
    EXPECT_TRUE(IsSevenBit(converted.script));
    EXPECT_NE(converted.script.find(c.shown), std::string::npos);
    if (c.switches.front() != "--karaoke") ExpectColumnsFollowTheWords(converted.script);
    std::vector<std::string> sameSwitches = c.switches;
    if (std::string_view(c.same).ends_with(".txt")) sameSwitches.push_back("/kar");
    EXPECT_EQ(Convert(c.same, sameSwitches).script, converted.script);
  }
}

TEST(Encodings, WordsWithoutAnAsciiFormAreQuestionMarksAndCounted) {
  // Kana and kanji, from Shift_JIS and from UTF-8: a "?" and a column each.
  std::vector<std::string> scripts;
  for (const char* song : {"encodings/sakura_sjis.mid", "encodings/sakura_utf8.mid"}) {
    SCOPED_TRACE(song);
    const Converted converted = Convert(song, {"--to=ascii"});
    EXPECT_EQ(converted.run.status, 0);
    EXPECT_EQ(converted.run.err, "lyraskein: " + e2e::Fixture(song) +
                                     ": 41 characters of the words have no ascii form and "
                                     "became \"?\"\n");
    EXPECT_TRUE(IsSevenBit(converted.script));
    // ら and its blank: two columns where the kana took three.
    EXPECT_NE(converted.script.find("@LOCATE(1;3);\r\n? \r\n@LOCATE(1;5);"), std::string::npos);
    ExpectColumnsFollowTheWords(converted.script);
    scripts.push_back(converted.script);
  }
  EXPECT_EQ(scripts[0], scripts[1]);
}

}  // namespace
