#include "ust/ust_file.h"

#include <algorithm>
#include <optional>

#include "base/encodings.h"
#include "base/numbers.h"
#include "base/stop.h"

namespace lyraskein {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The input's lines, a view each, without their line ends: CR LF, LF and a
// lone CR each end a line (as the line numbers of a failure count them), so
// that no value, a lyric least of all, ever holds a CR.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(at_, end - at_);
    at_ = end + (text_.substr(end).starts_with("\r\n") ? 2 : 1);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string_view WithoutMark(std::string_view input) {
  if (input.starts_with(kByteOrderMark)) input.remove_prefix(kByteOrderMark.size());
  return input;
}

// A section's name, "[#NAME]" → "NAME"; nothing for a line that is none.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trimmed(line);
  if (line.size() < 3 || !line.starts_with("[#") || !line.ends_with(']')) return std::nullopt;
  return line.substr(2, line.size() - 3);
}

bool IsNoteSection(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsDigit);
}

bool TryCount(std::string_view text, std::uint64_t& value) {
  return TryParseDecimalDigits(Trimmed(text), 12, value);
}

// The start of the last character of `text` at or after `from`: a suffix
// must start on a character, not on the second byte of a Shift_JIS one.
bool StartsCharacter(Encoding set, std::string_view text, std::size_t at) {
  std::size_t i = 0;
  while (i < at) i = CharacterEnd(set, text, i);
  return i == at;
}

// A tone suffix at the end of a lyric: a note name and its octave ("F4",
// "C#3"); gives where it starts.
bool HasToneSuffix(std::string_view text, Encoding set, std::size_t& start) {
  std::size_t i = text.size();
  if (i == 0 || !IsDigit(text[i - 1])) return false;
  while (i > 0 && IsDigit(text[i - 1])) --i;
  if (i > 0 && text[i - 1] == '#') --i;
  if (i == 0 || text[i - 1] < 'A' || text[i - 1] > 'G') return false;
  --i;
  if (i == 0 || !StartsCharacter(set, text, i)) return false;
  start = i;
  return true;
}

// A note as its section gives it.
struct NoteLines {
  std::string_view section;
  std::string_view length;
  std::string_view lyric;
  std::string_view noteNumber;
  std::string_view tempo;
};

[[noreturn]] void UstFailure(std::string why, std::string_view at, std::string_view input) {
  UnexpectedFailure(Failure::kInvalidUstFile, std::move(why),
                    static_cast<std::int64_t>(at.data() - input.data()));
}

// Hands the notes over as they come.
class UstReader {
 public:
  // `input`: the whole input, which the faults' offsets count from.
  UstReader(std::string_view input, EventSink& sink, UstSong& song)
      : input_(input), sink_(sink), song_(song) {}

  void Setting(std::string_view key, std::string_view value, std::string_view line) {
    if (key == "Tempo") {
      std::uint32_t micros = 0;
      if (!TryUstTempo(value, micros))
        UstFailure("Tempo=" + std::string(value) + " is no tempo", line, input_);
      song_.tempos.push_back(UstTempo{0, micros});
    } else if (key == "ProjectName") {
      song_.name = std::string(value);
    }
  }

  void Note(const NoteLines& note) {
    std::uint64_t length = 0;
    if (!TryCount(note.length, length) || length > UINT32_MAX) {
      UstFailure("note " + std::string(note.section) + ": Length=" + std::string(note.length) +
                     " is no length in ticks",
                 note.length.empty() ? note.section : note.length, input_);
    }
    std::uint64_t noteNumber = 60;
    if (!note.noteNumber.empty() && (!TryCount(note.noteNumber, noteNumber) || noteNumber > 127)) {
      UstFailure("note " + std::string(note.section) + ": NoteNum=" + std::string(note.noteNumber) +
                     " is no note number",
                 note.noteNumber, input_);
    }
    if (!note.tempo.empty()) {
      std::uint32_t micros = 0;
      if (!TryUstTempo(note.tempo, micros)) {
        UstFailure("note " + std::string(note.section) + ": Tempo=" + std::string(note.tempo) +
                       " is no tempo",
                   note.tempo, input_);
      }
      song_.tempos.push_back(UstTempo{tick_, micros});
    }
    const UstLyric shown = ShownUstLyric(note.lyric, song_.encoding);
    const std::uint64_t tick = tick_;
    tick_ += length;
    if (shown.kind == UstLyric::Kind::kRest) return;
    song_.sequence.notes.push_back(
        SequenceNote{tick, static_cast<std::uint32_t>(length), static_cast<int>(noteNumber),
                     std::string(ApplyValueRule(shown.text)), shown.kind == UstLyric::Kind::kHeld});
    const SequenceNote& added = song_.sequence.notes.back();
    const std::uint64_t gap = tick - sungUntil_;
    sungUntil_ = tick + length;
    if (!ShowsSyllable(added)) return;
    AddLyric(tick, ApplyValueRule(shown.text),
             any_ ? BreakAfterRest(gap, kUstTicksPerQuarter) : LineBreak::kNone);
    any_ = true;
  }

  std::int32_t Finish() {
    song_.lastTick = tick_;
    if (!any_) {
      FatalStop(Fatal::kNoLyrics,
                "nothing to convert: no note of the UTAU sequence sings a syllable");
    }
    VoiceTrack& voice = song_.sequence.voices.emplace_back();
    voice.track = 1;
    voice.name = song_.name;
    voice.notes = song_.sequence.notes.size();
    voice.syllables = static_cast<std::size_t>(
        std::count_if(song_.sequence.notes.begin(), song_.sequence.notes.end(), ShowsSyllable));
    song_.sequence.ust = true;
    song_.sequence.track = 1;
    return lastMeasure_;
  }

 private:
  // 4/4 throughout: a measure is four quarter notes.
  void AddLyric(std::uint64_t tick, std::string_view value, LineBreak breakBefore) {
    static constexpr std::string_view kBeats[] = {"1", "2", "3", "4"};
    constexpr std::uint64_t kBar = 4 * kUstTicksPerQuarter;
    const std::uint64_t measure = tick / kBar + 1;
    if (measure > INT32_MAX) UstFailure("a note past measure 2147483647", value, input_);
    std::string digits = std::to_string(measure);
    sink_.Add(EventEntry{digits, kBeats[(tick % kBar) / kUstTicksPerQuarter], EventKind::kLyric,
                         value, breakBefore, static_cast<std::int64_t>(tick)});
    lastMeasure_ = static_cast<std::int32_t>(measure);
  }

  std::string_view input_;
  EventSink& sink_;
  UstSong& song_;
  std::uint64_t tick_ = 0;
  std::uint64_t sungUntil_ = 0;
  bool any_ = false;
  std::int32_t lastMeasure_ = 0;
};

}  // namespace

bool IsUstFile(std::string_view input) {
  Lines lines(WithoutMark(input));
  std::string_view line;
  bool first = true;
  while (lines.Next(line)) {
    if (Trimmed(line).empty()) continue;
    const std::optional<std::string_view> section = SectionOf(line);
    if (first && (!section || (*section != "VERSION" && *section != "SETTING"))) return false;
    first = false;
    if (section && *section == "SETTING") return true;
    if (section && IsNoteSection(*section)) return false;
  }
  return false;
}

bool TryUstTempo(std::string_view text, std::uint32_t& microsPerQuarter) {
  text = Trimmed(text);
  std::uint64_t mantissa = 0;
  std::uint64_t scale = 1;
  bool digits = false;
  bool point = false;
  for (const char c : text) {
    if (IsDigit(c)) {
      if (mantissa > 100'000'000'000ULL) return false;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) scale *= 10;
      digits = true;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      return false;
    }
    if (scale > 1'000'000'000ULL) return false;
  }
  if (!digits || mantissa == 0) return false;
  // 60,000,000 microseconds a minute, over beats a minute = mantissa / scale.
  // At most 6 * 10^16 and 2 * 10^12: no overflow.
  const std::uint64_t numerator = std::uint64_t{60'000'000} * scale;
  const std::uint64_t micros = (2 * numerator + mantissa) / (2 * mantissa);
  if (micros == 0 || micros > 0xFFFFFF) return false;  // a set-tempo event's three bytes
  microsPerQuarter = static_cast<std::uint32_t>(micros);
  return true;
}

UstLyric ShownUstLyric(std::string_view lyric, Encoding set) {
  std::string_view text = Trimmed(lyric);
  if (text.starts_with('?')) text.remove_prefix(1);
  if (const std::size_t blank = text.find(' '); blank != std::string_view::npos) {
    text = Trimmed(text.substr(blank + 1));
  }
  if (std::size_t suffix = 0; HasToneSuffix(text, set, suffix)) text = text.substr(0, suffix);
  if (text.empty() || text == "R" || text == "r") return {UstLyric::Kind::kRest, {}};
  const std::string_view longVowel = set == Encoding::kUtf8 ? "\xE3\x83\xBC" : "\x81\x5B";
  if (text == "+" || text == "+~" || text == "+*" || text == "-" || text == longVowel) {
    return {UstLyric::Kind::kHeld, {}};
  }
  return {UstLyric::Kind::kSyllable, text};
}

std::int32_t ReadUstSong(std::string_view input, EventSink& sink, UstSong& song) {
  const std::string_view text = WithoutMark(input);
  if (text.size() != input.size()) song.encoding = Encoding::kUtf8;
  // The set is named before the first note.
  {
    Lines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
      const std::optional<std::string_view> section = SectionOf(line);
      if (section && IsNoteSection(*section)) break;
      const std::string_view trimmed = Trimmed(line);
      if (trimmed.starts_with("Charset=") &&
          EqualsIgnoringCase(Trimmed(trimmed.substr(8)), "UTF-8")) {
        song.encoding = Encoding::kUtf8;
      }
    }
  }
  UstReader reader(input, sink, song);
  Lines lines(text);
  std::string_view line;
  std::string_view section;
  std::optional<NoteLines> note;
  while (lines.Next(line)) {
    if (const std::optional<std::string_view> named = SectionOf(line)) {
      if (note) reader.Note(*note);
      note.reset();
      section = *named;
      if (section == "TRACKEND") break;
      if (IsNoteSection(section)) {
        note.emplace();
        note->section = Trimmed(line);
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (section == "SETTING") {
      reader.Setting(key, value, line);
    } else if (note) {
      if (key == "Length") note->length = value;
      if (key == "Lyric") note->lyric = value;
      if (key == "NoteNum") note->noteNumber = value;
      if (key == "Tempo") note->tempo = value;
    }
  }
  if (note) reader.Note(*note);
  return reader.Finish();
}

}  // namespace lyraskein
