#include "song/song.h"

#include "base/encodings.h"
#include "event_list/event_list.h"
#include "lyrics/ass_writer.h"
#include "lyrics/lrc_writer.h"
#include "lyrics/melody.h"
#include "lyrics/sung_syllables.h"
#include "lyrics/timed_lines.h"
#include "lyrics/ultrastar_writer.h"
#include "midi/midi_file.h"
#include "table/recode_texts.h"
#include "ust/ust_file.h"
#include "writer/wrd_writer.h"

namespace lyraskein {

namespace {

// The words' bytes that are no character of `set`, which the user named.
StrayWords FindStrayWords(const MeasureTable& table, Encoding set) {
  StrayWords strays;
  const auto& texts = table.MeasureData.Texts();
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const StrayBytes found = FindStrayBytes(set, texts[t].Text());
    if (found.count == 0) continue;
    if (strays.bytes == 0) {
      strays.firstText = texts[t].Text();
      strays.firstByte = found.first;
      strays.measure = texts[t].Measure();
    }
    strays.bytes += found.count;
  }
  return strays;
}

// An UTAU sequence is small: a streamed one is read whole (into `held`).
bool ReadUst(std::string_view input, std::string&, std::string_view& text) {
  if (!IsUstFile(input)) return false;
  text = input;
  return true;
}

bool ReadUst(InputStream& input, std::string& held, std::string_view& text) {
  // A read may give fewer bytes than asked for before the end: read on
  // until the start is there, then to the end.
  const auto readUpTo = [&](std::size_t size) {
    while (held.size() < size) {
      const std::size_t at = held.size();
      held.resize(size);
      const std::size_t got = input.ReadAt(at, held.data() + at, size - at);
      held.resize(at + got);
      if (got == 0) return false;
    }
    return true;
  };
  constexpr std::size_t kStart = 64 << 10;  // far more than its settings take
  readUpTo(kStart);
  if (!IsUstFile(held)) return false;
  while (readUpTo(held.size() + kStart)) {}
  text = held;
  return true;
}

// The tempo map of an UTAU sequence.
TempoMap UstTempoMap(const UstSong& ust) {
  std::vector<TempoChange> changes;
  for (const UstTempo& tempo : ust.tempos)
    changes.push_back(TempoChange{tempo.tick, tempo.microsPerQuarter});
  return TempoMap(kUstTicksPerQuarter, std::move(changes));
}

// Where a song's recorded time starts: a sequence's words are timed from
// where its rendered audio starts, so that a video or a game made from that
// audio lines up; every other song's from its first tick.
std::uint64_t OriginOf(const PreparedSong& song) { return song.vocal ? song.vocal->originTick : 0; }

// Where the song's ticks stand in real time, for lines timed as the
// karaoke display breaks them: a line's last syllable held a whole note at most.
LineTiming TimingOf(const PreparedSong& song) {
  const BlockArray<TimedSyllable>& syllables = song.table.syllables;
  std::uint64_t end = song.lastTick;
  if (syllables.size() != 0 && syllables[syllables.size() - 1].tick >= 0) {
    end = std::max(end, static_cast<std::uint64_t>(syllables[syllables.size() - 1].tick));
  }
  const TempoMap& tempo = song.tempo;
  const std::uint64_t origin = OriginOf(song);
  return LineTiming{
      [&tempo, origin](std::uint64_t tick) { return tempo.CentisecondsFrom(origin, tick); },
      std::uint64_t{4} * song.ticksPerQuarter, end};
}

// The song's words in the karaoke display's lines, each syllable at its tick.
SungPhrases PhrasesOf(const PreparedSong& song, bool noHyphen) {
  TimedLines lines(song.table, song.encoding, noHyphen, TimingOf(song));
  SungPhrases phrases;
  while (const std::optional<TimedLine> line = lines.Next()) {
    std::vector<SungSyllable>& phrase = phrases.emplace_back();
    for (const TimedWord& word : line->words) {
      phrase.push_back(SungSyllable{word.text, word.tick, word.hyphen});
    }
  }
  return phrases;
}

PlacementRules RulesOf(const PreparedSong& song) {
  // A syllable with no note under it lasts a quarter note at most.
  return PlacementRules{MatchTolerance(song.ticksPerQuarter), song.ticksPerQuarter};
}

// The notes of `pick`: a track's, all its channels or one.
std::vector<SungNote> NotesOf(const std::vector<NoteLine>& lines, const MelodyPick& pick) {
  std::vector<SungNote> notes;
  for (const NoteLine& line : lines) {
    if (line.track != pick.track || (pick.channel != 0 && line.channel != pick.channel)) continue;
    notes.insert(notes.end(), line.notes.begin(), line.notes.end());
  }
  return notes;
}

void PlaceOnMelody(PreparedSong& song);

// The melody of a VOCALOID or UTAU sequence: its own notes, each on its
// syllable (a held note carries the one before), no melody searched for.
void SingOwnNotes(PreparedSong& song, const ReadOptions& options) {
  if (options.melody) {
    FatalStop(Fatal::kUsage, "--melody: a VOCALOID or UTAU sequence is sung to its own notes");
  }
  std::vector<SungNote> notes;
  for (const SequenceNote& note : song.vocal->notes) {
    notes.push_back(
        SungNote{note.tick, note.tick + std::max<std::uint32_t>(note.length, 1), note.noteNumber});
  }
  song.melody.line = MelodyPick{song.vocal->track, 0};
  song.melody.notes = SingleVoice(std::move(notes));
  PlaceOnMelody(song);
}

// The melody of an UltraStar song: the line --melody names, or the one
// whose notes start at the syllables; and how the words fit it.
void FindMelody(PreparedSong& song, std::vector<NoteLine> lines, const ReadOptions& options) {
  if (lines.empty()) {
    FatalStop(Fatal::kNoLyrics,
              "nothing to sing to: no track plays a note (the drum channel, 10, aside)");
  }
  MelodyFacts& melody = song.melody;
  if (options.melody) {
    melody.line = *options.melody;
    std::vector<SungNote> notes = NotesOf(lines, melody.line);
    if (notes.empty()) {
      // Built by appending: g++ 12's Release build takes ":" + std::to_string(n)
      // for an overlapping copy (-Werror=restrict).
      std::string pick = "--melody " + std::to_string(melody.line.track);
      if (melody.line.channel != 0) pick.append(":").append(std::to_string(melody.line.channel));
      FatalStop(Fatal::kUsage,
                pick + ": no note is played there (the drum channel, 10, is never a melody)");
    }
    melody.notes = SingleVoice(std::move(notes));
  } else {
    std::vector<std::uint64_t> ticks;
    const BlockArray<TimedSyllable>& syllables = song.table.syllables;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
      if (syllables[i].tick >= 0) ticks.push_back(static_cast<std::uint64_t>(syllables[i].tick));
    }
    const std::optional<std::size_t> chosen =
        ChooseMelody(lines, ticks, MatchTolerance(song.ticksPerQuarter));
    // No line starts a note at any syllable: every syllable is free.
    if (chosen) {
      melody.line = MelodyPick{lines[*chosen].track, lines[*chosen].channel};
      melody.notes = SingleVoice(std::move(lines[*chosen].notes));
    }
  }
  PlaceOnMelody(song);
}

// How the words fit the melody chosen.
void PlaceOnMelody(PreparedSong& song) {
  MelodyFacts& melody = song.melody;
  const Placement placement = PlaceSyllables(PhrasesOf(song, false), melody.notes, RulesOf(song));
  if (placement.syllables == 0) {
    FatalStop(Fatal::kNoLyrics, "nothing to sing: no syllable of the words shows");
  }
  melody.syllables = placement.syllables;
  melody.freestyle = placement.freestyle;
  std::vector<std::int32_t> keys;
  for (const std::vector<PlacedNote>& phrase : placement.phrases) {
    for (const PlacedNote& note : phrase) {
      if (note.kind == PlacedNote::Kind::kSung) keys.push_back(note.key);
    }
  }
  melody.octaves = OctaveShift(std::move(keys));
}

// The song in `input`, held whole (a view) or streamed: every reader takes
// either. A streamed input's table keeps no view of it.
template <typename Input>
PreparedSong PrepareSongFrom(Input& input, bool inputKept, const ReadOptions& options) {
  PreparedSong song;
  // The events go straight from the reader into the table, never all held at once.
  MeasureTableBuilder builder(inputKept, *options.memory);
  const bool midi = IsMidiFile(input);
  std::string heldUst;
  std::string_view ustText;
  const bool ust = !midi && ReadUst(input, heldUst, ustText);
  song.karaoke = options.script == ScriptKind::kKaraoke ||
                 (options.script == ScriptKind::kBySong && (midi || ust));
  song.format = options.format;
  if (song.karaoke || options.format != OutputFormat::kWrd) builder.KeepSyllables();
  std::int32_t MeasureCount = 0;
  std::optional<Encoding> named;  // by the file itself
  MidiSongFacts facts;
  if (midi) {
    // A MIDI file always brings its own line layout. Readings stand above
    // their kanji on the karaoke display only: LRC and ASS put them after
    // the kanji where --ruby asks, as the plain script does.
    const bool display = song.karaoke && options.format == OutputFormat::kWrd;
    MeasureCount =
        ReadMidiEvents(input, song.texts, builder, &facts,
                       MidiWordOptions{options.from, options.ruby && !display, options.track,
                                       display && !options.noRuby, options.damage,
                                       options.format == OutputFormat::kUltraStar});
    named = facts.encoding;
    song.origin = facts.origin;
    song.encodingNamed = !options.from && named;
    song.ticksPerQuarter = facts.ticksPerQuarter;
    song.tempo = std::move(facts.tempo);
    song.lastTick = facts.lastTick;
    song.vocal = std::move(facts.vocal);
    // A VOCALOID sequence's tracks end with its settings, at its start.
    if (song.vocal) {
      for (const SequenceNote& note : song.vocal->notes)
        song.lastTick = std::max(song.lastTick, note.tick + note.length);
    }
  } else if (ust) {
    if (options.track > 1) {
      FatalStop(Fatal::kUsage,
                "--track " + std::to_string(options.track) + ": an UTAU sequence has one track");
    }
    UstSong read;
    MeasureCount = ReadUstSong(ustText, builder, read);
    named = read.encoding;
    song.ticksPerQuarter = kUstTicksPerQuarter;
    song.tempo = UstTempoMap(read);
    song.lastTick = read.lastTick;
    song.vocal = std::move(read.sequence);
  } else {
    if (options.format == OutputFormat::kUltraStar) {
      FatalStop(Fatal::kUsage,
                "UltraStar times every note in seconds and sings the song's melody, and an event "
                "list has neither tempo nor notes: only a MIDI or karaoke file gives them");
    }
    if (options.format != OutputFormat::kWrd) {
      FatalStop(Fatal::kUsage, std::string(options.format == OutputFormat::kLrc ? "LRC" : "ASS") +
                                   " times every syllable in seconds, and an event list has no "
                                   "tempo: only a MIDI or karaoke file gives them");
    }
    if (options.track != 0) {
      FatalStop(Fatal::kUsage, "--track " + std::to_string(options.track) +
                                   ": an event list has no tracks to choose from (its words are "
                                   "its lyric events, or else its text events)");
    }
    const bool LyricMode = DetectLyricMode(input);
    MeasureCount = ReadEvents(input, LyricMode, options.karaokeLayout, builder);
  }
  song.table = builder.Finish(MeasureCount);
  song.encoding = options.from ? *options.from
                  : named      ? *named
                               : GuessEncoding(song.table.MeasureData.Texts(), midi);
  // A sequence names its own set: words that are not in it are told as
  // those --from names.
  if (options.from || song.vocal) song.strays = FindStrayWords(song.table, song.encoding);
  // A long title is cut between the words' characters.
  song.title = facts.title.Text(song.encoding);
  song.name = facts.title.Name(song.encoding);
  song.singer = facts.title.Singer(song.encoding);
  song.MaxLyricWidth = ComputeMaxLyricWidth(song.table, song.encoding);
  if (song.format == OutputFormat::kUltraStar) {
    if (song.vocal) {
      SingOwnNotes(song, options);
    } else {
      FindMelody(song, std::move(facts.notes), options);
    }
  }
  return song;
}

}  // namespace

bool IsSongFile(std::string_view start) { return IsMidiFile(start); }

PreparedSong PrepareSong(std::string_view input, const ReadOptions& options) {
  return PrepareSongFrom(input, /*inputKept=*/true, options);
}

PreparedSong PrepareSong(InputStream& input, const ReadOptions& options) {
  return PrepareSongFrom(input, /*inputKept=*/false, options);
}

std::size_t RecodeSong(PreparedSong& song, Encoding to, TextConverter& converter) {
  const std::size_t replaced = RecodeTexts(song.table, song.encoding, converter, song.texts);
  // A title's characters the set cannot hold are not the words': not counted.
  std::string title;
  RecodeText(song.title, song.encoding, converter, title);
  song.title = std::move(title);
  for (std::string* text : {&song.name, &song.singer}) {
    std::string recoded;
    RecodeText(*text, song.encoding, converter, recoded);
    *text = std::move(recoded);
  }
  song.encoding = to;
  song.MaxLyricWidth = ComputeMaxLyricWidth(song.table, to);
  return replaced;
}

std::optional<Encoding> RequiredEncoding(const PreparedSong& song) {
  if (song.format != OutputFormat::kWrd &&
      (song.encoding != Encoding::kUtf8 || song.strays.bytes != 0)) {
    return Encoding::kUtf8;
  }
  return std::nullopt;
}

namespace {

// Counts what a reader hands over.
struct CountingSink : EventSink {
  void Add(const EventEntry& entry) override {
    if (entry.kind == EventKind::kTimeSignature) {
      ++signatures;
    } else {
      ++words;
    }
  }
  std::int64_t words = 0;
  std::int64_t signatures = 0;
};

// Reads the list for one kind of word event: the measure of its last
// retained line, 0 where it retains none.
std::int32_t CountEvents(std::string_view input, bool lyricMode, CountingSink& sink) {
  const LinesRead read = ReadEventLines(input, lyricMode, false, sink);
  return read.retainedAny ? read.lastMeasure : 0;
}

// The melody an UltraStar song would be sung to, as a conversion finds it.
void DescribeMelody(std::string_view input, SongSummary& summary) {
  if (!summary.words.found) return;
  try {
    ReadOptions ultraStar;
    ultraStar.format = OutputFormat::kUltraStar;
    PreparedSong song = PrepareSong(input, ultraStar);
    summary.melody = std::move(song.melody);
  } catch (const RunStop& stop) {
    summary.noMelody = stop.message;
  }
}

}  // namespace

namespace {

// The words of a song read as the karaoke display reads them, for --info;
// nothing where it has none, or they cannot be shown.
std::optional<PreparedSong> KaraokeReading(std::string_view input, MidiWordsSummary& words) {
  try {
    ReadOptions karaoke;
    karaoke.script = ScriptKind::kKaraoke;
    PreparedSong song = PrepareSong(input, karaoke);
    words.found = true;
    words.origin = song.origin;
    words.encoding = song.encoding;
    words.encodingNamed = song.encodingNamed;
    words.title = song.title;
    return song;
  } catch (const RunStop& stop) {
    if (stop.kind != RunStop::Kind::kFatal || stop.fatal != Fatal::kNoLyrics) {
      words.unconvertible = stop.message;
    }
    return std::nullopt;
  }
}

void TellSequence(const PreparedSong& song, SongSummary& summary) {
  summary.vocal = song.vocal;
  if (!song.vocal) return;
  summary.originCentiseconds = song.tempo.CentisecondsAt(song.vocal->originTick);
  summary.sungMeasures = song.table.measureCount;
}

}  // namespace

SongSummary DescribeSong(std::string_view input, MidiDamageReporter* damage) {
  SongSummary summary;
  summary.midi = IsMidiFile(input);
  if (!summary.midi && IsUstFile(input)) {
    summary.ust = true;
    if (const std::optional<PreparedSong> song = KaraokeReading(input, summary.ustWords)) {
      TellSequence(*song, summary);
      summary.karaoke = FindKaraokeExtras(song->table, song->ticksPerQuarter);
    }
    return summary;
  }
  if (summary.midi) {
    summary.midiFile = DescribeMidiFile(input, damage);
    // The words as a conversion takes them (the karaoke display, as a song
    // gets by default): an XF file's own, their set, the title they make,
    // the readings and count-ins shown beside them.
    try {
      ReadOptions karaoke;
      karaoke.script = ScriptKind::kKaraoke;
      const PreparedSong song = PrepareSong(input, karaoke);
      summary.words.found = true;
      summary.words.origin = song.origin;
      summary.words.encoding = song.encoding;
      summary.words.encodingNamed = song.encodingNamed;
      summary.words.title = song.title;
      summary.words.marks = song.table.marks;
      TellSequence(song, summary);
      summary.karaoke = FindKaraokeExtras(song.table, song.ticksPerQuarter);
    } catch (const RunStop& stop) {
      // No words, or a song the display cannot be made of (a meter it
      // cannot state): --info still tells what the file holds.
      summary.words.title = summary.midiFile.title;
      if (stop.kind != RunStop::Kind::kFatal || stop.fatal != Fatal::kNoLyrics) {
        summary.words.unconvertible = stop.message;
      }
    }
    DescribeMelody(input, summary);
    return summary;
  }
  EventListSummary& events = summary.events;
  CountingSink lyrics, texts;
  const std::int32_t lyricMeasures = CountEvents(input, true, lyrics);
  const std::int32_t textMeasures = CountEvents(input, false, texts);
  events.lyrics = lyrics.words;
  events.texts = texts.words;
  events.signatures = lyrics.signatures;
  events.lyricMode = DetectLyricMode(input);
  events.measures = events.lyricMode ? lyricMeasures : textMeasures;
  return summary;
}

namespace {

// Writes the song as timed lines: LRC or ASS.
void WriteTimedLyrics(const PreparedSong& song, const ScriptOptions& options, ScriptSink& sink) {
  const LineTiming timing = TimingOf(song);
  TimedLines lines(song.table, song.encoding, options.NoHyphen, timing);
  const LyricsHeader header{song.name, song.singer,
                            song.tempo.CentisecondsFrom(OriginOf(song), timing.lastTick),
                            options.maker};
  if (song.format == OutputFormat::kLrc) {
    WriteLrc(header, lines, sink);
  } else {
    WriteAss(header, options.colors, lines, sink);
  }
}

// Writes the song as an UltraStar song file.
void WriteUltraStarSong(const PreparedSong& song, const ScriptOptions& options, ScriptSink& sink) {
  const Placement placement =
      PlaceSyllables(PhrasesOf(song, options.NoHyphen), song.melody.notes, RulesOf(song));
  const TempoMap& tempo = song.tempo;
  const std::uint64_t origin = tempo.MicrosecondsAt(OriginOf(song));
  const UltraStarTiming timing{[&tempo, origin](std::uint64_t tick) {
                                 const std::uint64_t micros = tempo.MicrosecondsAt(tick);
                                 return micros > origin ? micros - origin : 0;
                               },
                               song.ticksPerQuarter};
  const UltraStarHeader header{song.name.empty() ? options.fallbackTitle : song.name, song.singer,
                               options.audio, options.maker};
  WriteUltraStar(header, placement, song.melody.octaves, timing, sink);
}

}  // namespace

bool IsOwnUltraStarFile(std::string_view start) { return start.starts_with(kUltraStarStart); }

void WriteScript(const PreparedSong& song, const ScriptOptions& options, ScriptSink& sink) {
  if (song.format == OutputFormat::kUltraStar) {
    WriteUltraStarSong(song, options, sink);
    return;
  }
  if (song.format != OutputFormat::kWrd) {
    WriteTimedLyrics(song, options, sink);
    return;
  }
  if (song.karaoke) {
    WriteKaraokeScript(song.table, KaraokeSong{song.encoding, song.ticksPerQuarter, song.title},
                       KaraokeOptions{options.NoHyphen, options.colors}, sink);
    return;
  }
  WriteWrdScript(song.table, song.MaxLyricWidth, options.NoHyphen, song.encoding, sink);
}

}  // namespace lyraskein
