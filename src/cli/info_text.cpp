/*
 * Writes what --info tells of a song by turning an already filled SongSummary into lines of text;
 * no file is read here. InfoText picks one of three reports: a UST sequence, an event list, or a
 * MIDI file, with a VOCALOID sequence as a kind of the last. The helpers each append whole lines
 * to the same string, so the order of the calls is the order of the lines. The song's own names
 * and title go through the one TerminalText passed along, together with the set they are decoded
 * from. Fixed wording is appended directly.
 */
#include "cli/info_text.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/encodings.h"

namespace lyraskein {

namespace {

// What the karaoke display shows beside the words: the readings above their
// kanji and the count-ins, measure:beat of the syllable each leads into.
void AppendKaraokeExtras(const KaraokeExtras& extras, std::string& text) {
  // The inner choice is in parentheses because + binds tighter than ?:, and both of its sides must
  // be std::string to have one type.
  text.append("readings: " +
              (extras.readings == 0 ? std::string("none")
                                    : std::to_string(extras.readings) +
                                          " (above their kanji in the karaoke display; --no-ruby "
                                          "hides them)") +
              "\n");
  // With two places the line reads like "count-ins: 4 marks before 5:1, 3 marks before 21:3"; with
  // none it is "count-ins: none".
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

// Only a count of 1 takes the singular, so zero reads "0 notes".
std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A centisecond count as seconds: "2.05 s".
std::string Seconds(std::uint64_t centiseconds) {
  // The remainder loses its leading zero as a number and gets it back here: 205 gives 2 and "5",
  // shown as "2.05 s", while 250 gives "50" and needs no zero.
  const std::string hundredths = std::to_string(centiseconds % 100);
  return std::to_string(centiseconds / 100) + "." + (hundredths.size() == 1 ? "0" : "") +
         hundredths + " s";
}

// What a VOCALOID or UTAU sequence says beside its words: its voices, the
// notes of the one taken, and where each output's time starts.
void AppendSequence(const VocalSequence& sequence, std::uint64_t originCentiseconds, Encoding set,
                    TerminalText& shown, std::string& text) {
  // A UST has a single track, so there is no choice of voices to list.
  if (!sequence.ust) {
    text.append("voices: ");
    for (std::size_t i = 0; i < sequence.voices.size(); ++i) {
      const VoiceTrack& voice = sequence.voices[i];
      text.append(i == 0 ? "" : ", ")
          .append("track " + std::to_string(voice.track) + " \"" + shown.Shown(voice.name, set) +
                  "\" (" + Plural(voice.notes, "note", "notes") + ")");
    }
    text.append("\n");
  }
  // Syllables and held notes are counted independently of each other, so the two numbers need not
  // add up to the number of notes.
  std::size_t syllables = 0;
  std::size_t held = 0;
  for (const SequenceNote& note : sequence.notes) {
    syllables += ShowsSyllable(note) ? 1 : 0;
    held += note.held ? 1 : 0;
  }
  text.append("notes:  " + Plural(sequence.notes.size(), "note", "notes") + ", " +
              Plural(syllables, "syllable", "syllables") + ", " + std::to_string(held) +
              " held (the notes are the melody; a rest of a quarter note or more ends a line)\n");
  // A UST's outputs share one starting point, so it stops here; the pre-measures and the origin
  // tick below are told for a VOCALOID sequence only.
  if (sequence.ust) {
    text.append(
        "times:  every output from the sequence's first tick, where UTAU's rendered audio "
        "starts\n");
    return;
  }
  // With 4 pre-measures the editor's measure 1 is measure 5 in this program's counting, which
  // starts at the file's beginning.
  text.append("pre-measures: " + std::to_string(sequence.preMeasures) +
              " (the editor's measure 1 is measure " + std::to_string(sequence.preMeasures + 1) +
              " here)\n");
  text.append(
      "times:  the WRD script from the file's start, as a player plays the file; LRC, ASS "
      "and UltraStar from the end of the pre-measures (tick " +
      std::to_string(sequence.originTick) + ", " + Seconds(originCentiseconds) +
      " into the file), where the editor's rendered audio starts\n");
}

// An UTAU sequence: its one track's notes, in 4/4.
std::string UstInfo(std::string text, const SongSummary& song, TerminalText& shown) {
  text.append(": an UTAU sequence (.ust), 480 ticks per quarter note\n");
  const MidiWordsSummary& words = song.ustWords;
  // Words that could not be converted are told before the test for no words, so that the reason is
  // shown rather than "none".
  if (!words.unconvertible.empty()) {
    return text.append("words:  not converted: " + words.unconvertible + "\n");
  }
  // Past this test song.vocal holds a sequence, which the dereference below relies on.
  if (!words.found || !song.vocal) {
    return text.append("words:  none; no note sings a syllable\n");
  }
  const VocalSequence& sequence = *song.vocal;
  std::uint64_t end = 0;
  // The song ends where the furthest note ends, which need not be the last note in the list.
  for (const SequenceNote& note : sequence.notes) end = std::max(end, note.tick + note.length);
  // Rounds up to whole 4/4 measures of 1920 ticks: an end at tick 1920 is 1 measure, at 1921 it is
  // 2. Zero is handled apart because end is unsigned and end - 1 would wrap to a huge number; it
  // counts as 1 measure.
  const std::uint64_t measures = end == 0 ? 1 : (end - 1) / (4 * 480) + 1;
  text.append("length: " + Plural(measures, "measure", "measures") + "\n");
  text.append("meters: 4/4 (a UST has none)\n");
  text.append(
      "words:  the notes' lyrics, as a display shows them (no VCV vowel, tone suffix or "
      "rest)\n");
  text.append("set:    ").append(NameOf(words.encoding));
  text.append(words.encoding == Encoding::kUtf8
                  ? ", as its Charset line or byte order mark says (--from names another)\n"
                  : ", UTAU's own where no Charset line names another (--from names another)\n");
  AppendSequence(sequence, song.originCentiseconds, words.encoding, shown, text);
  if (song.karaoke) AppendKaraokeExtras(*song.karaoke, text);
  return text;
}

// The set a text of the song that is none of its words is taken to be in:
// `known` where a line tells one, else the one the text looks to be in.
Encoding SetOf(std::string_view text, std::optional<Encoding> known) {
  // A known set wins without a look at the text; the guess is made from this text's bytes alone.
  if (known) return *known;
  EncodingGuess guess(true);
  guess.Add(text);
  return guess.Result();
}

// The song's own marks that its syllables lost, which is why the words
// shown differ from the file's bytes.
void AppendMarks(const MarkCounts& marks, std::string& text) {
  // Unlike Plural, this expects the words to bring their own leading space.
  const auto counted = [](std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
  };
  std::string told;
  if (marks.linesAtEnd != 0) {
    told = counted(marks.linesAtEnd, " line mark", " line marks") + " at a syllable's end";
  }
  if (marks.joiningHyphens != 0) {
    // The comma is needed only when line marks were told first: "2 line marks at a syllable's end,
    // 1 joining hyphen", but "1 joining hyphen" alone.
    told += (told.empty() ? "" : ", ") +
            counted(marks.joiningHyphens, " joining hyphen", " joining hyphens");
  }
  text.append("marks:  " + (told.empty() ? std::string("none") : told) + "\n");
}

// The melody an UltraStar song is sung to: the line, how many syllables
// meet its notes, the octaves it is moved by.
void AppendMelody(const SongSummary& song, std::string& text) {
  // Without melody facts the line appears only if a reason was given; otherwise the report says
  // nothing of a melody.
  if (!song.melody) {
    if (!song.noMelody.empty()) text.append("melody: none: " + song.noMelody + "\n");
    return;
  }
  const MelodyFacts& melody = *song.melody;
  // Track numbers start at 1, so 0 stands for no line chosen. It must be tested before the line
  // below prints the track and channel.
  if (melody.line.track == 0) {
    text.append("melody: none: no line starts a note at a syllable; every syllable is free\n");
    return;
  }
  // Free syllables are those without a note, so the ones on notes are the difference: 120
  // syllables with 5 free read "115 of 120".
  text.append("melody: track " + std::to_string(melody.line.track) + ", channel " +
              std::to_string(melody.line.channel) + " (UltraStar; --melody N[:C] takes another), " +
              std::to_string(melody.syllables - melody.freestyle) + " of " +
              std::to_string(melody.syllables) + " syllables on its notes, ");
  // The sign is the direction and is told as "up" or "down", so the number is printed without it:
  // -2 becomes "moved 2 octaves down".
  const int octaves = melody.octaves < 0 ? -melody.octaves : melody.octaves;
  if (melody.octaves == 0) {
    text.append("not moved\n");
  } else {
    text.append("moved " + std::to_string(octaves) + (octaves == 1 ? " octave " : " octaves ") +
                (melody.octaves > 0 ? "up" : "down") + " into C3 to B4\n");
  }
}

}  // namespace

// The order of the tests matters: a UST is sorted out first, then whatever is no MIDI file is
// taken as an event list, and the rest is MIDI. A VOCALOID sequence stays on the MIDI path and is
// told apart by song.vocal.
std::string InfoText(const std::string& path, const SongSummary& song, TerminalText& shown) {
  std::string text = path;
  if (song.ust) return UstInfo(std::move(text), song, shown);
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
  text.append(std::string(song.vocal ? ": a VOCALOID sequence (.vsq), a MIDI file of format "
                                     : ": a MIDI file, format ") +
              std::to_string(midi.format) + ", " + std::to_string(midi.ticksPerQuarter) +
              " ticks per quarter note, " + std::to_string(midi.tracks.size()) +
              (midi.tracks.size() == 1 ? " track" : " tracks"));
  // The header's count is told only when it differs from the tracks found: "3 tracks (its header
  // counts 5)".
  if (static_cast<std::size_t>(midi.trackCount) != midi.tracks.size()) {
    text.append(" (its header counts " + std::to_string(midi.trackCount) + ")");
  }
  text.append("\n");
  const MidiWordsSummary& words = song.words;
  // Left empty when no words were found, so that words.encoding is not taken as known; the title
  // and track names are then judged by their own bytes.
  const std::optional<Encoding> wordsSet =
      words.found ? std::optional<Encoding>(words.encoding) : std::nullopt;
  if (!words.title.empty()) {
    text.append("title:  ")
        .append(shown.Shown(words.title, SetOf(words.title, wordsSet)))
        .append("\n");
  }
  // A sequence's tracks end where its settings are written: its notes tell
  // its length.
  const std::int64_t measures = song.vocal ? song.sungMeasures : midi.measures;
  text.append("length: " + std::to_string(measures) +
              (measures == 1 ? " measure\n" : " measures\n"));
  text.append("meters:");
  if (midi.meters.empty()) text.append(" 4/4 (none given)");
  for (std::size_t i = 0; i < midi.meters.size(); ++i) {
    const MidiMeter& meter = midi.meters[i];
    text.append(i == 0 ? " " : ", ")
        .append(std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator) +
                " from measure " + std::to_string(meter.measure));
  }
  text.append("\n");
  // The order picks the most telling line: a failed conversion before no words, and a VOCALOID
  // sequence before the test of track 0, which here means the words came from the XF chunk and not
  // from a track.
  if (!words.unconvertible.empty()) {
    text.append("words:  not converted: " + words.unconvertible + "\n");
  } else if (!words.found) {
    text.append("words:  none; no track holds a lyric or text event with a word\n");
  } else if (song.vocal) {
    text.append("words:  track " + std::to_string(words.origin.track) +
                ", its notes' lyrics (--track N takes another voice track)\n");
  } else if (words.origin.track == 0) {
    text.append("words:  the XF karaoke chunk (--track N takes a track's instead)\n");
  } else {
    text.append("words:  track " + std::to_string(words.origin.track) + ", " +
                (words.origin.lyric ? "lyric" : "text") + " events (--track N takes another)\n");
  }
  if (words.found) {
    // The set is told only for words that were found. The same encodingNamed flag is worded
    // differently below for a sequence and for other MIDI files, so a change to its meaning
    // touches both.
    text.append("set:    ").append(NameOf(words.encoding));
    if (song.vocal) {
      // Its lyrics are no MIDI texts: they carry no marks.
      text.append(words.encodingNamed ? ", as VOCALOID writes its words (--from names another)\n"
                                      : ", as --from names it\n");
    } else {
      text.append(words.encodingNamed ? ", as the XF karaoke chunk's $Lyrc cue names it\n"
                                      : ", as the words look (--from names another)\n");
      AppendMarks(words.marks, text);
    }
  }
  if (song.vocal) {
    AppendSequence(*song.vocal, song.originCentiseconds, words.encoding, shown, text);
  }
  if (song.karaoke) AppendKaraokeExtras(*song.karaoke, text);
  // A sequence's tracks hold its settings, not words: the voices tell them,
  // and its notes are its melody.
  if (song.vocal) return text;
  AppendMelody(song, text);
  text.append("\n  track  lyric   text  set        name\n");
  for (std::size_t i = 0; i < midi.tracks.size(); ++i) {
    const MidiTrackSummary& track = midi.tracks[i];
    // Aligns numbers to the right; a value wider than its column is kept whole and pushes the row
    // out.
    const auto column = [](std::string value, std::size_t width) {
      return std::string(value.size() < width ? width - value.size() : 0, ' ') + value;
    };
    // A track without syllables of either kind has no set to tell, so its column stays blank.
    const std::string set = track.lyricSyllables + track.textSyllables == 0
                                ? std::string()
                                : std::string(NameOf(track.encoding));
    // Tracks count from 1, so words from the XF chunk (track 0) put the star on no row. The widths
    // match the heading above: 2 + 5 for the track, 7 and 7 for the counts, 2 spaces, then 11 for
    // the set. A set's name of 10 characters or more still gets one space before the track's name.
    std::string row = std::string(words.found && i + 1 == words.origin.track ? "* " : "  ") +
                      column(std::to_string(i + 1), 5) +
                      column(std::to_string(track.lyricSyllables), 7) +
                      column(std::to_string(track.textSyllables), 7) + "  " + set +
                      std::string(set.size() < 10 ? 11 - set.size() : 1, ' ');
    // Words in plain ASCII don't tell how a name with other bytes is encoded, so such a track
    // falls back to the set of the song's words, and from there to a guess.
    const bool ownSet = !set.empty() && track.encoding != Encoding::kAscii;
    row.append(shown.Shown(track.name, SetOf(track.name, ownSet ? track.encoding : wordsSet)));
    // A track without a name would leave the padding at the line's end. The track number is in
    // each row, so the search always finds a character to stop at.
    row.erase(row.find_last_not_of(' ') + 1);
    text.append(row).append("\n");
  }
  return text;
}

}  // namespace lyraskein
