#include "writer/script_lines.h"

#include <algorithm>
#include <string>

#include "base/encodings.h"
#include "base/bytes.h"
#include "base/numbers.h"

namespace lyraskein {

void ScriptBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty text may have no bytes to point at
  if (bytes.size() > kBlockSize - used_) {
    Flush();
    if (bytes.size() > kBlockSize) {  // a text joined from very many events
      sink_.Write(bytes);
      return;
    }
  }
  CopyBytes(block_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void ScriptBuffer::Flush() {
  if (used_ != 0) sink_.Write(std::string_view(block_.get(), used_));
  used_ = 0;
}

std::string_view LocateLine(char (&text)[64], std::int64_t line, std::int64_t column) {
  char* const end = text + sizeof text;
  char* start = end;
  *--start = '\n';
  *--start = '\r';
  *--start = ';';
  *--start = ')';
  start = DigitsBefore(start, static_cast<std::uint64_t>(column));
  *--start = ';';
  start = DigitsBefore(start, static_cast<std::uint64_t>(line));
  constexpr std::string_view kLocate = "@LOCATE(";
  start -= kLocate.size();
  kLocate.copy(start, kLocate.size());
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

void AppendModeLine(ScriptBuffer& out, std::int32_t n) {
  std::string line = "@WMODE(";
  AppendDecimal(line, n);
  line += ");";
  line += kLineEnd;
  out.Append(line);
}

std::int32_t ModeNumber(std::int32_t denominator) { return 96 / denominator - 1; }

std::string_view EndingBeforeMore(std::string_view text) {
  return !text.empty() && text.back() == ';' ? " " : "";
}

void AppendTextLines(ScriptBuffer& out, Encoding encoding, std::string_view text,
                     std::string_view ending, bool continued) {
  const std::size_t endBytes = ending.size() + (continued ? 1 : 0);
  while (text.size() + endBytes > kLongestLine) {
    const std::size_t cut = CutPoint(encoding, text, kLongestLine - 1);
    out.Append(text.substr(0, cut));
    out.Append(";\r\n");
    text.remove_prefix(cut);
  }
  out.Append(text);
  out.Append(ending);
  out.Append(continued ? ";\r\n" : "\r\n");
}

std::size_t CutPoint(Encoding encoding, std::string_view text, std::size_t most) {
  std::size_t cut = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t next = CharacterEnd(encoding, text, i);
    if (next > most) break;
    i = next;
    const bool startsCommand = i < text.size() && (text[i] == '@' || text[i] == '^');
    if (text[i - 1] != ';' && !startsCommand) cut = i;
  }
  return cut != 0 ? cut : std::max<std::size_t>(1, std::min(i, most));
}

}  // namespace lyraskein
