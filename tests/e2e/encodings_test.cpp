// The words' character sets: a song in one set converted into another gives
// the script of the same song written in that set, byte for byte; columns
// count what the screen shows; and what a set can't hold is replaced and
// counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <string>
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
      {"encodings/negra_sombra_latin1.kar", {"--from=latin1", "--to=UTF-8"},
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

TEST(Encodings, EveryBundledSongTurnsIntoUtf8) {
  for (const auto& entry : std::filesystem::directory_iterator(e2e::Fixture("songs"))) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    const Converted plain = Convert("songs/" + name);
    const Converted converted = Convert("songs/" + name, {"--to=utf-8"});
    EXPECT_EQ(converted.run.status, plain.run.status);
    // Nothing to say but what the plain run says (test.mid has no word).
    EXPECT_EQ(converted.run.err, plain.run.err);
    EXPECT_TRUE(IsUtf8(converted.script));
    // Words in UTF-8 or ASCII already are left as they were.
    if (IsUtf8(plain.script)) {
      EXPECT_EQ(converted.script, plain.script);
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
  EXPECT_NE(forced.run.err.find("have no utf-8 form"), std::string::npos) << forced.run.err;
  EXPECT_NE(forced.script, guessed.script);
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

}  // namespace
