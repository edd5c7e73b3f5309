// A run's input as the readers see it: held whole, or read as a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lyraskein {

// The bytes of a run's input: a string of its own, or memory held for it
// (a mapped file) with a check that the bytes are still those of the file.
// Views of View() stay valid while the buffer lives and is not assigned to.
class InputBuffer {
 public:
  InputBuffer() = default;
  InputBuffer(std::string bytes) : owned_(std::move(bytes)) {}  // NOLINT: a string is an input
  InputBuffer(std::string_view bytes, std::shared_ptr<const void> holder,
              std::function<void()> checkUnchanged)
      : held_(bytes), holder_(std::move(holder)), checkUnchanged_(std::move(checkUnchanged)) {}

  std::string_view View() const { return holder_ ? held_ : std::string_view(owned_); }

  // Ends the run (unexpected failure) when the file changed, shrank or could
  // not be read while the run held it; then every text seen may be wrong.
  void CheckUnchanged() const {
    if (checkUnchanged_) checkUnchanged_();
  }

 private:
  std::string owned_;
  std::string_view held_;
  std::shared_ptr<const void> holder_;
  std::function<void()> checkUnchanged_;
};

// How much of a streamed input is read at a time: little enough to stay in
// the processor's cache between the read and the scan, and for the buffer
// to cost no more than a few dozen fresh pages.
inline constexpr std::size_t kStreamPiece = std::size_t{128} << 10;

// An input read a piece at a time, by a reader that keeps only what it
// needs of it: no memory in proportion to the input, where holding a large
// one whole costs more than reading it.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Copies up to `size` bytes from byte `offset` on into `buffer` and
  // returns how many: fewer where the system gave fewer, 0 at the end.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // The input's size when it was opened.
  virtual std::uint64_t Size() const = 0;
  // As InputBuffer::CheckUnchanged, for the bytes read so far.
  virtual void CheckUnchanged() const = 0;
};

}  // namespace lyraskein
