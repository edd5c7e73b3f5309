// The whole conversion in memory, as the command line runs it but without
// files: for tests and the fuzzer.
#pragma once

#include <string>
#include <string_view>

#include "run_control.h"
#include "script_sink.h"
#include "wrd_writer.h"

namespace lyraskein {

// Collects a script in memory.
class StringSink : public ScriptSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

// The script of a prepared song.
inline std::string WriteScript(const PreparedSong& song, bool noHyphen) {
  std::string script;
  StringSink sink(script);
  WriteWrdScript(song.table, song.MaxLyricWidth, noHyphen, song.encoding, sink);
  return script;
}

// Returns the script, or throws RunStop exactly as a run would end.
inline std::string ConvertEventList(std::string_view input, bool noHyphen,
                                    bool karaokeLayout = false) {
  return WriteScript(PrepareSong(input, karaokeLayout), noHyphen);
}

}  // namespace lyraskein
