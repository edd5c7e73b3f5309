/*
 * Makes a syllable of one piece of text, and picks the track and event kind whose words are the
 * song's. CountSyllables can run MakeSyllable without an arena, while the words themselves are cut
 * with one. Both ways must agree on which values are empty, so control bytes are dropped before
 * the text is read in either case.
 */
#include "midi/words.h"

#include <algorithm>
#include <string>

namespace lyraskein {

Syllable MakeSyllable(std::string_view piece, TextArena* texts, LineBreak& breakAfter) {
  std::string_view text = piece;
  std::string counted;  // the text without its control bytes, where no arena keeps it
  const auto controls =
      static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), IsControlByte));
  if (controls != 0) {
    const std::size_t length = piece.size() - controls;
    char* copy =
        texts != nullptr ? texts->Allocate(length) : (counted.resize(length), counted.data());
    std::copy_if(piece.begin(), piece.end(), copy, [](char c) { return !IsControlByte(c); });
    text = std::string_view(copy, length);
  }
  // The same rules as for a line of an event list laid out in its own lines.
  const KaraokeSyllable syllable = ReadKaraokeSyllable(text);
  breakAfter = syllable.breakAfter;
  Syllable made{syllable.value, syllable.breakBefore, syllable.marks};
  // Without an arena, a value cut from the copy points into `counted`, which dies on return, so
  // neither branch lets it out.
  if (made.value.empty()) {
    made.value = {};
  } else if (controls != 0 && texts == nullptr) {
    made.value = piece;  // without an arena only emptiness counts: the piece stands in
  }
  return made;
}

WordSource ChooseWords(const std::vector<TrackWords>& words) {
  WordSource source;
  std::int64_t most = 0;
  for (std::uint8_t type : {kMetaLyric, kMetaText}) {
    for (std::size_t track = 0; track < words.size(); ++track) {
      const std::int64_t count = words[track].Of(type).syllables;
      // Strictly more, so the earlier pair keeps a tie: with lyric counts 0 and 40 and text counts
      // 40 and 0, the second track's lyrics win.
      if (count > most) {
        most = count;
        source = WordSource{track, type};
      }
    }
  }
  return source;
}

WordSource ChooseWords(const std::vector<TrackWords>& words, std::size_t track) {
  // Must come before `track - 1` below, which would wrap at 0.
  if (track == 0) return ChooseWords(words);
  const std::string named = "--track " + std::to_string(track) + ": ";
  if (track > words.size()) {
    FatalStop(Fatal::kUsage, named + "the file has " + std::to_string(words.size()) +
                                 (words.size() == 1 ? " track" : " tracks"));
  }
  const TrackWords& chosen = words[track - 1];
  if (chosen.lyric.syllables != 0) return WordSource{track - 1, kMetaLyric};
  if (chosen.text.syllables != 0) return WordSource{track - 1, kMetaText};
  FatalStop(Fatal::kUsage, named + "the track has no words in lyric or text events");
}

}  // namespace lyraskein
