/*
 * Flattens the placed phrases into one list of notes, picks a beat grid from their start times and
 * the quarter lengths found there, then fixes each note's beat before any text is written. The
 * beats come first because a note's length is cut by the beat of the note after it. Text gathers
 * in a buffer that goes to the sink in pieces, and the result reports the grid with the largest
 * timing error.
 */
#include "lyrics/ultrastar_writer.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lyraskein {

namespace {

// A header value: a line end would end it.
std::string HeaderValue(std::string_view text, std::string_view missing) {
  // Line ends are removed, not replaced by a blank. Trimming follows, so a value of nothing but
  // blanks and line ends also becomes `missing`.
  std::string value;
  for (const char c : text) {
    if (c != '\n' && c != '\r') value += c;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && blank(value.back())) value.pop_back();
  value.erase(value.begin(), std::find_if_not(value.begin(), value.end(), blank));
  return value.empty() ? std::string(missing) : value;
}

// The quarter notes the song's tempos make at the notes' starts, those
// under the most notes first.
std::vector<std::uint64_t> QuartersAtNotes(const std::vector<std::uint64_t>& ticks,
                                           const UltraStarTiming& timing) {
  std::map<std::uint64_t, std::size_t> counts;
  for (const std::uint64_t tick : ticks) {
    // Measured over the quarter ahead of the note, so one that crosses a tempo change counts with
    // its mixed length. Zero is left out because ChooseGrid divides by these lengths.
    const std::uint64_t quarter =
        timing.microsAt(tick + timing.ticksPerQuarter) - timing.microsAt(tick);
    if (quarter != 0) ++counts[quarter];
  }
  // The map is ordered by length, so among equal counts the stable sort keeps the shorter quarter
  // first.
  std::vector<std::pair<std::uint64_t, std::size_t>> byCount(counts.begin(), counts.end());
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::uint64_t> quarters;
  for (const auto& [quarter, count] : byCount) quarters.push_back(quarter);
  // No tempo of any length: the default one.
  if (quarters.empty()) quarters.push_back(500'000);
  return quarters;
}

}  // namespace

UltraStarResult WriteUltraStar(const UltraStarHeader& header, const Placement& placement,
                               int octaves, const UltraStarTiming& timing, ScriptSink& sink) {
  // Pointers into `placement`, in one list so that a note can be held against the next across a
  // phrase's end.
  std::vector<const PlacedNote*> notes;
  std::vector<std::size_t> phraseEnds;  // the index of each phrase's last note
  for (const std::vector<PlacedNote>& phrase : placement.phrases) {
    for (const PlacedNote& note : phrase) notes.push_back(&note);
    // Relies on no phrase being empty: an empty first one would wrap this index.
    phraseEnds.push_back(notes.size() - 1);
  }
  std::vector<std::uint64_t> ticks, starts;
  for (const PlacedNote* note : notes) {
    ticks.push_back(note->start);
    starts.push_back(timing.microsAt(note->start));
  }
  UltraStarResult result;
  result.grid = ChooseGrid(starts, QuartersAtNotes(ticks, timing));
  const UltraStarGrid& grid = result.grid;
  // Beats later than the one before, even on the finest grid tried.
  std::vector<std::int64_t> beats;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    std::int64_t beat = grid.BeatAt(starts[i]);
    // Two notes that both round to beat 7 become 7 and 8. The error is taken after this shift and
    // so includes it.
    if (!beats.empty()) beat = std::max(beat, beats.back() + 1);
    beats.push_back(beat);
    const std::int64_t error = grid.MicrosAt(beat) - static_cast<std::int64_t>(starts[i]);
    result.largestError =
        std::max(result.largestError, static_cast<std::uint64_t>(error < 0 ? -error : error));
  }

  // Together with the maker this must begin with kUltraStarStart; the fallback "lyraskein" keeps
  // that true for an empty maker.
  std::string out = "#VERSION:1.1.0\n#CREATOR:";
  out.append(HeaderValue(header.maker, "lyraskein")).append("\n");
  out.append("#TITLE:").append(HeaderValue(header.title, "Unknown")).append("\n");
  out.append("#ARTIST:").append(HeaderValue(header.artist, "Unknown")).append("\n");
  const std::string audio = HeaderValue(header.audio, "song.ogg");
  out.append("#MP3:").append(audio).append("\n");
  out.append("#AUDIO:").append(audio).append("\n");
  out.append("#BPM:").append(grid.BpmText()).append("\n");
  out.append("#GAP:").append(std::to_string(grid.gapMillis)).append("\n");
  std::size_t phrase = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const PlacedNote& note = *notes[i];
    std::int64_t length =
        std::max<std::int64_t>(1, grid.BeatAt(timing.microsAt(note.end)) - beats[i]);
    // Beats strictly rise, so the cut leaves at least 1: a note on beat 10 ending at 15, with the
    // next on 14, gets 4.
    if (i + 1 < notes.size()) length = std::min(length, beats[i + 1] - beats[i]);
    // Pitch counts semitones from middle C: two above it with `octaves` at -1 gives 2 - 12 = -10.
    const std::int32_t pitch = note.key - kMiddleC + 12 * octaves;
    out.append(note.kind == PlacedNote::Kind::kFreestyle ? "F " : ": ");
    out.append(std::to_string(beats[i])).append(" ").append(std::to_string(length)).append(" ");
    out.append(std::to_string(pitch)).append(" ").append(note.text).append("\n");
    if (i == phraseEnds[phrase]) {
      // The break stands no later than the next phrase's first beat, as the length was cut to it.
      // The last phrase gets none, since "E" closes it.
      if (i + 1 < notes.size())
        out.append("- ").append(std::to_string(beats[i] + length)).append("\n");
      ++phrase;
    }
    if (out.size() >= 4096) {
      sink.Write(out);
      out.clear();
    }
  }
  out.append("E\n");
  sink.Write(out);
  return result;
}

}  // namespace lyraskein
