/*
 * Turns the program's outcomes into console text: fatal stops, failures, damage in a MIDI file and
 * the version. Fatal stops are the only ones in Japanese; their bytes are held for both character
 * sets and picked by FatalMessage when it is called. The English texts take no character set.
 * FailureWords and DamageWords return bare phrases without a line end, while DiagnosticLine adds
 * the program's name and the line feed, so a caller can put a file's name in between. Nothing is
 * printed here and no state is kept.
 */
#include "cli/messages.h"

#include "base/bytes.h"
#include "cli/console_text.h"
#include "song/song.h"

#ifndef LYRASKEIN_VERSION
#error "LYRASKEIN_VERSION must be defined by the build (the project's version)"
#endif

namespace lyraskein {

namespace {

// 使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]
constexpr ConsoleText kUsageLine1 = {
    "\x8Eg\x97p\x95\xFB\x96@: Lyraskein  <\x93\xFC\x97\xCD\x83^\x83u\x8B\xE6\x90\xD8\x82\xE8\x83"
    "e\x83L\x83X\x83g\x83t\x83@\x83"
    "C\x83\x8B>  <\x8Fo\x97\xCDWRD\x83t\x83@\x83"
    "C\x83\x8B>  [/nohyphen]",
    "\xE4\xBD\xBF\xE7\x94\xA8\xE6\x96\xB9\xE6\xB3\x95: Lyraskein  <\xE5\x85\xA5\xE5\x8A\x9B\xE3"
    "\x82\xBF\xE3\x83\x96\xE5\x8C\xBA\xE5\x88\x87\xE3\x82\x8A\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
    "\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB>  <\xE5\x87\xBA\xE5\x8A\x9B"
    "WRD\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB>  [/nohyphen]"};

// （"/nohyphen"は行末にハイフンを付けないオプションです）
constexpr ConsoleText kUsageLine2 = {
    "\x81i\"/nohyphen\"\x82\xCD\x8Ds\x96\x96\x82\xC9\x83n\x83"
    "C\x83t\x83\x93\x82\xF0\x95t\x82\xAF\x82\xC8\x82\xA2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5"
    "\x82\xB7\x81j",
    "\xEF\xBC\x88\"/nohyphen\"\xE3\x81\xAF\xE8\xA1\x8C\xE6\x9C\xAB\xE3\x81\xAB\xE3\x83\x8F\xE3\x82"
    "\xA4\xE3\x83\x95\xE3\x83\xB3\xE3\x82\x92\xE4\xBB\x98\xE3\x81\x91\xE3\x81\xAA\xE3\x81\x84\xE3"
    "\x82\xAA\xE3\x83\x97\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x99\xEF\xBC\x89"};

// 入力ファイルが違うか、歌詞がないようです。
constexpr ConsoleText kNoLyrics = {
    "\x93\xFC\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x88\xE1\x82\xA4\x82\xA9\x81"
    "A\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81"
    "B",
    "\xE5\x85\xA5\xE5\x8A\x9B\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE9\x81"
    "\x95\xE3\x81\x86\xE3\x81\x8B\xE3\x80\x81\xE6\xAD\x8C\xE8\xA9\x9E\xE3\x81\x8C\xE3\x81\xAA\xE3"
    "\x81\x84\xE3\x82\x88\xE3\x81\x86\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82"};

// WRDファイルの書き込みでエラーが発生しました。
constexpr ConsoleText kWriteError = {
    "WRD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD"
    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
    "WRD\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE6\x9B\xB8\xE3\x81\x8D\xE8"
    "\xBE\xBC\xE3\x81\xBF\xE3\x81\xA7\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\x8C\xE7\x99\xBA"
    "\xE7\x94\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82"};

}  // namespace

// Adds exactly one line feed and does not look for one already there, so `line` must come without
// it.
std::string DiagnosticLine(std::string_view line) {
  return std::string("lyraskein: ").append(line).append("\n");
}

// The views point at string literals and stay valid as long as the program runs. There is no
// default case, so a compiler that checks switches can point out a new Failure without words; a
// value outside the cases reads "internal error".
std::string_view FailureWords(Failure kind) {
  switch (kind) {
    case Failure::kInvalidNumber:
      return "invalid number";
    case Failure::kInvalidMidiFile:
      return "invalid MIDI file";
    case Failure::kInvalidUstFile:
      return "invalid UST file";
    case Failure::kInvalidTimeSignature:
      return "invalid time signature";
    case Failure::kMeasureOutOfRange:
      return "measure out of range";
    case Failure::kBeatOutOfRange:
      return "beat out of range";
    case Failure::kNumeratorOutOfRange:
      return "numerator out of range";
    case Failure::kDivisionByZero:
      return "division by zero";
    case Failure::kCannotReadInput:
      return "cannot read input";
    case Failure::kCannotWriteOutput:
      return "cannot write output";
    case Failure::kCannotConvert:
      return "cannot convert";
  }
  return "internal error";
}

// Each line opens with the byte offset, then says what was found and what the reading made of it.
// Two fields serve one kind each: `counted` only for missing tracks, `next` only for a track that
// runs on. For example, offset 2999, track 2 and a header count of 5 give "byte 2999: the file
// ends after track 2, though its header counts 5; the tracks there are converted".
std::string DamageWords(const MidiDamage& damage) {
  const std::string track = std::to_string(damage.track);
  const std::string bytes = std::to_string(damage.bytes);
  std::string line = "byte " + std::to_string(damage.offset) + ": ";
  switch (damage.kind) {
    case MidiDamage::Kind::kTracksMissing:
      return line + "the file ends after track " + track + ", though its header counts " +
             std::to_string(damage.counted) + "; the tracks there are converted";
    // The kinds that end early differ in what is cut: here the file stops within a track, while an
    // end inside an event, further down, is told of the track itself.
    case MidiDamage::Kind::kTrackCut:
      return line + "the file ends inside track " + track + "; the words before it are converted";
    case MidiDamage::Kind::kJunkAfterTracks:
      return line + bytes + " bytes after track " + track + " are no chunk; they are passed over";
    case MidiDamage::Kind::kJunkBeforeTrack:
      return line + bytes + " bytes before track " + track + " are no chunk; they are passed over";
    case MidiDamage::Kind::kTrackRunsOn:
      return line + "track " + track + " runs on past its length, up to the next track at byte " +
             std::to_string(damage.next) + "; it is read to there";
    case MidiDamage::Kind::kBytesAfterEnd:
      return line + bytes + " bytes after the end of track " + track + "; they are passed over";
    case MidiDamage::Kind::kNoEndOfTrack:
      return line + "track " + track + " ends without its end-of-track event; it is read to its " +
             "last byte";
    case MidiDamage::Kind::kEndInsideEvent:
      return line + "track " + track + " ends inside an event; the words before it are converted";
  }
  return line;
}

// The usage text puts a line end only between its two lines; the one after the switch closes the
// last line for all kinds. A new message must therefore leave out its final line end, or an empty
// line would follow it.
std::string FatalMessage(Fatal which, Encoding console) {
  std::string text;
  switch (which) {
    case Fatal::kUsage:
      text.append(kUsageLine1.In(console)).append(kLineEnd);
      text.append(kUsageLine2.In(console));
      break;
    case Fatal::kNoLyrics:
      text.append(kNoLyrics.In(console));
      break;
    case Fatal::kWriteError:
      text.append(kWriteError.In(console));
      break;
  }
  return text.append(kLineEnd);
}

// The version is joined to the text by the compiler, so LYRASKEIN_VERSION must be defined as a
// quoted string literal; a bare number would not compile.
std::string VersionText() { return "lyraskein " LYRASKEIN_VERSION "\n"; }

// The same words as VersionText but without the line feed, as the name goes inside other text. It
// is a view of a literal, so callers may keep it.
std::string_view MakerName() { return "lyraskein " LYRASKEIN_VERSION; }

}  // namespace lyraskein
