#include "writer/script_lines.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/encodings.h"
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

namespace {

// A command line built in place, with no string to allocate: the plain
// script writes a position line every beat.
class CommandLine {
 public:
  explicit CommandLine(std::string_view name) {
    Text(name);
    Text("(");
  }

  void Text(std::string_view bytes) {
    bytes.copy(end_, bytes.size());
    end_ += bytes.size();
  }

  void Number(std::int64_t value) {
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* start = DigitsBefore(digitsEnd, magnitude);
    if (value < 0) *--start = '-';
    Text(std::string_view(start, static_cast<std::size_t>(digitsEnd - start)));
  }

  void AppendTo(ScriptBuffer& out) {
    Text(");\r\n");
    out.Append(std::string_view(text_, static_cast<std::size_t>(end_ - text_)));
  }

 private:
  // Room for the longest command: its name, three numbers of up to 20
  // characters, and what stands between them.
  char text_[128];
  char* end_ = text_;
};

}  // namespace

void AppendLocateLine(ScriptBuffer& out, std::int64_t line, std::int64_t column) {
  CommandLine command("@LOCATE");
  command.Number(line);
  command.Text(";");
  command.Number(column);
  command.AppendTo(out);
}

void AppendModeLine(ScriptBuffer& out, std::int32_t n) {
  CommandLine command("@WMODE");
  command.Number(n);
  command.AppendTo(out);
}

void AppendClearLine(ScriptBuffer& out, std::int64_t top, std::int64_t bottom) {
  CommandLine command("@TCLS");
  command.Text("1,");
  command.Number(top);
  command.Text(",");
  command.Number(kScreenColumns);
  command.Text(",");
  command.Number(bottom);
  command.Text(",0,32");
  command.AppendTo(out);
}

void AppendColorLine(ScriptBuffer& out, std::int32_t color) {
  CommandLine command("@COLOR");
  command.Number(color);
  command.AppendTo(out);
}

std::int32_t ModeNumber(std::int32_t denominator) { return 96 / denominator - 1; }

std::string_view EndingBeforeMore(std::string_view text) {
  return !text.empty() && text.back() == ';' ? " " : "";
}

std::int64_t WrittenWidth(Encoding encoding, std::string_view text) {
  return DisplayWidth(encoding, text) + static_cast<std::int64_t>(EndingBeforeMore(text).size());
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
