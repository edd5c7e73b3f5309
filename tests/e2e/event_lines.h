// Event lists and expected scripts for end-to-end tests, built byte by byte.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "event_line.h"

namespace e2e {

// The kinds of field 5, as a sequencer writes them (Shift_JIS).
inline const std::string kTimeSignature = "\x94\x8F\x8E\x71\x8B\x4C\x8D\x86";  // 拍子記号
inline const std::string kLyric = "\x89\xCC\x8E\x8C";                          // 歌詞
inline const std::string kText = "\xC3\xB7\xBD\xC4";                           // ﾃｷｽﾄ

inline std::string EventAt(const std::string& position, const std::string& kind,
                           const std::string& value, const std::string& lineEnd = "\r\n") {
  return event_lines::EventLine(position, kind, value, lineEnd);
}

// "MMMMM:BB:000"; a negative measure keeps five bytes ("-0001").
inline std::string Position(int measure, int beat) {
  char text[32];
  std::snprintf(text, sizeof text, "%05d:%02d:000", measure, beat);
  return text;
}

inline std::string Lyric(int measure, int beat, const std::string& value) {
  return EventAt(Position(measure, beat), kLyric, value);
}
inline std::string Text(int measure, int beat, const std::string& value) {
  return EventAt(Position(measure, beat), kText, value);
}
inline std::string Signature(int measure, const std::string& value) {
  return EventAt(Position(measure, 1), kTimeSignature, value);
}

// Lines of the expected script.
inline std::string Mode(int n) { return "@WMODE(" + std::to_string(n) + ");\r\n"; }
inline std::string Beat(int line, int column, const std::string& text = "") {
  return "@LOCATE(" + std::to_string(line) + ";" + std::to_string(column) + ");\r\n" + text +
         "\r\n";
}
inline std::string EmptyBeats(int count, int line, int column) {
  std::string beats;
  for (int i = 0; i < count; ++i) beats += Beat(line, column);
  return beats;
}
inline const std::string kNewPage = "@TCLS(1,1,80,25,0,32);\r\n";

// Converts `events` from a file into a file; `extra` follows the two paths.
struct Conversion {
  RunResult run;
  bool created = false;  // whether the output file exists afterwards
  std::string script;
};

inline Conversion ConvertEvents(const std::string& events,
                                const std::vector<std::string>& extra = {}) {
  TempDir dir;
  WriteFile(dir / "in.txt", events);
  std::vector<std::string> args = {dir / "in.txt", dir / "out.wrd"};
  args.insert(args.end(), extra.begin(), extra.end());
  Conversion conversion;
  conversion.run = RunBinary(args);
  conversion.created = std::filesystem::exists(dir / "out.wrd");
  conversion.script = ReadFile(dir / "out.wrd");
  return conversion;
}

}  // namespace e2e
