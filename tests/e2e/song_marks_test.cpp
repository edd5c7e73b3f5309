// A song's own marks read as words in every output: a karaoke file typed
// in a notation program's way, its syllables joined by hyphens ("show-"
// then "ing"; "Look -" a whole word), a lone "-" holding a note, and a
// line mark at a syllable's end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "midi_bytes.h"

namespace {

// Twin-kle twin-kle lit-tle star/ How I won-der - Look - at - this - face,
// a quarter note each.
std::string HyphenatedSong() {
  std::string words;
  for (const char* syllable : {"Twin-", "kle ", "twin-", "kle ", "lit-", "tle ", "star/", "How ",
                               "I ", "won-", "der ", "-", "Look -", "at -", "this -", "face"}) {
    words += midi_bytes::Lyric(words.empty() ? 0 : 480, syllable);
  }
  return midi_bytes::Song({words});
}

const std::vector<std::string> kLines = {"Twinkle twinkle little star",
                                         "How I wonder Look at this face"};

// The rows of the screen a script leaves, as far as the words go: each text
// line written at its @LOCATE; one ending in ";" leaves the cursor after it.
std::vector<std::string> ScreenRows(const std::string& script) {
  std::map<int, std::string> rows;
  int row = 1;
  std::size_t column = 1;
  std::size_t start = 0;
  for (std::size_t end; (end = script.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = script.substr(start, end - start);
    if (line.starts_with("@LOCATE(")) {
      row = std::stoi(line.substr(8));
      column = std::stoul(line.substr(line.find(';') + 1));
      continue;
    }
    if (line.starts_with("@")) continue;
    const bool stays = line.ends_with(";");
    if (stays) line.pop_back();
    std::string& text = rows[row];
    if (text.size() < column - 1 + line.size()) text.resize(column - 1 + line.size(), ' ');
    text.replace(column - 1, line.size(), line);
    column += line.size();
    if (!stays) {
      ++row;
      column = 1;
    }
  }
  std::vector<std::string> shown;
  for (auto& [number, text] : rows) {
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) shown.push_back(text);
  }
  return shown;
}

// `text` without what stands between `open` and `close` (times, tags).
std::string WithoutTags(const std::string& text, char open, char close) {
  std::string kept;
  bool inside = false;
  for (const char c : text) {
    if (c == open) inside = true;
    if (!inside) kept += c;
    if (c == close) inside = false;
  }
  return kept;
}

// The lines of an LRC or ASS file's words.
std::vector<std::string> TimedLines(const std::string& file, bool ass) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ass) {
      if (!line.starts_with("Dialogue:")) continue;
      std::size_t text = 0;
      for (int comma = 0; comma < 9; ++comma) text = line.find(',', text) + 1;
      line = WithoutTags(line.substr(text), '{', '}');
    } else {
      if (!line.starts_with("[0")) continue;
      line = WithoutTags(WithoutTags(line, '[', ']'), '<', '>');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(SongMarks, ASongTypedWithJoiningHyphensReadsAsWordsInEveryOutput) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.kar", HyphenatedSong());
  const struct {
    std::string output;
    std::vector<std::string> switches;
  } cases[] = {{"karaoke.wrd", {}}, {"plain.wrd", {"--plain"}}, {"song.lrc", {}}, {"song.ass", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args = {dir / "song.kar", dir / c.output};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const e2e::RunResult run = e2e::RunBinary(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = e2e::ReadFile(dir / c.output);
    const bool timed = !c.output.ends_with(".wrd");
    EXPECT_EQ(timed ? TimedLines(written, c.output.ends_with(".ass")) : ScreenRows(written),
              kLines);
  }
}

TEST(SongMarks, InfoCountsTheMarksTheWordsLost) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "song.kar", HyphenatedSong());
  const e2e::RunResult run = e2e::RunBinary({"--info", dir / "song.kar"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\nmarks:  1 line mark at a syllable's end, 8 joining hyphens\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
