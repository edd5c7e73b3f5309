#include "lyrics/melody.h"

#include <algorithm>

namespace lyraskein {

namespace {

// The lowest and highest key of the range the middle of a melody is moved
// into: C3 and B4.
constexpr std::int32_t kLowestMiddle = kMiddleC - 12;
constexpr std::int32_t kHighestMiddle = kMiddleC + 11;

bool EarlierStart(const SungNote& a, const SungNote& b) { return a.start < b.start; }

}  // namespace

std::uint64_t MatchTolerance(std::uint16_t ticksPerQuarter) {
  return std::max<std::uint64_t>(1, ticksPerQuarter / 8);
}

std::size_t SyllablesOnNoteStarts(const std::vector<SungNote>& notes,
                                  const std::vector<std::uint64_t>& syllables,
                                  std::uint64_t tolerance) {
  std::size_t matched = 0;
  for (const std::uint64_t tick : syllables) {
    const std::uint64_t from = tick > tolerance ? tick - tolerance : 0;
    const auto near =
        std::lower_bound(notes.begin(), notes.end(), SungNote{from, from, 0}, EarlierStart);
    if (near != notes.end() && near->start <= tick + tolerance) ++matched;
  }
  return matched;
}

std::optional<std::size_t> ChooseMelody(const std::vector<NoteLine>& lines,
                                        const std::vector<std::uint64_t>& syllables,
                                        std::uint64_t tolerance) {
  // How a line ranks: the syllables it starts notes at, then the fewer
  // starts (chords counted once), then the higher keys: a tune lies above
  // the bass that keeps its time.
  struct Rank {
    std::size_t matched = 0;
    std::size_t starts = 0;
    std::int64_t keys = 0;  // summed, against the starts: the mean key
    bool Beats(const Rank& other) const {
      if (matched != other.matched) return matched > other.matched;
      if (starts != other.starts) return starts < other.starts;
      return keys > other.keys;
    }
  };
  std::optional<std::size_t> best;
  Rank bestRank;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<SungNote> voice = SingleVoice(lines[i].notes);
    Rank rank{SyllablesOnNoteStarts(voice, syllables, tolerance), voice.size(), 0};
    if (rank.matched == 0) continue;
    for (const SungNote& note : voice) rank.keys += note.key;
    if (!best || rank.Beats(bestRank)) {
      best = i;
      bestRank = rank;
    }
  }
  return best;
}

std::vector<SungNote> SingleVoice(std::vector<SungNote> notes) {
  // By start, the highest first among those that start together.
  std::stable_sort(notes.begin(), notes.end(), [](const SungNote& a, const SungNote& b) {
    return a.start != b.start ? a.start < b.start : a.key > b.key;
  });
  std::vector<SungNote> voice;
  for (const SungNote& note : notes) {
    if (!voice.empty() && voice.back().start == note.start) continue;
    if (!voice.empty()) voice.back().end = std::min(voice.back().end, note.start);
    voice.push_back(note);
  }
  return voice;
}

int OctaveShift(std::vector<std::int32_t> keys) {
  if (keys.empty()) return 0;
  const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2);
  std::nth_element(keys.begin(), middle, keys.end());
  const std::int32_t median = *middle;
  if (median < kLowestMiddle) return (kLowestMiddle - median + 11) / 12;
  if (median > kHighestMiddle) return -((median - kHighestMiddle + 11) / 12);
  return 0;
}

}  // namespace lyraskein
