#include "lyrics/timed_lines.h"

#include <algorithm>
#include <utility>

namespace lyraskein {

namespace {

// Lines are all a timed file takes of the layout; its blocks (screenfuls)
// are the WRD display's own.
constexpr std::int32_t kAnyBlockLines = 6;

// The layout's source: the kept syllables in song order, each on its tick.
KaraokeLayout::Source SyllablesByTick(const MeasureTable& table) {
  return [&table, next = std::size_t{0}]() mutable -> std::optional<PlacedSyllable> {
    while (next < table.syllables.size()) {
      const TimedSyllable& syllable = table.syllables[next++];
      if (syllable.tick >= 0) return PlacedSyllable{syllable.Text(), syllable.tick, 1};
    }
    return std::nullopt;
  };
}

}  // namespace

std::string_view TrimBlanks(std::string_view text, bool front, bool back) {
  while (front && !text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (back && !text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

TimedLines::TimedLines(const MeasureTable& table, Encoding encoding, bool noHyphen,
                       LineTiming timing)
    : timing_(std::move(timing)),
      layout_(SyllablesByTick(table), encoding, noHyphen, kAnyBlockLines) {}

std::optional<TimedLines::TickLine> TimedLines::NextTickLine() {
  while (nextPending_ == pending_.size()) {
    const std::optional<KaraokeBlock> block = layout_.NextBlock();
    if (!block) return std::nullopt;
    pending_.clear();
    nextPending_ = 0;
    for (const KaraokeUnit& unit : block->units) {
      if (pending_.empty() || unit.line != pending_.back().units.back().line)
        pending_.emplace_back();
      pending_.back().units.push_back(unit);
    }
  }
  return std::move(pending_[nextPending_++]);
}

std::optional<TimedLine> TimedLines::Next() {
  if (!started_) {
    started_ = true;
    ahead_ = NextTickLine();
  }
  if (!ahead_) return std::nullopt;
  const TickLine line = std::move(*ahead_);
  ahead_ = NextTickLine();
  // Blanks that open or end the line are nothing to show: a syllable of
  // blanks alone there goes (its time with it), unless it is all the line has.
  std::size_t first = 0;
  std::size_t last = line.units.size();
  const auto blank = [&](std::size_t i) {
    return TrimBlanks(line.units[i].text, true, true).empty() && !line.units[i].hyphen;
  };
  while (last - first > 1 && blank(first)) ++first;
  while (last - first > 1 && blank(last - 1)) --last;
  TimedLine timed;
  for (std::size_t i = first; i < last; ++i) {
    const KaraokeUnit& unit = line.units[i];
    timed.words.push_back(TimedWord{TrimBlanks(unit.text, i == first, i + 1 == last),
                                    timing_.at(static_cast<std::uint64_t>(unit.step)), unit.hyphen,
                                    static_cast<std::uint64_t>(unit.step)});
  }
  const auto lastTick = static_cast<std::uint64_t>(line.units.back().step);
  const std::uint64_t held = lastTick + timing_.hold;
  const std::uint64_t endTick =
      ahead_ ? std::min(held, static_cast<std::uint64_t>(ahead_->units.front().step))
             : std::max(lastTick, std::min(held, timing_.lastTick));
  timed.end = std::max(timing_.at(endTick), timed.words.back().start);
  return timed;
}

}  // namespace lyraskein
