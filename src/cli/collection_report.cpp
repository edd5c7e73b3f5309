#include "cli/collection_report.h"

#include <algorithm>
#include "base/stop.h"

namespace lyraskein {

namespace {

// The end of `text` that fits in `columns`, cut at a character's start.
std::string_view TailWithin(std::string_view text, int columns) {
  while (ColumnsOf(text) > columns) {
    text.remove_prefix(1);
    while (!text.empty() && (static_cast<unsigned char>(text[0]) & 0xC0) == 0x80) {
      text.remove_prefix(1);
    }
  }
  return text;
}

}  // namespace

int ColumnsOf(std::string_view text) {
  int columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    columns += byte >= 0xE1 && byte <= 0xEF ? 2 : 1;
  }
  return columns;
}

std::string SummaryLine(const Tally& tally) {
  const std::size_t songs =
      tally.converted + tally.kept + tally.noWords + tally.damaged + tally.notWritten + tally.left;
  std::string line = std::to_string(songs) + (songs == 1 ? " song: " : " songs: ") +
                     std::to_string(tally.converted) + " converted, " + std::to_string(tally.kept) +
                     " kept, " + std::to_string(tally.noWords) + " without words, " +
                     std::to_string(tally.damaged) + " damaged, " +
                     std::to_string(tally.notWritten) + " not written";
  if (tally.left != 0) line += ", " + std::to_string(tally.left) + " not started (interrupted)";
  return line;
}

int CollectionStatus(const Tally& tally, bool foldersUnread) {
  if (tally.damaged != 0 || foldersUnread) return kExitUnexpected;
  if (tally.noWords != 0 || tally.notWritten != 0) return kExitFatal;
  return kExitSuccess;
}

std::string ProgressLine(std::size_t done, std::size_t total, std::size_t failures,
                         std::string_view current, int columns) {
  constexpr std::size_t kBarWidth = 20;
  const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
  std::string line = "[";
  line.append(filled, '#').append(kBarWidth - filled, '-').append("] ");
  line.append(std::to_string(done)).append("/").append(std::to_string(total));
  if (failures != 0) line.append(", ").append(std::to_string(failures)).append(" failed");
  const int room = columns - ColumnsOf(line) - 2;
  if (!current.empty() && room >= 4) {
    const bool whole = ColumnsOf(current) <= room;
    line += "  ";
    if (!whole) line += "...";
    line += TailWithin(current, whole ? room : room - 3);
  }
  return line;
}

int ProgressBar::Columns() const { return std::max(console_.TerminalColumns() - 1, 20); }

void ProgressBar::Draw(std::size_t done, std::size_t total, std::size_t failures,
                       std::string_view current) {
  const int columns = Columns();
  const std::string line = ProgressLine(done, total, failures, current, columns);
  std::string text = "\r";
  text.append(line).append(static_cast<std::size_t>(std::max(columns - ColumnsOf(line), 0)), ' ');
  console_.WriteStderr(text);
}

void ProgressBar::Clear() {
  std::string text = "\r";
  text.append(static_cast<std::size_t>(Columns()), ' ').append("\r");
  console_.WriteStderr(text);
}

}  // namespace lyraskein
