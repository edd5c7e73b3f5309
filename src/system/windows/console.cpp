// The Windows system layer's console: messages written as Shift_JIS bytes
// whatever the console's code page, and its width; and the converter between
// character sets: the system's (code pages, through UTF-16), and the
// program's own into ASCII.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "base/ascii_forms.h"
#include "base/encoding.h"
#include "base/text_converter.h"
#include "system/windows/windows_platform.h"

namespace lyraskein::windows {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

UINT CodePageOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kShiftJis:
      return kShiftJisCodePage;
    case Encoding::kUtf8:
      return CP_UTF8;
    case Encoding::kCp1252:
      return 1252;
    case Encoding::kLatin1:
      return 28591;
    case Encoding::kAscii:
      return 20127;
  }
  return 0;
}

// Through UTF-16, refusing what the source does not hold and what the target
// could only approximate (no "best fit": a character is either itself or "?").
class CodePageConverter : public TextConverter {
 public:
  CodePageConverter(UINT from, UINT to) : from_(from), to_(to) {}

  bool Convert(std::string_view text, std::string& out) override {
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int units =
        ::MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(from_, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    // UTF-8 holds every character, and takes neither flag nor default.
    const bool utf8 = to_ == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int bytes =
        ::WideCharToMultiByte(to_, flags, wide.data(), units, nullptr, 0, nullptr, usedDefaultOut);
    if (bytes <= 0 || usedDefault) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    ::WideCharToMultiByte(to_, flags, wide.data(), units, out.data() + start, bytes, nullptr,
                          nullptr);
    return true;
  }

 private:
  UINT from_;
  UINT to_;
};

}  // namespace

// Console messages are Shift_JIS bytes, as a Japanese console shows them and
// as a pipe or a file receives them. A console set to another code page
// shows bytes in its own, so there they go as the characters they stand for.
void WriteConsoleText(DWORD which, std::string_view bytes) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || bytes.empty()) return;
  if (IsConsole(handle) && ::GetConsoleOutputCP() != kShiftJisCodePage) {
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int length = ::MultiByteToWideChar(kShiftJisCodePage, 0, bytes.data(), size, nullptr, 0);
    if (length > 0) {
      std::wstring text(static_cast<std::size_t>(length), L'\0');
      ::MultiByteToWideChar(kShiftJisCodePage, 0, bytes.data(), size, text.data(), length);
      DWORD written = 0;
      ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      return;
    }
  }
  // The last thing a run does; a console that is gone can't be told about it.
  WriteFully(handle, bytes);
}

std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to) {
  // Code page 20127 has no form for é, and the system's best fit is not the
  // table the POSIX program writes with: the program's own is on both.
  if (to == Encoding::kAscii) return OpenAsciiConverter(from);
  if (!::IsValidCodePage(CodePageOf(from)) || !::IsValidCodePage(CodePageOf(to))) return nullptr;
  return std::make_unique<CodePageConverter>(CodePageOf(from), CodePageOf(to));
}

bool StderrIsTerminal() { return IsConsole(::GetStdHandle(STD_ERROR_HANDLE)); }
int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return 80;
}

}  // namespace lyraskein::windows
