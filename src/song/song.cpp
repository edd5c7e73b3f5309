#include "song/song.h"

#include "base/encodings.h"
#include "event_list/event_list.h"
#include "lyrics/ass_writer.h"
#include "lyrics/lrc_writer.h"
#include "lyrics/timed_lines.h"
#include "midi/midi_file.h"
#include "table/recode_texts.h"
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

// The song in `input`, held whole (a view) or streamed: every reader takes
// either. A streamed input's table keeps no view of it.
template <typename Input>
PreparedSong PrepareSongFrom(Input& input, bool inputKept, const ReadOptions& options) {
  PreparedSong song;
  // The events go straight from the reader into the table, never all held at once.
  MeasureTableBuilder builder(inputKept, *options.memory);
  const bool midi = IsMidiFile(input);
  song.karaoke =
      options.script == ScriptKind::kKaraoke || (options.script == ScriptKind::kBySong && midi);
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
                                       display && !options.noRuby, options.damage});
    named = facts.encoding;
    song.origin = facts.origin;
    song.encodingNamed = !options.from && named;
    song.ticksPerQuarter = facts.ticksPerQuarter;
    song.tempo = std::move(facts.tempo);
    song.lastTick = facts.lastTick;
  } else {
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
  if (options.from) song.strays = FindStrayWords(song.table, *options.from);
  // A long title is cut between the words' characters.
  song.title = facts.title.Text(song.encoding);
  song.name = facts.title.Name(song.encoding);
  song.singer = facts.title.Singer(song.encoding);
  song.MaxLyricWidth = ComputeMaxLyricWidth(song.table, song.encoding);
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

}  // namespace

SongSummary DescribeSong(std::string_view input, MidiDamageReporter* damage) {
  SongSummary summary;
  summary.midi = IsMidiFile(input);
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
      summary.karaoke = FindKaraokeExtras(song.table, song.ticksPerQuarter);
    } catch (const RunStop& stop) {
      // No words, or a song the display cannot be made of (a meter it
      // cannot state): --info still tells what the file holds.
      summary.words.title = summary.midiFile.title;
      if (stop.kind != RunStop::Kind::kFatal || stop.fatal != Fatal::kNoLyrics) {
        summary.words.unconvertible = stop.message;
      }
    }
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
  const BlockArray<TimedSyllable>& syllables = song.table.syllables;
  std::uint64_t end = song.lastTick;
  if (syllables.size() != 0 && syllables[syllables.size() - 1].tick >= 0) {
    end = std::max(end, static_cast<std::uint64_t>(syllables[syllables.size() - 1].tick));
  }
  const TempoMap& tempo = song.tempo;
  // A line's last syllable is held a whole note at most.
  const LineTiming timing{[&tempo](std::uint64_t tick) { return tempo.CentisecondsAt(tick); },
                          std::uint64_t{4} * song.ticksPerQuarter, end};
  TimedLines lines(song.table, song.encoding, options.NoHyphen, timing);
  const LyricsHeader header{song.name, song.singer, tempo.CentisecondsAt(end), options.maker};
  if (song.format == OutputFormat::kLrc) {
    WriteLrc(header, lines, sink);
  } else {
    WriteAss(header, options.colors, lines, sink);
  }
}

}  // namespace

void WriteScript(const PreparedSong& song, const ScriptOptions& options, ScriptSink& sink) {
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
