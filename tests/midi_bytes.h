// Small MIDI and RIFF files built byte by byte, for the reader's unit tests
// and the end-to-end tests alike: chunks, variable-length numbers, meta and
// channel events, whole songs and RMID wrappers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace midi_bytes {

inline std::string BigEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

inline std::string LittleEndian32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A variable-length number, as MIDI files store delta times and lengths.
inline std::string VarLen(std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// A meta event `delta` ticks after the event before it.
inline std::string Meta(std::uint32_t delta, int type, std::string_view data) {
  return VarLen(delta) + Bytes({0xFF, type}) + VarLen(static_cast<std::uint32_t>(data.size())) +
         std::string(data);
}
inline std::string Lyric(std::uint32_t delta, std::string_view text) {
  return Meta(delta, 0x05, text);
}
inline std::string Text(std::uint32_t delta, std::string_view text) {
  return Meta(delta, 0x01, text);
}
inline std::string TimeSig(std::uint32_t delta, int numerator, int power, int clocks = 24,
                           int notes = 8) {
  return Meta(delta, 0x58, Bytes({numerator, power, clocks, notes}));
}
inline std::string Cue(std::uint32_t delta, std::string_view text) {
  return Meta(delta, 0x07, text);
}
// A set-tempo event: a quarter note of `micros` microseconds from here on.
inline std::string Tempo(std::uint32_t delta, std::uint32_t micros) {
  return Meta(delta, 0x51, BigEndian(micros, 3));
}
inline std::string NoteOn(std::uint32_t delta, int key) {
  return VarLen(delta) + Bytes({0x90, key, 0x40});
}
// A note-on and a note-off on `channel` (0 to 15, as the status byte counts
// them); a note-on of velocity 0 is a note-off too.
inline std::string NoteOnAt(std::uint32_t delta, int channel, int key, int velocity = 0x40) {
  return VarLen(delta) + Bytes({0x90 | channel, key, velocity});
}
inline std::string NoteOffAt(std::uint32_t delta, int channel, int key) {
  return VarLen(delta) + Bytes({0x80 | channel, key, 0x40});
}
inline std::string EndOfTrack() { return Meta(0, 0x2F, ""); }

inline std::string Chunk(std::string_view id, std::string_view body) {
  return std::string(id) + BigEndian(static_cast<std::uint32_t>(body.size()), 4) +
         std::string(body);
}
inline std::string Header(int format, int tracks, int division) {
  return Chunk("MThd", BigEndian(format, 2) + BigEndian(tracks, 2) + BigEndian(division, 2));
}
inline std::string Track(std::string_view events) { return Chunk("MTrk", events); }

// A file of format 1 (or 0 with one track) and 480 ticks per quarter note,
// each track ended properly.
inline std::string Song(std::initializer_list<std::string> tracks, int format = 1,
                        int division = 480) {
  std::string file = Header(format, static_cast<int>(tracks.size()), division);
  for (const std::string& events : tracks) file += Track(events + EndOfTrack());
  return file;
}

// A Yamaha XF file: `song` (a Standard MIDI File) with an information
// chunk naming it and a karaoke chunk holding `karaoke`, meta events whose
// end-of-track event is added, as XF files put them after the last track.
inline std::string XfSong(const std::string& song, std::string_view karaoke) {
  return song + Chunk("XFIH", Text(0, "XFhd:1999/01/01:JP:Pops:::m1:-:-:-:-:-:") + EndOfTrack()) +
         Chunk("XFKM", std::string(karaoke) + EndOfTrack());
}

// A note of a VOCALOID sequence: its tick from the file's start, its
// length and its lyric (bytes of the document's set), for VsqDocument.
struct VsqNote {
  int tick = 0;
  int length = 480;
  std::string lyric;
  int noteNumber = 60;
};

// The settings document a VOCALOID2 editor writes into a voice track: a
// singer at tick 0, then each note as [ID#nnnn] with its lyric handle.
inline std::string VsqDocument(std::initializer_list<VsqNote> notes, int preMeasure = 1) {
  std::string list = "[EventList]\n0=ID#0000\n";
  std::string ids = "[ID#0000]\nType=Singer\nIconHandle=h#0000\n";
  std::string handles =
      "[h#0000]\nIconID=$07010000\nIDS=Miku\nOriginal=0\nCaption=\nLength=1\nLanguage=0\n"
      "Program=0\n";
  int n = 1;
  for (const VsqNote& note : notes) {
    std::string number = std::to_string(n);
    number.insert(0, 4 - number.size(), '0');
    list += std::to_string(note.tick) + "=ID#" + number + "\n";
    ids += "[ID#" + number + "]\nType=Anote\nLength=" + std::to_string(note.length) +
           "\nNote#=" + std::to_string(note.noteNumber) +
           "\nDynamics=64\nPMBendDepth=8\nLyricHandle=h#" + number + "\n";
    handles += "[h#" + number + "]\nL0=\"" + note.lyric + "\",\"a\",0.000000,64,0,0\n";
    ++n;
  }
  int end = 0;
  for (const VsqNote& note : notes) end = std::max(end, note.tick + note.length);
  list += std::to_string(end) + "=EOS\n";
  return "[Common]\nVersion=DSB301\nName=Voice1\nColor=181,162,123\nDynamicsMode=1\nPlayMode=1\n"
         "[Master]\nPreMeasure=" +
         std::to_string(preMeasure) + "\n[Mixer]\nMasterFeder=0\nTracks=1\n" + list + ids + handles;
}

// A voice track's text events carrying `document` in numbered pieces of
// `size` bytes ("DM:0000:..."), as an editor writes at most 119 a piece.
inline std::string VsqPieces(std::string_view document, std::size_t size = 119) {
  std::string events;
  for (std::size_t at = 0, n = 0; at < document.size(); at += size, ++n) {
    std::string number = std::to_string(n);
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    events += Text(0, "DM:" + number + ":" + std::string(document.substr(at, size)));
  }
  return events;
}

// A VOCALOID sequence: a master track (4/4, the tempo `micros`) and one
// voice track named Voice1 with `document`.
inline std::string VsqSong(std::string_view document, std::uint32_t micros = 500'000) {
  return Song({Meta(0, 0x03, "Master Track") + TimeSig(0, 4, 2) + Tempo(0, micros),
               Meta(0, 0x03, "Voice1") + VsqPieces(document)});
}

inline std::string RiffChunk(std::string_view id, std::string_view body) {
  std::string chunk =
      std::string(id) + LittleEndian32(static_cast<std::uint32_t>(body.size())) + std::string(body);
  if (body.size() % 2 != 0) chunk += '\0';  // chunks are padded to an even length
  return chunk;
}
inline std::string Rmid(std::initializer_list<std::string> chunks) {
  std::string body = "RMID";
  for (const std::string& chunk : chunks) body += chunk;
  return RiffChunk("RIFF", body);
}

// A song large enough to be read as a stream (some 13 MB for 99,999
// measures): 4/4, then 3/4 from the middle on; on every beat a chord of
// four notes (running status) and the syllable "la"; and halfway through,
// a SysEx event longer than any piece the reader reads at once.
inline std::string LargeSong(int measures) {
  std::string signatures = TimeSig(0, 4, 2);
  std::string events;
  for (int m = 1; m <= measures; ++m) {
    const bool threeFour = m > measures / 2;
    if (m == measures / 2 + 1) {
      signatures += TimeSig(static_cast<std::uint32_t>(4 * 480 * (measures / 2)), 3, 2);
      events += VarLen(0) + Bytes({0xF0}) + VarLen(300'000) + std::string(299'999, '\x11') + "\xF7";
    }
    for (int beat = 1; beat <= (threeFour ? 3 : 4); ++beat) {
      events += Bytes({0x00, 0x90, 60, 100, 0x00, 64, 100, 0x00, 67, 100, 0x00, 72, 100});
      events += Lyric(0, "la");
      events += VarLen(480) + Bytes({60, 0, 0x00, 64, 0, 0x00, 67, 0, 0x00, 72, 0});
    }
  }
  return Song({signatures, events});
}

}  // namespace midi_bytes
