/*
 * Rebuilds a text document from numbered "DM:" pieces and reads its notes. TakeVsqPiece splits one
 * text into number and piece, and VsqPieces joins the pieces in order. ReadVsqDocument then works
 * in two passes: SplitSections gathers the values as text, and the event list is resolved against
 * them, from tick to ID section to lyric handle. Two passes let a section stand before or after
 * the line that names it.
 */
#include "midi/vsq_document.h"

#include <algorithm>
#include <map>

#include "base/numbers.h"

namespace lyraskein {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number of at most 18 digits.
bool TryDecimal(std::string_view text, std::uint64_t& value) {
  return TryParseDecimalDigits(text, 18, value);
}

// The same with a sign allowed, for Note# and PreMeasure.
bool TrySigned(std::string_view text, std::int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude = 0;
  if (!TryDecimal(negative ? text.substr(1) : text, magnitude)) return false;
  // Eighteen digits stay below 2^63, so neither the cast nor the negation can overflow.
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Blanks an editor or a hand may leave around a key or a value.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The '\r' goes too, since lines are split at '\n' alone and a CRLF file leaves one at each
  // line's end.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// One [ID#nnnn] section: only what a note needs.
struct EventSection {
  std::string_view type;
  std::string_view length;
  std::string_view noteNumber;
  std::string_view lyricHandle;
};

// The document read line by line into its sections' values, still as text.
struct Sections {
  std::string_view name;
  std::string_view preMeasure;
  bool eventList = false;
  bool endOfList = false;
  std::vector<std::pair<std::string_view, std::string_view>> listed;  // tick, ID
  std::map<std::string_view, EventSection> events;
  std::map<std::string_view, std::string_view> lyrics;  // handle, its L0 value
};

Sections SplitSections(std::string_view text) {
  Sections sections;
  std::string_view section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(start, end - start));
    // For a last line without '\n' this passes text.size(), which ends the loop.
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      if (section == "EventList") sections.eventList = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (section == "Common") {
      if (key == "Name") sections.name = value;
    } else if (section == "Master") {
      if (key == "PreMeasure") sections.preMeasure = value;
    } else if (section == "EventList") {
      // The first EOS closes the list for good: later entries are ignored, even under a second
      // [EventList] header.
      if (sections.endOfList) continue;
      if (value == "EOS") {
        sections.endOfList = true;
        continue;
      }
      // One tick may name several events: "1920=ID#0001,ID#0002".
      std::size_t from = 0;
      // With <=, an empty value or a trailing comma still lists an empty ID. No section can match
      // it, so ReadVsqDocument refuses the document instead of passing over the gap.
      while (from <= value.size()) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string_view::npos) comma = value.size();
        sections.listed.emplace_back(key, Trimmed(value.substr(from, comma - from)));
        from = comma + 1;
      }
    } else if (section.starts_with("ID#")) {
      // The entry is made at the section's first key=value line. A section that comes twice shares
      // one entry, the later value of a key winning.
      EventSection& event = sections.events[section];
      if (key == "Type") event.type = value;
      if (key == "Length") event.length = value;
      if (key == "Note#") event.noteNumber = value;
      if (key == "LyricHandle") event.lyricHandle = value;
    } else if (section.starts_with("h#")) {
      if (key == "L0") sections.lyrics[section] = value;
    }
  }
  return sections;
}

}  // namespace

// Takes "DM:0001:[Common]" apart into 1 and "[Common]". At least one digit and the second colon
// are required; the piece itself may be empty, and it is a view into `data`.
bool TakeVsqPiece(std::string_view data, std::uint64_t& number, std::string_view& piece) {
  if (!data.starts_with("DM:")) return false;
  std::size_t i = 3;
  while (i < data.size() && IsDigit(data[i])) ++i;
  if (i == 3 || i >= data.size() || data[i] != ':') return false;
  if (!TryDecimal(data.substr(3, i - 3), number)) return false;
  piece = data.substr(i + 1);
  return true;
}

bool VsqPieces::Add(std::uint64_t number, std::string_view piece) {
  // Pieces are accepted strictly in sequence; a repeated or skipped number leaves the text and the
  // expected number as they were.
  if (number != next_) return false;
  text_.append(piece);
  ++next_;
  return true;
}

// Gives the first field of a comma-separated value. Unquoted, it runs to the first comma or the
// end; quoted, commas belong to it and a doubled quote stands for one, so "a""b",x yields a"b.
// Without a closing quote the rest of the value is taken.
std::string LyricOfHandle(std::string_view value) {
  std::string lyric;
  if (value.empty() || value[0] != '"') {
    return std::string(value.substr(0, value.find(',')));
  }
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] != '"') {
      lyric += value[i];
    } else if (i + 1 < value.size() && value[i + 1] == '"') {
      lyric += '"';
      ++i;
    } else {
      break;
    }
  }
  return lyric;
}

// Refuses the whole document at the first fault and puts the reason in `whyNot`, so a caller never
// gets part of the notes. `whyNot` is left alone on success.
std::optional<VsqDocument> ReadVsqDocument(std::string_view text, std::string& whyNot) {
  const Sections sections = SplitSections(text);
  if (!sections.eventList) {
    whyNot = "no [EventList]";
    return std::nullopt;
  }
  if (!sections.endOfList) {
    whyNot = "its [EventList] ends before its EOS";
    return std::nullopt;
  }
  VsqDocument document;
  document.name = std::string(sections.name);
  if (!sections.preMeasure.empty()) {
    std::int64_t bars = 0;
    // TrySigned accepts "-1", so the sign needs its own check.
    if (!TrySigned(sections.preMeasure, bars) || bars < 0) {
      whyNot = "PreMeasure=" + std::string(sections.preMeasure) + " is no number of bars";
      return std::nullopt;
    }
    document.preMeasure = bars;
  }
  for (const auto& [tickText, id] : sections.listed) {
    std::uint64_t tick = 0;
    if (!TryDecimal(tickText, tick)) {
      whyNot = "the event list's tick " + std::string(tickText) + " is no number";
      return std::nullopt;
    }
    const auto event = sections.events.find(id);
    if (event == sections.events.end()) {
      whyNot = "the event list names " + std::string(id) + ", which has no section";
      return std::nullopt;
    }
    const EventSection& found = event->second;
    // Other event types are skipped before their fields are looked at, though their tick and
    // section have already been checked.
    if (found.type != "Anote") continue;
    VsqNote note;
    note.tick = tick;
    std::uint64_t length = 0;
    std::int64_t noteNumber = 0;
    // The bounds make the two casts below lossless: a length must fit 32 bits, and a note number
    // must lie in 0 to 127.
    if (!TryDecimal(found.length, length) || length > UINT32_MAX ||
        !TrySigned(found.noteNumber, noteNumber) || noteNumber < 0 || noteNumber > 127) {
      whyNot = std::string(id) +
               " gives no note length and number (Length=" + std::string(found.length) +
               ", Note#=" + std::string(found.noteNumber) + ")";
      return std::nullopt;
    }
    note.length = static_cast<std::uint32_t>(length);
    note.noteNumber = static_cast<int>(noteNumber);
    // A note may have no lyric handle, but one that is named must lead to an L0 line.
    if (!found.lyricHandle.empty()) {
      const auto lyric = sections.lyrics.find(found.lyricHandle);
      if (lyric == sections.lyrics.end()) {
        whyNot = std::string(id) + " names the lyric handle " + std::string(found.lyricHandle) +
                 ", which has no L0 line";
        return std::nullopt;
      }
      note.lyric = LyricOfHandle(lyric->second);
    }
    document.notes.push_back(std::move(note));
  }
  // The list may be out of order in the file; a stable sort keeps notes on the same tick in the
  // order listed.
  std::stable_sort(document.notes.begin(), document.notes.end(),
                   [](const VsqNote& a, const VsqNote& b) { return a.tick < b.tick; });
  return document;
}

}  // namespace lyraskein
