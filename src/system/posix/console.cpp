// The POSIX system layer's console: standard output and error held open,
// written, their character set as the locale names it, and their width; and
// the converter between character sets: the C library's (iconv), and the
// program's own into ASCII.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/ascii_forms.h"
#include "base/bytes.h"
#include "base/encoding.h"
#include "base/text_converter.h"
#include "system/posix/posix_platform.h"

namespace lyraskein::posix {

// A closed standard output or error would hand its number to the next file
// opened, and a console message would then land in the input or the script.
// A read-only /dev/null in its place keeps the number taken and makes every
// write to it fail, as a write to a closed descriptor would.
void HoldClosedConsole() {
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int placeholder = ::open("/dev/null", O_RDONLY);
    if (placeholder >= 0 && placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

namespace {

// "UTF-8", "utf8", "UTF8": the names systems give the character set.
bool IsUtf8Name(std::string_view name) {
  std::string letters = AsciiUpper(name);
  std::erase_if(letters, [](char c) { return c == '-' || c == '_'; });
  return letters == "UTF8";
}

// The locale the environment asks for character types, by the POSIX order.
std::string_view ChosenLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// "ja_JP.UTF-8@variant" gives "UTF-8".
std::string_view CodesetOfLocaleName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  name.remove_prefix(dot + 1);
  return name.substr(0, name.find('@'));
}

// The C library's converter. Shift_JIS is CP932, Windows' own: its 5C is a
// backslash and 7E a tilde, where plain SHIFT_JIS has a yen sign and an
// overline that no other set here writes the same.
const char* IconvName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kShiftJis:
      return "CP932";
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kCp1252:
      return "CP1252";
    case Encoding::kLatin1:
      return "ISO-8859-1";
    case Encoding::kAscii:
      return "ASCII";
  }
  return "";
}

class IconvConverter : public TextConverter {
 public:
  explicit IconvConverter(iconv_t state) : state_(state) {}
  ~IconvConverter() override { ::iconv_close(state_); }

  bool Convert(std::string_view text, std::string& out) override {
    // No set here takes more than four bytes for a character of another.
    const std::size_t start = out.size();
    out.resize(start + 4 * text.size() + 4);
    char* in = const_cast<char*>(text.data());  // iconv's declaration; it only reads
    std::size_t inLeft = text.size();
    char* next = out.data() + start;
    std::size_t outLeft = out.size() - start;
    ::iconv(state_, nullptr, nullptr, nullptr, nullptr);
    const bool whole =
        ::iconv(state_, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1) &&
        ::iconv(state_, nullptr, nullptr, &next, &outLeft) != static_cast<std::size_t>(-1);
    out.resize(whole ? static_cast<std::size_t>(next - out.data()) : start);
    return whole;
  }

 private:
  iconv_t state_;
};

// Console messages are the last thing a run does; a console that is gone
// can't be told about it.
void WriteQuietly(int fd, std::string_view bytes) { WriteFully(fd, bytes); }

}  // namespace

std::unique_ptr<TextConverter> OpenConverter(Encoding from, Encoding to) {
  // iconv's "//TRANSLIT" differs from one C library to another, and with the
  // locale: the program's own table writes the same bytes everywhere.
  if (to == Encoding::kAscii) return OpenAsciiConverter(from);
  const iconv_t state = ::iconv_open(IconvName(to), IconvName(from));
  if (state == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvConverter>(state);
}

bool ConsoleWantsUtf8() {
  // The user's locale is asked for and put back at once: nothing else in a
  // run may depend on one.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = IsUtf8Name(::nl_langinfo(CODESET));
  } else {
    // A locale named but not installed (common in containers): the name
    // still says what the terminal shows.
    utf8 = IsUtf8Name(CodesetOfLocaleName(ChosenLocaleName()));
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

void WriteStdout(std::string_view bytes) { WriteQuietly(STDOUT_FILENO, bytes); }
void WriteStderr(std::string_view bytes) { WriteQuietly(STDERR_FILENO, bytes); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
int TerminalColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace lyraskein::posix
