// Reading a Standard MIDI File (or an RMID file holding one): the song's time
// signatures and the words of one track, handed to a RestartableEventSink (an
// EventSink that can be made to forget) as the event list reader hands its
// lines, so that the measure table and the writer never learn how a MIDI
// file is read. The steps are files of their own (midi_source, midi_chunks,
// midi_track_decoder, midi_measure_clock, midi_words, midi_word_writer),
// seen only by the MIDI reader's files and their tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/input.h"
#include "base/stop.h"
#include "base/text_arena.h"
#include "midi/damage.h"
#include "midi/tempo_map.h"
#include "midi/title.h"
#include "table/events.h"
#include "table/sequence_notes.h"
#include "table/sung_notes.h"

namespace lyraskein {

// Where a MIDI file's words were taken from, as --info tells it.
struct WordsOrigin {
  std::size_t track = 0;  // from 1; 0: an XF file's karaoke chunk
  bool lyric = true;      // lyric events, else text events
};

// What a display may show beside the words, and the file's time scale.
struct MidiSongFacts {
  std::uint16_t ticksPerQuarter = 0;
  // The song's title as the file names it (see TitleFinder), made into
  // text once the words' set is known.
  SongTitle title;
  // The words' set, where an XF file's "$Lyrc" cue names it.
  std::optional<Encoding> encoding;
  WordsOrigin origin;
  // Where each tick stands in real time: the set-tempo events of every track.
  TempoMap tempo;
  // The tick the last event of any track (or of the karaoke chunk) falls on.
  std::uint64_t lastTick = 0;
  // Where asked for (MidiWordOptions::notes): the notes of every (track,
  // channel) pair that plays any, the drum channel (10) aside.
  std::vector<NoteLine> notes;
  // A VOCALOID sequence's (a file whose tracks carry its settings), whose
  // words are the notes of a voice track; nothing for other files.
  std::optional<VocalSequence> vocal;
};

// True when `input` is a Standard MIDI File ("MThd" at byte 0) or a RIFF
// file of form "RMID" (which holds one in its "data" chunk).
bool IsMidiFile(std::string_view input);
// The same for a stream's first bytes.
bool IsMidiFile(InputStream& input);

// How the words of a Yamaha XF file (kept in its "XFKM" chunk) are read.
struct MidiWordOptions {
  std::optional<Encoding> from;  // their set, where the command line names it
  bool ruby = false;             // readings shown after their kanji: "淡(あわ)"
  std::size_t track = 0;         // --track: the words of this track (from 1); 0: chosen
  bool readingsAbove = false;    // readings kept to be shown above them (karaoke display)
  // Told what a lenient reading of a damaged file passes over (a file cut
  // short, a track without its end, junk after the tracks); none: not told.
  MidiDamageReporter* damage = nullptr;
  bool notes = false;  // the facts get every track's notes too
};

// Hands the song's time signatures (from every track) and the words of one
// track and one kind (lyric or text events: the pair with the most
// syllables) to `sink` in time order, and returns the measure of the last
// entry handed over. An XF file's "XFKM" chunk, where it holds words, gives
// the song's words instead (its marks and readings as `options` say), unless
// `options.track` names a track. Ends the run with FatalStop(Fatal::kNoLyrics,
// why) when no track holds a word, and with UnexpectedFailure(Failure::
// kInvalidMidiFile, "byte N: what") for a file whose meaning is not clear. A
// damaged file whose meaning is clear is read as far as it goes, and what was
// passed over is told to `options.damage`; where the walk over the chunks
// passed over anything, the tracks' own ends are not told (they end wrongly
// too). A measure text lasts only until Add returns.
// Beat texts, time-signature values and values that lost control bytes live
// in `texts`; every other value is a view into `input`. Both must outlive
// what the sink keeps. The sink may be told to Restart: the reader hands
// over one pair's words before it knows they are the song's.
// With `facts`, also fills it. With `track` (from 1, as --track gives it),
// the words are those of that track, lyric events where it has any, else
// text events; a track the file lacks, or one without words, ends the run
// with FatalStop(Fatal::kUsage, why).
std::int32_t ReadMidiEvents(std::string_view input, TextArena& texts, RestartableEventSink& sink,
                            MidiSongFacts* facts = nullptr, const MidiWordOptions& options = {});
// The same for a file read as a stream, never held whole: views into it
// last only until Add returns.
std::int32_t ReadMidiEvents(InputStream& input, TextArena& texts, RestartableEventSink& sink,
                            MidiSongFacts* facts = nullptr, const MidiWordOptions& options = {});

}  // namespace lyraskein
