#include "writer/karaoke_layout.h"

#include <algorithm>
#include <utility>

#include "base/encodings.h"
#include "table/measure_table.h"
#include "writer/script_lines.h"

namespace lyraskein {

std::size_t CutAtColumns(Encoding encoding, std::string_view text, std::int64_t columns) {
  std::size_t cut = 0;
  std::size_t anyCut = 0;
  std::int64_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t next = CharacterEnd(encoding, text, i);
    width += DisplayWidth(encoding, text.substr(i, next - i));
    if (width > columns) break;
    i = next;
    anyCut = i;
    if (i == text.size() || (text[i] != '@' && text[i] != '^')) cut = i;
  }
  if (cut != 0) return cut;
  return anyCut != 0 ? anyCut : CharacterEnd(encoding, text, 0);
}

void KaraokeLayout::EndLine(bool hyphen) {
  if (line_.units.empty()) return;
  line_.units.back().hyphen = hyphen;
  lines_.push_back(std::move(line_));
  line_ = Line{};
  used_ = 0;
}

void KaraokeLayout::Place(const PlacedSyllable& syllable) {
  std::string_view text = syllable.text;
  if (!text.empty() && (text[0] == kLineMark || text[0] == kVerseMark)) {
    const LineBreak mark = text[0] == kVerseMark ? LineBreak::kVerse : LineBreak::kLine;
    pendingBreak_ = std::max(pendingBreak_, mark);
    text.remove_prefix(1);
  }
  if (text.empty()) return;  // a mark alone waits for the syllable it starts
  // A count-in stands above the block its syllable starts.
  if (syllable.countIn > 0) pendingBreak_ = LineBreak::kVerse;
  if (pendingBreak_ != LineBreak::kNone) {
    EndLine(false);
    line_.breakBefore = std::max(line_.breakBefore, pendingBreak_);
    pendingBreak_ = LineBreak::kNone;
  }
  if (syllable.countIn > 0) {
    line_.countIn = syllable.countIn;
    line_.beatSteps = syllable.beatSteps;
  }
  // The words between readings as they come, each kanji with its reading.
  while (!text.empty()) {
    const std::size_t base = text.find(kReadingBase);
    PlaceText(text.substr(0, base), syllable);
    if (base == std::string_view::npos) return;
    text.remove_prefix(base + 1);
    const std::size_t reading = text.find(kReadingText);
    const std::size_t end = text.find(kReadingEnd);
    if (reading == std::string_view::npos || end == std::string_view::npos || end < reading) {
      PlaceText(text.substr(0, std::min(reading, end)), syllable);  // no reading after all
      return;
    }
    PlaceUnderReading(text.substr(0, reading), text.substr(reading + 1, end - reading - 1),
                      syllable);
    text.remove_prefix(end + 1);
  }
}

void KaraokeLayout::StartUnit(const PlacedSyllable& syllable) {
  if (line_.units.empty()) line_.twoBeats = syllable.twoBeats;
}

void KaraokeLayout::PlaceText(std::string_view text, const PlacedSyllable& syllable) {
  if (text.empty()) return;
  std::int64_t width = WrittenWidth(encoding_, text);
  while (used_ + width > kLastWordColumn) {
    if (used_ > 0) {
      // A hyphen takes a column of its own, which the line must still have.
      const KaraokeUnit& last = line_.units.back();
      EndLine(!noHyphen_ && used_ < kLastWordColumn && EndsWithLetter(encoding_, last.text) &&
              StartsWithLetter(encoding_, text));
      continue;
    }
    // Too wide for any line: in pieces, each on a line of its own, all sung
    // at once (one column kept for the blank of a piece ending in ";").
    const std::size_t cut = CutAtColumns(encoding_, text, kLastWordColumn - 1);
    StartUnit(syllable);
    line_.units.push_back(KaraokeUnit{text.substr(0, cut), syllable.step, 0, 1});
    used_ = kLastWordColumn;
    text.remove_prefix(cut);
    width = WrittenWidth(encoding_, text);
    if (text.empty()) return;
  }
  StartUnit(syllable);
  line_.units.push_back(KaraokeUnit{text, syllable.step, 0, used_ + 1});
  used_ += width;
}

std::int64_t ReadingOffset(std::int64_t kanjiWidth, std::int64_t readingWidth) {
  const std::int64_t difference = kanjiWidth - readingWidth;
  return difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
}

void KaraokeLayout::PlaceUnderReading(std::string_view kanji, std::string_view reading,
                                      const PlacedSyllable& syllable) {
  if (kanji.empty()) return;
  const std::int64_t kanjiWidth = WrittenWidth(encoding_, kanji);
  const std::int64_t readingWidth = DisplayWidth(encoding_, reading);
  if (reading.empty() || readingWidth == 0) {
    PlaceText(kanji, syllable);
    return;
  }
  for (;;) {
    std::int64_t column = used_ + 1;
    std::int64_t readingColumn = column + ReadingOffset(kanjiWidth, readingWidth);
    // Never touching the reading before it; never left of column 1.
    const std::int64_t lowest = line_.readingEnd == 0 ? 1 : line_.readingEnd + 2;
    const std::int64_t shift = std::max<std::int64_t>(0, lowest - readingColumn);
    column += shift;
    readingColumn += shift;
    const std::int64_t end = std::max(column + kanjiWidth, readingColumn + readingWidth) - 1;
    if (end > kLastWordColumn) {
      if (used_ > 0 || !line_.units.empty()) {
        EndLine(false);
        continue;
      }
      PlaceText(kanji, syllable);  // no line holds it with its reading
      return;
    }
    StartUnit(syllable);
    line_.units.push_back(
        KaraokeUnit{kanji, syllable.step, 0, column, false, reading, readingColumn, shift > 0});
    used_ = column + kanjiWidth - 1;
    line_.readingEnd = readingColumn + readingWidth - 1;
    return;
  }
}

std::optional<KaraokeLayout::Line> KaraokeLayout::NextLine() {
  while (lines_.empty() && !sourceDone_) {
    if (const std::optional<PlacedSyllable> syllable = source_()) {
      Place(*syllable);
    } else {
      sourceDone_ = true;
      EndLine(false);
    }
  }
  if (lines_.empty()) return std::nullopt;
  Line line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

std::optional<KaraokeBlock> KaraokeLayout::NextRawBlock() {
  std::vector<Line> lines;
  std::int32_t rows = 0;
  for (;;) {
    std::optional<Line> line = NextLine();
    if (!line) break;
    const bool full = rows + line->Rows() > blockLines_;
    if (!lines.empty() && (full || line->breakBefore == LineBreak::kVerse)) {
      // The next block must start on a later step than this one ends: its
      // start clears this one, whose last syllable would never show lit.
      // Lines sung on that step go with it.
      while (lines.size() > 1 && line->units.front().step <= lines.back().units.back().step) {
        lines_.push_front(std::move(*line));
        line = std::move(lines.back());
        lines.pop_back();
      }
      lines_.push_front(std::move(*line));
      break;
    }
    rows += line->Rows();
    lines.push_back(std::move(*line));
  }
  if (lines.empty()) return std::nullopt;
  KaraokeBlock block;
  block.twoBeats = lines.front().twoBeats;
  block.countIn = lines.front().countIn;
  block.beatSteps = lines.front().beatSteps;
  for (Line& line : lines) {
    block.rows += line.Rows();
    for (KaraokeUnit& unit : line.units) {
      unit.line = block.rows - 1;
      block.units.push_back(unit);
    }
  }
  return block;
}

std::optional<KaraokeBlock> KaraokeLayout::NextBlock() {
  std::optional<KaraokeBlock> block = heldBlock_ ? std::move(heldBlock_) : NextRawBlock();
  heldBlock_.reset();
  if (!block) return std::nullopt;
  for (;;) {
    std::optional<KaraokeBlock> next = NextRawBlock();
    if (!next) break;
    // Sung too briefly for the block after it to show two beats ahead, or
    // ending on the very step the next one starts (its last syllable would
    // be cleared as it lights).
    const bool brief = next->FirstStep() - block->FirstStep() < block->twoBeats ||
                       next->FirstStep() <= block->LastStep();
    if (!brief || block->rows + next->rows > blockLines_ || next->countIn > 0) {
      heldBlock_ = std::move(next);
      break;
    }
    for (KaraokeUnit& unit : next->units) {
      unit.line += block->rows;
      block->units.push_back(unit);
    }
    block->rows += next->rows;
  }
  return block;
}

}  // namespace lyraskein
