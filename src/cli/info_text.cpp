#include "cli/info_text.h"

#include <optional>
#include <string_view>

#include "base/encodings.h"

namespace lyraskein {

namespace {

// What the karaoke display shows beside the words: the readings above their
// kanji and the count-ins, measure:beat of the syllable each leads into.
void AppendKaraokeExtras(const KaraokeExtras& extras, std::string& text) {
  text.append("readings: " +
              (extras.readings == 0 ? std::string("none")
                                    : std::to_string(extras.readings) +
                                          " (above their kanji in the karaoke display; --no-ruby "
                                          "hides them)") +
              "\n");
  text.append("count-ins:");
  if (extras.countIns.empty()) text.append(" none");
  for (std::size_t i = 0; i < extras.countIns.size(); ++i) {
    const CountInPlace& place = extras.countIns[i];
    text.append(i == 0 ? " " : ", ")
        .append(std::to_string(place.marks) + " marks before " + std::to_string(place.measure) +
                ":" + std::to_string(place.beat));
  }
  text.append("\n");
}

// The set a text of the song that is none of its words is taken to be in:
// `known` where a line tells one, else the one the text looks to be in.
Encoding SetOf(std::string_view text, std::optional<Encoding> known) {
  if (known) return *known;
  EncodingGuess guess(true);
  guess.Add(text);
  return guess.Result();
}

// The song's own marks that its syllables lost, which is why the words
// shown differ from the file's bytes.
void AppendMarks(const MarkCounts& marks, std::string& text) {
  const auto counted = [](std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
  };
  std::string told;
  if (marks.linesAtEnd != 0) {
    told = counted(marks.linesAtEnd, " line mark", " line marks") + " at a syllable's end";
  }
  if (marks.joiningHyphens != 0) {
    told += (told.empty() ? "" : ", ") +
            counted(marks.joiningHyphens, " joining hyphen", " joining hyphens");
  }
  text.append("marks:  " + (told.empty() ? std::string("none") : told) + "\n");
}

// The melody an UltraStar song is sung to: the line, how many syllables
// meet its notes, the octaves it is moved by.
void AppendMelody(const SongSummary& song, std::string& text) {
  if (!song.melody) {
    if (!song.noMelody.empty()) text.append("melody: none: " + song.noMelody + "\n");
    return;
  }
  const MelodyFacts& melody = *song.melody;
  if (melody.line.track == 0) {
    text.append("melody: none: no line starts a note at a syllable; every syllable is free\n");
    return;
  }
  text.append("melody: track " + std::to_string(melody.line.track) + ", channel " +
              std::to_string(melody.line.channel) + " (UltraStar; --melody N[:C] takes another), " +
              std::to_string(melody.syllables - melody.freestyle) + " of " +
              std::to_string(melody.syllables) + " syllables on its notes, ");
  const int octaves = melody.octaves < 0 ? -melody.octaves : melody.octaves;
  if (melody.octaves == 0) {
    text.append("not moved\n");
  } else {
    text.append("moved " + std::to_string(octaves) + (octaves == 1 ? " octave " : " octaves ") +
                (melody.octaves > 0 ? "up" : "down") + " into C3 to B4\n");
  }
}

}  // namespace

std::string InfoText(const std::string& path, const SongSummary& song, TerminalText& shown) {
  std::string text = path;
  if (!song.midi) {
    const EventListSummary& list = song.events;
    return text.append(": an event list\n")
        .append("lyric events:    " + std::to_string(list.lyrics) + "\n")
        .append("text events:     " + std::to_string(list.texts) + "\n")
        .append("time signatures: " + std::to_string(list.signatures) + "\n")
        .append("words from:      " + std::string(list.lyricMode ? "lyric" : "text") + " events\n")
        .append("length:          " + std::to_string(list.measures) + " measures\n");
  }
  const MidiSummary& midi = song.midiFile;
  text.append(": a MIDI file, format " + std::to_string(midi.format) + ", " +
              std::to_string(midi.ticksPerQuarter) + " ticks per quarter note, " +
              std::to_string(midi.tracks.size()) +
              (midi.tracks.size() == 1 ? " track" : " tracks"));
  if (static_cast<std::size_t>(midi.trackCount) != midi.tracks.size()) {
    text.append(" (its header counts " + std::to_string(midi.trackCount) + ")");
  }
  text.append("\n");
  const MidiWordsSummary& words = song.words;
  const std::optional<Encoding> wordsSet =
      words.found ? std::optional<Encoding>(words.encoding) : std::nullopt;
  if (!words.title.empty()) {
    text.append("title:  ")
        .append(shown.Shown(words.title, SetOf(words.title, wordsSet)))
        .append("\n");
  }
  text.append("length: " + std::to_string(midi.measures) +
              (midi.measures == 1 ? " measure\n" : " measures\n"));
  text.append("meters:");
  if (midi.meters.empty()) text.append(" 4/4 (none given)");
  for (std::size_t i = 0; i < midi.meters.size(); ++i) {
    const MidiMeter& meter = midi.meters[i];
    text.append(i == 0 ? " " : ", ")
        .append(std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator) +
                " from measure " + std::to_string(meter.measure));
  }
  text.append("\n");
  if (!words.unconvertible.empty()) {
    text.append("words:  not converted: " + words.unconvertible + "\n");
  } else if (!words.found) {
    text.append("words:  none; no track holds a lyric or text event with a word\n");
  } else if (words.origin.track == 0) {
    text.append("words:  the XF karaoke chunk (--track N takes a track's instead)\n");
  } else {
    text.append("words:  track " + std::to_string(words.origin.track) + ", " +
                (words.origin.lyric ? "lyric" : "text") + " events (--track N takes another)\n");
  }
  if (words.found) {
    text.append("set:    ").append(NameOf(words.encoding));
    text.append(words.encodingNamed ? ", as the XF karaoke chunk's $Lyrc cue names it\n"
                                    : ", as the words look (--from names another)\n");
    AppendMarks(words.marks, text);
  }
  if (song.karaoke) AppendKaraokeExtras(*song.karaoke, text);
  AppendMelody(song, text);
  text.append("\n  track  lyric   text  set        name\n");
  for (std::size_t i = 0; i < midi.tracks.size(); ++i) {
    const MidiTrackSummary& track = midi.tracks[i];
    const auto column = [](std::string value, std::size_t width) {
      return std::string(value.size() < width ? width - value.size() : 0, ' ') + value;
    };
    const std::string set = track.lyricSyllables + track.textSyllables == 0
                                ? std::string()
                                : std::string(NameOf(track.encoding));
    std::string row = std::string(words.found && i + 1 == words.origin.track ? "* " : "  ") +
                      column(std::to_string(i + 1), 5) +
                      column(std::to_string(track.lyricSyllables), 7) +
                      column(std::to_string(track.textSyllables), 7) + "  " + set +
                      std::string(set.size() < 10 ? 11 - set.size() : 1, ' ');
    const bool ownSet = !set.empty() && track.encoding != Encoding::kAscii;
    row.append(shown.Shown(track.name, SetOf(track.name, ownSet ? track.encoding : wordsSet)));
    row.erase(row.find_last_not_of(' ') + 1);
    text.append(row).append("\n");
  }
  return text;
}

}  // namespace lyraskein
