#include "midi/title.h"

#include <utility>

#include "base/encodings.h"
#include "midi/track_decoder.h"
#include "midi/xf_words.h"

namespace lyraskein {

namespace {

constexpr std::size_t kLongestTitle = 160;
// A part keeps the bytes of the character that may cross kLongestTitle, so
// that the cut sees it whole: no character of any set is longer.
constexpr std::size_t kKeptBytes = kLongestTitle + 3;
constexpr std::string_view kTitleTag = "@T";
constexpr std::size_t kMostTitleTexts = 3;

std::string CleanTitle(std::string_view text) {
  std::string title;
  for (const char c : text) {
    const bool leading = title.empty() && (c == ' ' || c == '@' || c == '^');
    if (static_cast<unsigned char>(c) >= 0x20 && !leading) title += c;
  }
  return title;
}

// Whether a part names anything, whatever the set: a cut at a character
// boundary keeps no more than the first kLongestTitle bytes.
bool Names(std::string_view part) { return !CleanTitle(part.substr(0, kLongestTitle)).empty(); }

}  // namespace

std::string TitleText(std::string_view text, Encoding set) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = CharacterEnd(set, text, end);
    if (next > kLongestTitle) break;
    end = next;
  }
  return CleanTitle(text.substr(0, end));
}

std::string SongTitle::Text(Encoding set) const {
  std::string title;
  for (const std::string& part : parts_) {
    const std::string shown = TitleText(part, set);
    if (shown.empty()) continue;
    if (!title.empty()) title += " - ";
    title += shown;
  }
  return title;
}

std::string SongTitle::Name(Encoding set) const {
  return parts_.empty() ? std::string() : TitleText(parts_[0], set);
}

std::string SongTitle::Singer(Encoding set) const {
  return namesSinger_ && parts_.size() > 1 ? TitleText(parts_[1], set) : std::string();
}

void TitleFinder::AddXfNames(const XfSongNames& names) {
  if (!xf_.parts_.empty()) return;
  SongTitle title;
  bool any = false;
  for (const std::string_view name : {names.title, names.singer, names.lyricist}) {
    title.parts_.emplace_back(name.substr(0, kKeptBytes));
    any = any || Names(name);
  }
  title.namesSinger_ = true;
  if (any) xf_ = std::move(title);
}

void TitleFinder::AddMeta(std::size_t track, std::uint8_t metaType, std::string_view data) {
  if (metaType == kMetaTrackName && track == 0 && trackName_.parts_.empty() && Names(data)) {
    trackName_.parts_.emplace_back(data.substr(0, kKeptBytes));
  }
  if (metaType == kMetaText && data.starts_with(kTitleTag) &&
      karaoke_.parts_.size() < kMostTitleTexts) {
    const std::string_view part = data.substr(kTitleTag.size());
    if (Names(part)) karaoke_.parts_.emplace_back(part.substr(0, kKeptBytes));
  }
}

SongTitle TitleFinder::Title() const {
  return !xf_.parts_.empty() ? xf_ : !karaoke_.parts_.empty() ? karaoke_ : trackName_;
}

}  // namespace lyraskein
