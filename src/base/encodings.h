// The character set of a song's words: which one its texts are in, how wide
// they show on the text screen, where their characters and letters are, and
// turning them into another set for the player at hand.
//
// A text stays bytes throughout; these routines only read them as characters
// where a column, a cut or a letter depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <string>

#include "base/encoding.h"
#include "base/text_converter.h"

namespace lyraskein {

// The names the command line takes, in any case: "utf-8", "shift_jis",
// "cp1252", "latin1" and "ascii". Nothing for any other name.
std::optional<Encoding> EncodingNamed(std::string_view name);
std::string_view NameOf(Encoding encoding);

// The encoding of a song's words, judged once from all its texts, handed
// over one by one: UTF-8 when all are valid UTF-8 and some character takes
// several bytes; otherwise Shift_JIS for an event list (its format's own).
// For a MIDI file, Shift_JIS only when every byte above 7F is half-width
// katakana or pairs into a double-byte character within its text, and at
// least one pair is kana or a common (level-1) kanji; else CP1252, the usual
// set of karaoke files made on Western systems.
class EncodingGuess {
 public:
  explicit EncodingGuess(bool fromMidiFile) : fromMidiFile_(fromMidiFile) {}

  void Add(std::string_view text);
  // Whether no later text can change the answer.
  bool Settled() const { return !validUtf8_ && (!fromMidiFile_ || !pairsOnly_); }
  Encoding Result() const;

 private:
  bool fromMidiFile_;
  bool validUtf8_ = true;
  bool multiByte_ = false;
  bool pairsOnly_ = true;
  bool japaneseWords_ = false;
};

// The guess for `texts` (each with a Text()), handed over one by one.
template <typename Texts>
Encoding GuessEncoding(const Texts& texts, bool fromMidiFile) {
  EncodingGuess guess(fromMidiFile);
  for (std::size_t t = 0; t < texts.size() && !guess.Settled(); ++t) guess.Add(texts[t].Text());
  return guess.Result();
}

// Where the character that starts at byte `at` of `text` ends. A byte that
// starts no valid character is a character of its own.
// REQUIRES: at < text.size().
std::size_t CharacterEnd(Encoding encoding, std::string_view text, std::size_t at);

// The columns UTF-8 `text` takes on the screen (see DisplayWidth).
std::int64_t Utf8DisplayWidth(std::string_view text);

// The columns `text` takes on the screen: 1 for a single-byte character and
// for half-width katakana, 2 for a wide (East Asian Wide or Fullwidth)
// character, 0 for a combining mark. In Shift_JIS, the one-byte sets and
// ASCII this is the byte count. Inline: the writer asks it of every text.
inline std::int64_t DisplayWidth(Encoding encoding, std::string_view text) {
  return encoding == Encoding::kUtf8 ? Utf8DisplayWidth(text)
                                     : static_cast<std::int64_t>(text.size());
}

// Whether the first or the last character of `text` is a Latin letter, with
// or without diacritics (a, Z, é, ß, ñ, ä); never true of a byte inside a
// multi-byte character.
bool StartsWithLetter(Encoding encoding, std::string_view text);
bool EndsWithLetter(Encoding encoding, std::string_view text);

// The bytes of `text` that start no character of `set`: a byte CP1252
// leaves undefined, a Shift_JIS byte that is no character or a lead whose
// trail is not one, a UTF-8 sequence cut short or malformed, any byte above
// 7F in ASCII. Counted as RecodeText counts what it replaces, a character
// (as CharacterEnd steps) at a time.
struct StrayBytes {
  std::size_t count = 0;
  std::size_t first = 0;  // where the first one starts, when count != 0
};
StrayBytes FindStrayBytes(Encoding set, std::string_view text);

// Appends `text`, from `from`, as `converter` makes it to `out`; a character
// the target can't hold, or a byte that is no character of `from`, becomes
// "?". Returns how many were replaced.
std::size_t RecodeText(std::string_view text, Encoding from, TextConverter& converter,
                       std::string& out);

}  // namespace lyraskein
