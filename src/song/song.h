// The conversion's front door: a song read and tabled from its bytes, its
// words turned into another character set, and its script written. The
// command line, the fuzzer and the tests reach the conversion only here;
// none of it touches the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/input.h"
#include "base/memory_blocks.h"
#include "base/script_sink.h"
#include "base/text_arena.h"
#include "base/text_converter.h"
#include "midi/midi_file.h"
#include "midi/midi_summary.h"
#include "table/measure_table.h"
#include "table/sequence_notes.h"
#include "table/sung_notes.h"
#include "writer/karaoke_writer.h"

namespace lyraskein {

// Which script a song gets.
enum class ScriptKind {
  kPlain,    // the words beat by beat
  kKaraoke,  // the karaoke display
  // The karaoke display for a MIDI file, whose ticks time every syllable;
  // the words beat by beat for an event list.
  kBySong,
};

// What file a song becomes: a WRD script for a MIDI player, word-timed
// lyrics for a music player (Enhanced LRC), or karaoke subtitles (ASS).
// Or an UltraStar song, for the singing games: the words on the melody's notes.
enum class OutputFormat { kWrd, kLrc, kAss, kUltraStar };

// --melody: the notes the words are sung to, a MIDI file's track (from 1),
// all its channels or one (1 to 16).
struct MelodyPick {
  std::size_t track = 0;
  int channel = 0;  // 0: every channel of the track
};

// How a song is read.
struct ReadOptions {
  bool karaokeLayout = false;              // the song's own lines: always for MIDI files
  std::optional<Encoding> from;            // the words' character set; guessed when not given
  ScriptKind script = ScriptKind::kPlain;  // a karaoke display keeps each syllable and its time
  std::size_t track = 0;                   // --track: a MIDI file's words from this track (from 1)
  // An XF file's readings: after their kanji in the plain script (`ruby`);
  // above them in the karaoke display unless `noRuby`.
  bool ruby = false;
  bool noRuby = false;
  // LRC and ASS keep every syllable with its tick, and take only MIDI files.
  OutputFormat format = OutputFormat::kWrd;
  // UltraStar: the melody, where the command line names it; else the line
  // whose notes start at the syllables.
  std::optional<MelodyPick> melody;
  // Where the table's texts take their memory from.
  BlockSource* memory = &HeapBlocks();
  // Told what a lenient reading of a damaged MIDI file passes over; none:
  // not told. A reading that stops may have told some already.
  MidiDamageReporter* damage = nullptr;
};

// How its script is written.
struct ScriptOptions {
  // The run setting's documented name (as MaxLyricWidth, MeasureCount and
  // LyricMode are the run's): the one exception to camelCase, kept.
  bool NoHyphen = false;
  KaraokeColors colors;    // of a karaoke display, or of ASS karaoke
  std::string_view maker;  // "lyraskein VERSION", for the files that name who made them
  // An UltraStar song's: the audio file it names (beside it), and the title
  // where the song names none.
  std::string_view audio;
  std::string_view fallbackTitle;
};

// The melody an UltraStar song is sung to, and how the words fit it.
struct MelodyFacts {
  MelodyPick line;              // the (track, channel) chosen; channel 0: the track's all
  std::size_t syllables = 0;    // that became notes
  std::size_t freestyle = 0;    // of them, with no melody note under them
  int octaves = 0;              // the whole song moved by, up
  std::vector<SungNote> notes;  // the melody, one voice
};

// Words that are not in the set --from names: how many bytes start no
// character of it, and the first text that holds one.
struct StrayWords {
  std::size_t bytes = 0;
  std::string firstText;      // its bytes, as the song has them
  std::size_t firstByte = 0;  // in firstText, from 0
  std::int32_t measure = 0;   // where firstText is sung
};

// A song read and tabled, ready to be written. Its table views the input it
// was made from (unless that was streamed), which must outlive it.
struct PreparedSong {
  TextArena texts;  // texts the readers make, viewed by the table
  MeasureTable table;
  Encoding encoding = Encoding::kShiftJis;  // of the table's texts
  // Written as the karaoke display (its syllables kept), not beat by beat.
  bool karaoke = false;
  // The documented name of the run's widest text, kept as NoHyphen is.
  std::int64_t MaxLyricWidth = 0;
  // A MIDI file's: its time scale (0 for an event list), and its title in
  // the words' character set (empty for none).
  std::uint16_t ticksPerQuarter = 0;
  std::string title;
  // A MIDI file's: where its words came from, and whether an XF file's
  // "$Lyrc" cue named their set (else it was given or guessed).
  WordsOrigin origin;
  bool encodingNamed = false;
  // With --from: its words' bytes that are no character of that set.
  StrayWords strays;
  // The song's own name and its singer, where the file names them (empty
  // for none), in the words' set; LRC and ASS name them apart.
  std::string name;
  std::string singer;
  // A MIDI file's times: its tempo map, and the tick its last event is on.
  TempoMap tempo;
  std::uint64_t lastTick = 0;
  OutputFormat format = OutputFormat::kWrd;
  // A VOCALOID or UTAU sequence's: where its rendered audio starts, which
  // LRC and ASS time their words from, and its notes; nothing for others.
  std::optional<VocalSequence> vocal;
  // An UltraStar song's.
  MelodyFacts melody;
};

// How many first bytes of a file IsSongFile needs.
inline constexpr std::size_t kSongSignatureSize = 12;

// True when `start`, a file's first bytes, show a song file of its own: a
// MIDI, karaoke, RMID or XF file. An event list shows no signature.
bool IsSongFile(std::string_view start);

// Reads `input` (a MIDI file, a VOCALOID or UTAU sequence, or an event
// list) into the table the writer
// needs, its words taken to be in `options.from` or, without it, in the
// character set an XF file names or they look like. Stops the run as the
// readers and the table do, and for `options.track` with an event list (a
// wrong command line).
PreparedSong PrepareSong(std::string_view input, const ReadOptions& options);
// The same for an input read as a stream; the table keeps no view of it.
// A fault in a line of an event list gives no line to report: the run then
// reads the input whole.
// An event list asked for LRC or ASS (it has no tempo) stops the run as a
// wrong command line.
PreparedSong PrepareSong(InputStream& input, const ReadOptions& options);

// Turns the song's words into `to` by `converter` (from the song's own set to
// `to`), for a player that shows that set. Returns how many characters `to`
// could not hold, each now a "?".
std::size_t RecodeSong(PreparedSong& song, Encoding to, TextConverter& converter);

// The set the song's words must be written in where the command line names
// none: UTF-8 for LRC and ASS (which are UTF-8 files) where the words are
// in another set or hold bytes that are no UTF-8 (--from=utf-8 said so of
// words that are not); none for a WRD script, which keeps the song's bytes.
std::optional<Encoding> RequiredEncoding(const PreparedSong& song);

// What --info prints of an event list: its events of each kind, the kind
// its words are taken from, and its length.
struct EventListSummary {
  std::int64_t lyrics = 0;
  std::int64_t texts = 0;
  std::int64_t signatures = 0;
  bool lyricMode = true;
  std::int32_t measures = 0;
};

// What --info prints of the words a conversion of a MIDI file takes, read
// as the conversion reads them.
struct MidiWordsSummary {
  bool found = false;  // false: nothing to convert
  WordsOrigin origin;
  Encoding encoding = Encoding::kCp1252;
  bool encodingNamed = false;  // by an XF file's "$Lyrc" cue, else guessed
  std::string title;           // as the karaoke display shows it
  MarkCounts marks;            // the song's own marks its syllables lost
  // Why a conversion stops although words are there (a meter the script
  // cannot state); empty otherwise.
  std::string unconvertible;
};

// What --info prints of a song; the summary views `input`. What the walk
// over a damaged MIDI file's chunks passed over is told to `damage`.
struct SongSummary {
  bool midi = false;
  bool ust = false;           // an UTAU sequence
  MidiWordsSummary ustWords;  // its words, as a MIDI file's are told
  // A VOCALOID or UTAU sequence's (where its words could be read), and the
  // time its rendered audio starts at, from the file's start.
  std::optional<VocalSequence> vocal;
  std::uint64_t originCentiseconds = 0;
  std::int64_t sungMeasures = 0;  // up to its last syllable
  MidiSummary midiFile;           // a MIDI file
  MidiWordsSummary words;         // a MIDI file's, where it has any
  EventListSummary events;        // an event list
  // A MIDI file's karaoke display (its default): its readings and
  // count-ins; nothing for a file without words, or one it cannot be made of.
  std::optional<KaraokeExtras> karaoke;
  // A MIDI file's UltraStar melody, where it has words and notes; else why
  // not (empty where it has no words).
  std::optional<MelodyFacts> melody;
  std::string noMelody;
};

// True when `start`, a file's first bytes, begins as every UltraStar song
// this program writes does: such a file may be written over.
bool IsOwnUltraStarFile(std::string_view start);
SongSummary DescribeSong(std::string_view input, MidiDamageReporter* damage = nullptr);

// Writes the song's whole script, or its LRC or ASS file, into `sink`. Stops the run on a time
// signature the script cannot state, and where the sink does.
void WriteScript(const PreparedSong& song, const ScriptOptions& options, ScriptSink& sink);

}  // namespace lyraskein
