// The whole conversion in memory, as the command line runs it but without
// files: for tests and the fuzzer.
#pragma once

#include <string>
#include <string_view>

#include "base/script_sink.h"
#include "song/song.h"
#include "string_sink.h"

namespace lyraskein {

// The script of a prepared song.
inline std::string ScriptOf(const PreparedSong& song, const ScriptOptions& options) {
  std::string script;
  StringSink sink(script);
  WriteScript(song, options, sink);
  return script;
}

// Returns the script, or throws RunStop exactly as a run would end.
inline std::string ConvertEventList(std::string_view input, bool noHyphen,
                                    bool karaokeLayout = false) {
  ReadOptions read;
  read.karaokeLayout = karaokeLayout;
  ScriptOptions options;
  options.NoHyphen = noHyphen;
  return ScriptOf(PrepareSong(input, read), options);
}

}  // namespace lyraskein
