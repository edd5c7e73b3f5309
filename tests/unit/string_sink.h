// A script collected in memory, for the tests.
#pragma once

#include <string>
#include <string_view>

#include "base/script_sink.h"

namespace lyraskein {

// Appends every write to `out`, which must outlive the sink.
class StringSink : public ScriptSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

}  // namespace lyraskein
