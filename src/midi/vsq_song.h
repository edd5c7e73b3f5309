// A VOCALOID sequence (.vsq) read as a song: its voice tracks' settings
// documents, the notes of one of them handed to the sink as syllables,
// merged with the master track's meters. Seen only by the MIDI reader's
// files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text_arena.h"
#include "midi/measure_clock.h"
#include "midi/vsq_document.h"
#include "midi/word_writer.h"
#include "table/events.h"
#include "table/sequence_notes.h"

namespace lyraskein {

// The settings document of one voice track, as its pieces came.
struct VoiceText {
  std::size_t track = 0;   // from 0
  std::size_t offset = 0;  // of its first piece's event, in the input
  VsqPieces pieces;
};

// The tick measure `measure` starts at, by the rules of MeasureClock.
// `changes` as MeasureClock takes them.
std::uint64_t TickOfMeasure(const std::vector<TimeSignature>& changes,
                            std::uint16_t ticksPerQuarter, std::int64_t measure);

// Reads every voice track's document and hands the notes of one, with the
// signatures of `placed` (sorted by Before), to `sink`: each note that
// starts a syllable as a lyric at its tick ("-" holds the note before and is
// none), a rest before it starting a line or a verse (BreakAfterRest).
// The voice is that of `track` (from 1, as --track gives it; 0: the first
// with a syllable). Fills `sequence`, and returns the measure of the last
// entry. Ends the run with MidiFileFailure for a document that cannot be
// read, with FatalStop(Fatal::kNoLyrics, why) where no voice has a syllable,
// and with FatalStop(Fatal::kUsage, why) for a `track` that is no voice with
// one. Lyrics live in `texts`.
std::int32_t FeedVocalSong(const std::vector<VoiceText>& voices,
                           const std::vector<PlacedSignature>& placed,
                           std::uint16_t ticksPerQuarter, std::size_t track, TextArena& texts,
                           EventSink& sink, VocalSequence& sequence);

}  // namespace lyraskein
