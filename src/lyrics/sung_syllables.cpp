/*
 * Turns phrases of syllables into placed notes in two passes. Joined first merges the syllables
 * that get no note of their own, leaving non-empty phrases whose ticks strictly rise through the
 * whole song. PlaceSyllables then walks these in order, asks NoteAt for the melody note under
 * each, and carries a sung syllable on over the notes after it. The strict rise is what leaves
 * each syllable at least one tick before the next.
 */
#include "lyrics/sung_syllables.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace lyraskein {

namespace {

bool BlankOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The syllables with a note each: blanks alone and syllables on one tick
// joined to the one before.
struct Syllable {
  std::string text;
  std::uint64_t tick = 0;
};

// `any` and `lastTick` run on across phrases, so a phrase's first syllable is also compared with
// the last one kept. Of ticks 0, 480, 480, 960 the third joins the second, and three syllables
// remain.
std::vector<std::vector<Syllable>> Joined(const SungPhrases& phrases) {
  std::vector<std::vector<Syllable>> joined;
  bool any = false;
  std::uint64_t lastTick = 0;
  for (const std::vector<SungSyllable>& phrase : phrases) {
    std::vector<Syllable> syllables;
    for (const SungSyllable& shown : phrase) {
      SungSyllable syllable = shown;
      std::string withHyphen;
      if (shown.hyphen) {
        // `syllable.text` views this string, which must live until the text is copied below. A
        // blank with a hyphen is no longer blank and can take a note.
        withHyphen = std::string(shown.text) + "-";
        syllable.text = withHyphen;
      }
      const bool joins = BlankOnly(syllable.text) || (any && syllable.tick <= lastTick);
      if (joins) {
        // A blank that opens a phrase meets neither condition and is dropped.
        if (!syllables.empty()) {
          syllables.back().text += syllable.text;
        } else if (!joined.empty() && !BlankOnly(syllable.text)) {
          // A line that starts on the tick the line before ends on joins
          // it, its words kept apart.
          std::string& before = joined.back().back().text;
          // Neither string is empty here: blank or empty text was ruled out just above, and a kept
          // syllable began with text that was not blank.
          if (before.back() != ' ' && syllable.text.front() != ' ') before += ' ';
          before += syllable.text;
        }
        continue;
      }
      syllables.push_back(Syllable{std::string(syllable.text), syllable.tick});
      any = true;
      lastTick = syllable.tick;
    }
    if (!syllables.empty()) joined.push_back(std::move(syllables));
  }
  return joined;
}

// The melody note a syllable at `tick` is sung on: the one starting within
// `tolerance` of it, else the one sounding there.
std::optional<std::size_t> NoteAt(const std::vector<SungNote>& melody, std::uint64_t tick,
                                  std::uint64_t tolerance) {
  // Stops at 0, since the unsigned subtraction would wrap for a syllable near the song's start.
  const std::uint64_t from = tick > tolerance ? tick - tolerance : 0;
  const auto near = std::lower_bound(
      melody.begin(), melody.end(), from,
      [](const SungNote& note, std::uint64_t start) { return note.start < start; });
  // Grace notes over before the syllable starts are passed over.
  for (auto note = near; note != melody.end() && note->start <= tick + tolerance; ++note) {
    // With a tolerance of 60 and a syllable at 480, a note from 430 to 470 is skipped and one from
    // 490 to 900 is taken.
    if (note->end > tick) return static_cast<std::size_t>(note - melody.begin());
  }
  // In a single voice only the nearest earlier note can still sound, such as one held from 0 to
  // 960 under a syllable at 480.
  if (near != melody.begin()) {
    const auto before = near - 1;
    if (before->start <= tick && before->end > tick) {
      return static_cast<std::size_t>(before - melody.begin());
    }
  }
  return std::nullopt;
}

}  // namespace

Placement PlaceSyllables(const SungPhrases& phrases, const std::vector<SungNote>& melody,
                         const PlacementRules& rules) {
  const std::vector<std::vector<Syllable>> joined = Joined(phrases);
  Placement placement;
  std::int32_t lastKey = kMiddleC;
  for (std::size_t p = 0; p < joined.size(); ++p) {
    std::vector<PlacedNote>& notes = placement.phrases.emplace_back();
    for (std::size_t s = 0; s < joined[p].size(); ++s) {
      const Syllable& syllable = joined[p][s];
      // The song's last syllable has no successor: the maximum lets its note's end, or the hold,
      // decide.
      const std::uint64_t next = s + 1 < joined[p].size() ? joined[p][s + 1].tick
                                 : p + 1 < joined.size()
                                     ? joined[p + 1].front().tick
                                     : std::numeric_limits<std::uint64_t>::max();
      ++placement.syllables;
      const std::optional<std::size_t> on = NoteAt(melody, syllable.tick, rules.tolerance);
      if (!on) {
        ++placement.freestyle;
        const std::uint64_t end = std::min(next, syllable.tick + rules.freestyleHold);
        // The extra tick keeps the note from being empty where the hold is 0.
        notes.push_back(PlacedNote{PlacedNote::Kind::kFreestyle, syllable.tick,
                                   std::max(end, syllable.tick + 1), lastKey, syllable.text});
        continue;
      }
      const SungNote& note = melody[*on];
      lastKey = note.key;
      notes.push_back(PlacedNote{PlacedNote::Kind::kSung, syllable.tick, std::min(note.end, next),
                                 note.key, syllable.text});
      // A melisma: the notes that follow without a rest, before the next syllable.
      for (std::size_t m = *on + 1; m < melody.size(); ++m) {
        const SungNote& further = melody[m];
        if (further.start > melody[m - 1].end + rules.tolerance) break;
        // A note this near the next syllable is left to it: with a tolerance of 60 and `next` at
        // 960, one starting at 900 ends the run, one at 890 continues it.
        if (further.start <= syllable.tick || further.start + rules.tolerance >= next) break;
        notes.back().end = std::min(notes.back().end, further.start);
        lastKey = further.key;
        notes.push_back(PlacedNote{PlacedNote::Kind::kSung, further.start,
                                   std::min(further.end, next), further.key, "~"});
      }
    }
  }
  return placement;
}

}  // namespace lyraskein
