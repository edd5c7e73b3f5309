#include "cli/script_paths.h"

#include <string_view>

#include "base/bytes.h"

namespace lyraskein {

namespace {

// The format's own extension, with its dot.
std::string_view ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kLrc:
      return ".lrc";
    case OutputFormat::kAss:
      return ".ass";
    case OutputFormat::kUltraStar:
      return ".txt";
    case OutputFormat::kWrd:
      break;
  }
  return ".wrd";
}

}  // namespace

OutputFormat FormatOfOutput(const std::string& outputPath) {
  const std::string upper = AsciiUpper(outputPath);
  for (const OutputFormat format : {OutputFormat::kLrc, OutputFormat::kAss}) {
    const std::string extension = AsciiUpper(ExtensionOf(format));
    // A name that is the extension alone is a hidden file's, of no format.
    if (upper.ends_with(extension) && upper.size() > extension.size() &&
        upper[upper.size() - extension.size() - 1] != '/') {
      return format;
    }
  }
  return OutputFormat::kWrd;
}

std::string ScriptPathBeside(const std::string& inputPath, OutputFormat format) {
  const std::size_t slash = inputPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = inputPath.rfind('.');
  // A dot that starts the name hides the file; it opens no extension.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  const std::string stem = inputPath.substr(0, hasExtension ? dot : inputPath.size());
  // A song folder of its own, as the games take them: song.kar gives
  // song/song.txt, never the event list song.txt beside it.
  // A Windows path may name its folders with "\\" too.
  if (format == OutputFormat::kUltraStar) {
    const std::size_t separator = stem.find_last_of("/\\");
    const std::string name = stem.substr(separator == std::string::npos ? 0 : separator + 1);
    return stem + "/" + name + std::string(ExtensionOf(format));
  }
  return stem + std::string(ExtensionOf(format));
}

}  // namespace lyraskein
