// Where a script's bytes go: a file, standard output, or memory. Nothing in
// it is about WRD, so the system layer can offer it without the writer.
#pragma once

#include <string_view>

namespace lyraskein {

// Write may end the run as an unexpected failure.
class ScriptSink {
 public:
  ScriptSink() = default;
  ScriptSink(const ScriptSink&) = delete;
  ScriptSink& operator=(const ScriptSink&) = delete;
  virtual ~ScriptSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace lyraskein
