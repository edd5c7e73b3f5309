#include "cli/messages.h"

#include "base/bytes.h"
#include "song/song.h"

#ifndef LYRASKEIN_VERSION
#error "LYRASKEIN_VERSION must be defined by the build (the project's version)"
#endif

namespace lyraskein {

namespace {

// Each text as Shift_JIS and as UTF-8 bytes, written out so that no compiler
// setting for the source's or the program's character set can change them.
struct Text {
  std::string_view shiftJis;
  std::string_view utf8;

  std::string_view In(Encoding console) const {
    return console == Encoding::kUtf8 ? utf8 : shiftJis;
  }
};

// 使用方法: Lyraskein  <入力タブ区切りテキストファイル>  <出力WRDファイル>  [/nohyphen]
constexpr Text kUsageLine1 = {
    "\x8Eg\x97p\x95\xFB\x96@: Lyraskein  <\x93\xFC\x97\xCD\x83^\x83u\x8B\xE6\x90\xD8\x82\xE8\x83"
    "e\x83L\x83X\x83g\x83t\x83@\x83"
    "C\x83\x8B>  <\x8Fo\x97\xCDWRD\x83t\x83@\x83"
    "C\x83\x8B>  [/nohyphen]",
    "\xE4\xBD\xBF\xE7\x94\xA8\xE6\x96\xB9\xE6\xB3\x95: Lyraskein  <\xE5\x85\xA5\xE5\x8A\x9B\xE3"
    "\x82\xBF\xE3\x83\x96\xE5\x8C\xBA\xE5\x88\x87\xE3\x82\x8A\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
    "\xE3\x83\x88\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB>  <\xE5\x87\xBA\xE5\x8A\x9B"
    "WRD\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB>  [/nohyphen]"};

// （"/nohyphen"は行末にハイフンを付けないオプションです）
constexpr Text kUsageLine2 = {
    "\x81i\"/nohyphen\"\x82\xCD\x8Ds\x96\x96\x82\xC9\x83n\x83"
    "C\x83t\x83\x93\x82\xF0\x95t\x82\xAF\x82\xC8\x82\xA2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5"
    "\x82\xB7\x81j",
    "\xEF\xBC\x88\"/nohyphen\"\xE3\x81\xAF\xE8\xA1\x8C\xE6\x9C\xAB\xE3\x81\xAB\xE3\x83\x8F\xE3\x82"
    "\xA4\xE3\x83\x95\xE3\x83\xB3\xE3\x82\x92\xE4\xBB\x98\xE3\x81\x91\xE3\x81\xAA\xE3\x81\x84\xE3"
    "\x82\xAA\xE3\x83\x97\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x99\xEF\xBC\x89"};

// 入力ファイルが違うか、歌詞がないようです。
constexpr Text kNoLyrics = {
    "\x93\xFC\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x88\xE1\x82\xA4\x82\xA9\x81"
    "A\x89\xCC\x8E\x8C\x82\xAA\x82\xC8\x82\xA2\x82\xE6\x82\xA4\x82\xC5\x82\xB7\x81"
    "B",
    "\xE5\x85\xA5\xE5\x8A\x9B\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE9\x81"
    "\x95\xE3\x81\x86\xE3\x81\x8B\xE3\x80\x81\xE6\xAD\x8C\xE8\xA9\x9E\xE3\x81\x8C\xE3\x81\xAA\xE3"
    "\x81\x84\xE3\x82\x88\xE3\x81\x86\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82"};

// WRDファイルの書き込みでエラーが発生しました。
constexpr Text kWriteError = {
    "WRD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD"
    "\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B",
    "WRD\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE6\x9B\xB8\xE3\x81\x8D\xE8"
    "\xBE\xBC\xE3\x81\xBF\xE3\x81\xA7\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\x8C\xE7\x99\xBA"
    "\xE7\x94\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82"};

// clang-format off
// The usage in Japanese: every form and switch, for --help.
constexpr Text kHelpUsage = {
    "\x8Eg\x97p\x95\xFB\x96@:\x0A  lyraskein INPUT OUTPUT.wrd [\x83X\x83" "C\x83" "b\x83`...]"
    "\x0A  lyraskein INPUT [\x83X\x83" "C\x83" "b\x83`...]\x0A  lyraskein --all PATH... [--fo"
    "rce] [--jobs N] [--verbose] [\x83X\x83" "C\x83" "b\x83`...]\x0A  lyraskein --info SONG\x0A  lyraskei"
    "n --help | -h | --version\x0A\x83X\x83" "C\x83" "b\x83`:\x0A  /nohyphen, --no-hyphen  \x8D"
    "s\x96\x96\x82\xC9\x83n\x83" "C\x83t\x83\x93\x82\xF0\x95t\x82\xAF\x82\xDC\x82\xB9\x82\xF1"
    "\x0A  /kar, --kar             \x83" "C\x83x\x83\x93\x83g\x83\x8A\x83X\x83g\x82\xF0\x8B\xC8"
    "\x8E\xA9\x90g\x82\xCC\x8Ds\x82\xC5\x95\xC0\x82\xD7\x82\xDC\x82\xB7\x0A  /karaoke, --kara"
    "oke     \x83J\x83\x89\x83I\x83P\x95\x5C\x8E\xA6\x81i\x89\xCC\x82\xA4\x91O\x82\xC6\x89\xCC"
    "\x82\xC1\x82\xBD\x8C\xE3\x82\xCC\x90" "F\x81j\x0A"
    "  /plain, --plain         \x88\xEA\x94\x8F\x82\xB8\x82\xC2\x82\xCC\x89\xCC\x8E\x8C\x81i\x8B\xC8\x82\xCC\x8A\xF9\x92\xE8\x82\xCD\x83J\x83\x89\x83I\x83P\x95\x5C\x8E\xA6\x82\xC5\x82\xB7\x81j\x0A"
    "  --colors=WAITING,SUNG   \x83J\x83\x89"
    "\x83I\x83P\x95\x5C\x8E\xA6\x82\xCC\x93\xF1\x82\xC2\x82\xCC\x90" "F\x0A  --ruby          "
    "        \x82\xD3\x82\xE8\x82\xAA\x82\xC8\x82\xF0\x8A\xBF\x8E\x9A\x82\xCC\x8C\xE3\x82\xC9"
    "\x81i \x81j\x82\xC5\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x0A"
    "  --no-ruby               \x83J\x83\x89\x83I\x83P\x95\x5C\x8E\xA6\x82\xC5\x8A\xBF\x8E\x9A\x82\xCC\x8F\xE3\x82\xCC\x82\xD3\x82\xE8\x82\xAA\x82\xC8\x82\xF0\x8Fo\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x0A"
    "  --from=ENC, --to=ENC   "
    " \x89\xCC\x8E\x8C\x82\xCC\x95\xB6\x8E\x9A\x83R\x81[\x83h\x81" "A\x83X\x83N\x83\x8A\x83v\x83"
    "g\x82\xCC\x95\xB6\x8E\x9A\x83R\x81[\x83h\x0A  --track N               N\x94\xD4\x96\xDA\x82"
    "\xCC\x83g\x83\x89\x83" "b\x83N\x82\xCC\x89\xCC\x8E\x8C\x82\xF0\x8Eg\x82\xA2\x82\xDC\x82\xB7"
    "\x0A"
    "  --format=wrd|lrc|ass    \x8Fo\x97\xCD\x82\xCC\x8C`\x8E\xAE\x81iLRC\x89\xCC\x8E\x8C\x81" "AASS\x8E\x9A\x96\x8B\x81" "B\x8A\xF9\x92\xE8\x82\xCD\x8Fo\x97\xCD\x96\xBC\x82\xCC\x8Ag\x92\xA3\x8Eq\x81j\x0A"
    "  --all PATH...           \x83t\x83H\x83\x8B\x83_\x93\xE0\x82\xCC\x91S\x8B\xC8\x82\xF0"
    "\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81i--force: \x8F\xE3\x8F\x91\x82\xAB\x81" "A--"
    "jobs N: \x95\xC0\x97\xF1\x90\x94\x81j\x0A"
    "  --verbose               --all\x82\xC5\x8E" "c\x82\xB5\x82\xBD\x8B\xC8\x82\xE0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x0A"
    "  --info SONG             \x8B\xC8\x82\xCC\x8F\xEE"
    "\x95\xF1\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x81i\x89\xBD\x82\xE0\x8F\x91\x82"
    "\xAB\x82\xDC\x82\xB9\x82\xF1\x81j\x0A",
    "\xE4\xBD\xBF\xE7\x94\xA8\xE6\x96\xB9\xE6\xB3\x95:\x0A  lyraskein INPUT OUTPUT.wrd [\xE3\x82"
    "\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81...]\x0A  lyraskein INPUT [\xE3\x82\xB9\xE3\x82\xA4"
    "\xE3\x83\x83\xE3\x83\x81...]\x0A  lyraskein --all PATH... [--force] [--jobs N] [--verbose] [\xE3\x82"
    "\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81...]\x0A  lyraskein --info SONG\x0A  lyraskein -"
    "-help | -h | --version\x0A\xE3\x82\xB9\xE3\x82\xA4\xE3\x83\x83\xE3\x83\x81:\x0A  /nohyph"
    "en, --no-hyphen  \xE8\xA1\x8C\xE6\x9C\xAB\xE3\x81\xAB\xE3\x83\x8F\xE3\x82\xA4\xE3\x83\x95"
    "\xE3\x83\xB3\xE3\x82\x92\xE4\xBB\x98\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\x0A"
    "  /kar, --kar             \xE3\x82\xA4\xE3\x83\x99\xE3\x83\xB3\xE3\x83\x88\xE3\x83\xAA\xE3"
    "\x82\xB9\xE3\x83\x88\xE3\x82\x92\xE6\x9B\xB2\xE8\x87\xAA\xE8\xBA\xAB\xE3\x81\xAE\xE8\xA1"
    "\x8C\xE3\x81\xA7\xE4\xB8\xA6\xE3\x81\xB9\xE3\x81\xBE\xE3\x81\x99\x0A  /karaoke, --karaok"
    "e     \xE3\x82\xAB\xE3\x83\xA9\xE3\x82\xAA\xE3\x82\xB1\xE8\xA1\xA8\xE7\xA4\xBA\xEF\xBC\x88"
    "\xE6\xAD\x8C\xE3\x81\x86\xE5\x89\x8D\xE3\x81\xA8\xE6\xAD\x8C\xE3\x81\xA3\xE3\x81\x9F\xE5"
    "\xBE\x8C\xE3\x81\xAE\xE8\x89\xB2\xEF\xBC\x89\x0A"
    "  /plain, --plain         \xE4\xB8\x80\xE6\x8B\x8D\xE3\x81\x9A\xE3\x81\xA4\xE3\x81\xAE\xE6\xAD\x8C\xE8\xA9\x9E\xEF\xBC\x88\xE6\x9B\xB2\xE3\x81\xAE\xE6\x97\xA2\xE5\xAE\x9A\xE3\x81\xAF\xE3\x82\xAB\xE3\x83\xA9\xE3\x82\xAA\xE3\x82\xB1\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\xA7\xE3\x81\x99\xEF\xBC\x89\x0A"
    "  --colors=WAITING,SUNG   \xE3\x82\xAB\xE3"
    "\x83\xA9\xE3\x82\xAA\xE3\x82\xB1\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\xAE\xE4\xBA\x8C\xE3\x81"
    "\xA4\xE3\x81\xAE\xE8\x89\xB2\x0A  --ruby                  \xE3\x81\xB5\xE3\x82\x8A\xE3\x81"
    "\x8C\xE3\x81\xAA\xE3\x82\x92\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xAE\xE5\xBE\x8C\xE3\x81\xAB"
    "\xEF\xBC\x88 \xEF\xBC\x89\xE3\x81\xA7\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\x97\xE3\x81\xBE\xE3"
    "\x81\x99\x0A"
    "  --no-ruby               \xE3\x82\xAB\xE3\x83\xA9\xE3\x82\xAA\xE3\x82\xB1\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\xA7\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xAE\xE4\xB8\x8A\xE3\x81\xAE\xE3\x81\xB5\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xAA\xE3\x82\x92\xE5\x87\xBA\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\x0A"
    "  --from=ENC, --to=ENC    \xE6\xAD\x8C\xE8\xA9\x9E\xE3\x81\xAE\xE6\x96\x87\xE5"
    "\xAD\x97\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89\xE3\x80\x81\xE3\x82\xB9\xE3\x82\xAF\xE3\x83"
    "\xAA\xE3\x83\x97\xE3\x83\x88\xE3\x81\xAE\xE6\x96\x87\xE5\xAD\x97\xE3\x82\xB3\xE3\x83\xBC"
    "\xE3\x83\x89\x0A  --track N               N\xE7\x95\xAA\xE7\x9B\xAE\xE3\x81\xAE\xE3\x83\x88"
    "\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xAF\xE3\x81\xAE\xE6\xAD\x8C\xE8\xA9\x9E\xE3\x82\x92\xE4"
    "\xBD\xBF\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99\x0A"
    "  --format=wrd|lrc|ass    \xE5\x87\xBA\xE5\x8A\x9B\xE3\x81\xAE\xE5\xBD\xA2\xE5\xBC\x8F\xEF\xBC\x88LRC\xE6\xAD\x8C\xE8\xA9\x9E\xE3\x80\x81" "ASS\xE5\xAD\x97\xE5\xB9\x95\xE3\x80\x82\xE6\x97\xA2\xE5\xAE\x9A\xE3\x81\xAF\xE5\x87\xBA\xE5\x8A\x9B\xE5\x90\x8D\xE3\x81\xAE\xE6\x8B\xA1\xE5\xBC\xB5\xE5\xAD\x90\xEF\xBC\x89\x0A"
    "  --all PATH...           \xE3\x83\x95\xE3"
    "\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE5\x86\x85\xE3\x81\xAE\xE5\x85\xA8\xE6\x9B\xB2\xE3\x82"
    "\x92\xE5\xA4\x89\xE6\x8F\x9B\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xEF\xBC\x88--force: \xE4"
    "\xB8\x8A\xE6\x9B\xB8\xE3\x81\x8D\xE3\x80\x81--jobs N: \xE4\xB8\xA6\xE5\x88\x97\xE6\x95\xB0"
    "\xEF\xBC\x89\x0A"
    "  --verbose               --all\xE3\x81\xA7\xE6\xAE\x8B\xE3\x81\x97\xE3\x81\x9F\xE6\x9B\xB2\xE3\x82\x82\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\x0A"
    "  --info SONG             \xE6\x9B\xB2\xE3\x81\xAE\xE6\x83\x85\xE5\xA0\xB1"
    "\xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xEF\xBC\x88\xE4"
    "\xBD\x95\xE3\x82\x82\xE6\x9B\xB8\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xEF\xBC"
    "\x89\x0A"};

// The whole usage in English: every form and switch, the statuses. Switches
// other sessions add (--karaoke, --colors, --ruby, --all, --force, --jobs)
// are written in here with theirs.
constexpr std::string_view kHelpDescription =
    "\n"
    "Usage: lyraskein INPUT OUTPUT.wrd [SWITCH...]\n"
    "       lyraskein INPUT [SWITCH...]\n"
    "       lyraskein --all PATH... [--force] [--jobs N] [--verbose] [SWITCH...]\n"
    "       lyraskein --info SONG\n"
    "       lyraskein --help | -h | --version\n"
    "\n"
    "Turns the lyrics of a song into a WRD script, which shows the words beat by\n"
    "beat in a MIDI player such as TiMidity++. INPUT is a MIDI or karaoke file\n"
    "(.mid, .kar, .rmi) or a sequencer's event list (tab-separated, Shift_JIS).\n"
    "A MIDI or karaoke file also gives word-timed LRC lyrics for a music player\n"
    "(OUTPUT.lrc) and ASS karaoke subtitles for a video (OUTPUT.ass).\n"
    "\n"
    "  INPUT        the song; a pipe such as /dev/stdin needs OUTPUT.wrd named\n"
    "  OUTPUT.wrd   the script to write; \"\" writes it to standard output.\n"
    "               Left out: INPUT's name with .wrd, beside it, where a player\n"
    "               looks for it. A switch in its place is taken as the switch;\n"
    "               anything else that begins with \"-\" is a slip, never a\n"
    "               file's name (write ./-NAME for such a file)\n"
    "\n"
    "Switches:\n"
    "  /nohyphen, --no-hyphen\n"
    "               never put a hyphen at a line break\n"
    "  /kar, --kar  lay an event list out in the song's own lines\n"
    "               (a MIDI file always is)\n"
    "  /karaoke, --karaoke\n"
    "               the karaoke display: the lines shown ahead in one colour,\n"
    "               each syllable lit in another as it is sung. A MIDI, karaoke\n"
    "               or RMID file gets it without the switch; an event list\n"
    "               gets the words beat by beat unless it is given\n"
    "  /plain, --plain\n"
    "               a song's words beat by beat instead of the karaoke display\n"
    "  --colors=WAITING,SUNG\n"
    "               the karaoke display's two colours (numbers, as @COLOR takes:\n"
    "               0 or 30 to 37; by default 0,31)\n"
    "  /ruby, --ruby\n"
    "               in the plain script, show the readings of a Yamaha XF\n"
    "               file's kanji after them, in parentheses. Left out, they are\n"
    "               not shown there; the karaoke display shows them above\n"
    "               their kanji\n"
    "  /noruby, --no-ruby\n"
    "               the karaoke display without the readings above the kanji\n"
    "  --from=ENCODING\n"
    "               the words' character set: utf-8, shift_jis, cp1252 or\n"
    "               latin1. Left out, it is guessed from the words\n"
    "  --to=ENCODING\n"
    "               write the words in utf-8 (a terminal in UTF-8), shift_jis\n"
    "               (Japanese words for TiMidity++'s X display or a Windows\n"
    "               player) or ascii (Latin words for those two: letters lose\n"
    "               their accents, typographic quotes and dashes become plain\n"
    "               ones). Left out, they keep their bytes\n"
    "  --track N    a MIDI file's words from track N (1: the first), instead of\n"
    "               the track with the most syllables\n"
    "  --format=wrd|lrc|ass\n"
    "               what to write: a WRD script, Enhanced LRC (each syllable\n"
    "               after its time, for music players) or ASS (karaoke subtitles\n"
    "               for video, each syllable wiped from the first colour of\n"
    "               --colors to the second as it is sung). Left out, OUTPUT's\n"
    "               extension says: .lrc, .ass, anything else WRD. It also names\n"
    "               the file beside the song and under --all (NAME.lrc, NAME.ass).\n"
    "               LRC and ASS are UTF-8 and take their times from a MIDI\n"
    "               file's tempo: an event list is refused\n"
    "\n"
    "  --all PATH...\n"
    "               every .mid, .kar and .rmi file in the folders and below, and\n"
    "               every song file named, into the script beside it (NAME.wrd);\n"
    "               the switches apply to each. A script that is there is kept\n"
    "  --force      with --all: replace the scripts that are there\n"
    "  --jobs N     with --all: N songs at a time (default: one per processor)\n"
    "  --verbose    with --all: name the songs whose scripts were kept too (by\n"
    "               default they are only counted in the summary)\n"
    "  --info SONG  what the song holds (its tracks, meters, length, which\n"
    "               words a conversion takes), on standard output; nothing is\n"
    "               written\n"
    "  -h, --help   show this help and exit, anywhere on the command line\n"
    "  --version    show the version and exit, anywhere on the command line\n"
    "\n"
    "The switches take any letter case, each at most once, in any order. A\n"
    "switch's value follows \"=\" or a space alike: --track=3 or --track 3,\n"
    "--from=cp1252 or --from cp1252, and so --to, --colors, --format and --jobs.\n"
    "\n"
    "Exit status:\n"
    "  0    the script was written (a damaged MIDI file read as far as its\n"
    "       meaning is clear says what was passed over on standard error)\n"
    "  1    a wrong command line, an input that is no file, nothing to convert\n"
    "       (no words), or an output that can't be created\n"
    "  217  anything else: an unreadable input, a bad number in it, a damaged\n"
    "       MIDI file, a write that fails part way\n"
    "  With --all, the worst of the songs: 1 for one without words or not\n"
    "  written, 217 for one damaged.\n"
    "\n"
    "Messages name the file and line at fault on standard error. When the\n"
    "script goes to standard output, every message goes to standard error.\n";

// clang-format on

}  // namespace

std::string DiagnosticLine(std::string_view line) {
  return std::string("lyraskein: ").append(line).append("\n");
}

std::string_view FailureWords(Failure kind) {
  switch (kind) {
    case Failure::kInvalidNumber:
      return "invalid number";
    case Failure::kInvalidMidiFile:
      return "invalid MIDI file";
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

std::string DamageWords(const MidiDamage& damage) {
  const std::string track = std::to_string(damage.track);
  const std::string bytes = std::to_string(damage.bytes);
  std::string line = "byte " + std::to_string(damage.offset) + ": ";
  switch (damage.kind) {
    case MidiDamage::Kind::kTracksMissing:
      return line + "the file ends after track " + track + ", though its header counts " +
             std::to_string(damage.counted) + "; the tracks there are converted";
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

std::string HelpText(Encoding console) {
  std::string text(kHelpUsage.In(console));
  return text.append(kHelpDescription);
}

std::string VersionText() { return "lyraskein " LYRASKEIN_VERSION "\n"; }

std::string_view MakerName() { return "lyraskein " LYRASKEIN_VERSION; }

}  // namespace lyraskein
