// One line of a sequencer's event list, as every test builds it: the unit
// tests feed it to the readers, the end-to-end tests write it into files.
#pragma once

#include <string>
#include <string_view>

namespace event_lines {

// Number, track, channel, position, kind, gate, value, and the line end.
inline std::string EventLine(std::string_view position, std::string_view kind,
                             std::string_view value, std::string_view lineEnd = "\r\n") {
  std::string line = "1\t1\t--\t";
  for (std::string_view part :
       {position, std::string_view("\t"), kind, std::string_view("\t\t"), value, lineEnd}) {
    line += part;
  }
  return line;
}

}  // namespace event_lines
