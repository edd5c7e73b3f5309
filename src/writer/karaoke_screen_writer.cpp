#include "writer/karaoke_screen_writer.h"

#include "base/bytes.h"

namespace lyraskein {

namespace {

// Colour 8 hides what the player prints on a terminal; nothing of the
// display is ever written in it. A terminal keeps a text hidden until
// colour 0 resets it: a colour set after 8 alone would hide the words too.
constexpr std::int32_t kHidden = 8;
constexpr std::int32_t kReset = 0;

}  // namespace

void KaraokeScreenWriter::Finish() {
  Park();
  out_.Flush();
}

void KaraokeScreenWriter::MoveTo(std::int64_t row, std::int64_t column) {
  AppendLocateLine(out_, row, column);
  parked_ = false;
}

void KaraokeScreenWriter::SetColor(std::int32_t color) {
  if (color == color_) return;
  if (hidden_ && color != kReset) AppendColorLine(out_, kReset);
  hidden_ = color == kHidden;
  color_ = color;
  AppendColorLine(out_, color);
}

void KaraokeScreenWriter::WriteText(std::string_view text, bool hyphen) {
  AppendTextLines(out_, encoding_, text, hyphen ? "-" : EndingBeforeMore(text), true);
}

void KaraokeScreenWriter::Clear(std::int64_t top, std::int64_t bottom) {
  AppendClearLine(out_, top, bottom);
  color_.reset();
}

void KaraokeScreenWriter::WaitUntil(std::int64_t step) {
  while (now_ < step) {
    Park();
    if (waitsSinceParked_ == kWaitsPerPark) {
      AppendLocateLine(out_, parkRow_, 1);
      waitsSinceParked_ = 0;
    }
    out_.Append(kLineEnd);
    ++waitsSinceParked_;
    ++now_;
    WriteModesUpTo(now_);
  }
}

void KaraokeScreenWriter::Park() {
  if (parked_) return;
  AppendLocateLine(out_, parkRow_, 1);
  SetColor(kHidden);
  parked_ = true;
  waitsSinceParked_ = 0;
}

void KaraokeScreenWriter::WriteModesUpTo(std::int64_t step) {
  while (nextMode_ < modes_.size() && modes_[nextMode_].step <= step) {
    AppendModeLine(out_, modes_[nextMode_++].n);
  }
}

}  // namespace lyraskein
