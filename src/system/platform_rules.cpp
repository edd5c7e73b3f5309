#include "system/platform_rules.h"

#include <algorithm>
#include <utility>

#include "base/bytes.h"
#include "base/stop.h"

namespace lyraskein {

void ReadFailure(std::string detail) {
  UnexpectedFailure(Failure::kCannotReadInput, std::move(detail));
}

void WriteFailure(std::string detail) {
  UnexpectedFailure(Failure::kCannotWriteOutput, std::move(detail));
}

void InputTooLarge(const std::string& shownName) { ReadFailure(shownName + ": larger than 2 GiB"); }

void ReadToEnd(std::string& content, std::uint64_t most, const std::string& shownName,
               const ReadSome& readSome) {
  constexpr std::size_t kMostPerRead = std::size_t{1} << 20;
  for (;;) {
    if (content.size() > most) InputTooLarge(shownName);
    if (content.size() == content.capacity()) content.reserve(GrownCapacity(content));
    const std::size_t used = content.size();
    content.resize(used + std::min(content.capacity() - used, kMostPerRead));
    const std::size_t got = readSome(content.data() + used, content.size() - used);
    content.resize(used + got);
    if (got == 0) return;
  }
}

namespace {

template <typename Char>
std::basic_string<Char> TemporaryPathIn(std::basic_string_view<Char> target,
                                        std::basic_string_view<Char> separators,
                                        std::basic_string_view<Char> suffix) {
  constexpr std::size_t kLongestKeptName = 200;
  const std::size_t slash = target.find_last_of(separators);
  const std::size_t baseStart = slash == target.npos ? 0 : slash + 1;
  std::basic_string_view<Char> base = target.substr(baseStart);
  if (base.size() > kLongestKeptName) {
    std::size_t cut = kLongestKeptName;
    if constexpr (sizeof(Char) > 1) {
      if (base[cut - 1] >= 0xD800 && base[cut - 1] <= 0xDBFF) --cut;  // a high surrogate
    }
    base = base.substr(0, cut);
  }
  std::basic_string<Char> path(target.substr(0, baseStart));
  path += Char{'.'};
  path += base;
  for (const char c : std::string_view(".lyraskein-")) path += static_cast<Char>(c);
  path += suffix;
  return path;
}

// Each thread its own.
thread_local std::optional<FileIdentity> gLastInputFile;

}  // namespace

std::string TemporaryPath(std::string_view target, std::string_view suffix) {
  return TemporaryPathIn<char>(target, "/", suffix);
}

std::wstring TemporaryPath(std::wstring_view target, std::wstring_view suffix) {
  return TemporaryPathIn<wchar_t>(target, L"\\/", suffix);
}

void NoteInputFile(FileIdentity file) { gLastInputFile = file; }

std::optional<FileIdentity> InputFileReadLast() { return gLastInputFile; }

}  // namespace lyraskein
