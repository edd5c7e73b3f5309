#include "cli/switch_values.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/encodings.h"
#include "base/numbers.h"
#include "cli/usage.h"

namespace lyraskein {

namespace {

// The words may come in any of the sets but ASCII, and a script is written
// for a player that shows UTF-8 or Shift_JIS, or for one that shows only
// ASCII right (its Latin letters without their accents).
constexpr Encoding kWordEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kCp1252,
                                       Encoding::kLatin1};
constexpr Encoding kScriptEncodings[] = {Encoding::kUtf8, Encoding::kShiftJis, Encoding::kAscii};

// The encoding `given` names; one not `accepted` is a wrong command line,
// and the report names those that are.
Encoding EncodingValue(const GivenValue& given, std::span<const Encoding> accepted) {
  const std::optional<Encoding> encoding = EncodingNamed(given.value);
  if (encoding && std::find(accepted.begin(), accepted.end(), *encoding) != accepted.end()) {
    return *encoding;
  }
  std::string names;
  for (const Encoding each : accepted) names.append(names.empty() ? "" : ", ").append(NameOf(each));
  ShowUsage("\"" + given.shown + "\": not an encoding for " + given.name + " (one of " + names +
            ")");
}

}  // namespace

Encoding WordsEncodingValue(const GivenValue& given) {
  return EncodingValue(given, kWordEncodings);
}

Encoding ScriptEncodingValue(const GivenValue& given) {
  return EncodingValue(given, kScriptEncodings);
}

KaraokeColors ColorsValue(const GivenValue& given) {
  const std::string_view value = given.value;
  const std::size_t comma = value.find(',');
  KaraokeColors colors;
  const bool numbers = comma != std::string_view::npos && comma > 0 && comma + 1 < value.size() &&
                       value.find_first_not_of("0123456789,") == std::string_view::npos &&
                       TryParseInteger(value.substr(0, comma), colors.waiting) &&
                       TryParseInteger(value.substr(comma + 1), colors.sung);
  if (!numbers || !AreKaraokeColors(colors)) {
    ShowUsage("\"" + given.shown +
              "\": not two colours WAITING,SUNG (each 0, the terminal's own, or 30 to 37, the two "
              "different; the others show differently in each display of the player)");
  }
  return colors;
}

std::size_t TrackValue(const GivenValue& given) {
  std::int32_t number = 0;
  if (!TryParseInteger(given.value, number) || number < 1 ||
      given.value.find_first_not_of("0123456789") != std::string::npos) {
    ShowUsage("--track: a track number from 1 must follow it, not \"" + given.value + "\"");
  }
  return static_cast<std::size_t>(number);
}

OutputFormat FormatValue(const GivenValue& given) {
  const std::string value = AsciiUpper(given.value);
  if (value == "WRD") return OutputFormat::kWrd;
  if (value == "LRC") return OutputFormat::kLrc;
  if (value == "ASS") return OutputFormat::kAss;
  if (value == "ULTRASTAR") return OutputFormat::kUltraStar;
  ShowUsage("\"" + given.shown + "\": not a format (wrd, lrc, ass or ultrastar)");
}

MelodyPick MelodyValue(const GivenValue& given) {
  const std::string_view value = given.value;
  const std::size_t colon = value.find(':');
  const std::string_view track = value.substr(0, colon);
  const std::string_view channel =
      colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
  std::int32_t trackNumber = 0;
  std::int32_t channelNumber = 0;
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const bool valid = digits(track) && TryParseInteger(track, trackNumber) && trackNumber >= 1 &&
                     (colon == std::string_view::npos ||
                      (digits(channel) && TryParseInteger(channel, channelNumber) &&
                       channelNumber >= 1 && channelNumber <= 16));
  if (!valid) {
    ShowUsage(
        "--melody: a track number from 1 must follow it, or N:C for its channel C (1 to "
        "16), not \"" +
        given.value + "\"");
  }
  return MelodyPick{static_cast<std::size_t>(trackNumber), channelNumber};
}

}  // namespace lyraskein
