// The rules both system layers share, without the disk: an input read to its
// end from a source that gives what it likes, the temporary file's name, and
// the input each thread read last.
#include "system/platform_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_stop.h"

namespace lyraskein {
namespace {

// A pipe that gives `bytes` in pieces no longer than `piece`, and notes how
// much each read asked for.
class FakePipe {
 public:
  FakePipe(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

  ReadSome Reader() {
    return [this](char* buffer, std::size_t size) {
      asked_.push_back(size);
      const std::size_t count = std::min({size, piece_, bytes_.size() - given_});
      std::copy_n(bytes_.data() + given_, count, buffer);
      given_ += count;
      return count;
    };
  }
  const std::vector<std::size_t>& Asked() const { return asked_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t given_ = 0;
  std::vector<std::size_t> asked_;
};

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST(ReadToEnd, ReadsEveryByteWhateverPiecesTheSourceGivesAtMostAMebibyteARead) {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  const struct {
    std::size_t size;
    std::size_t piece;
  } cases[] = {
      {0, 1},                              // an empty pipe
      {1000, 1},                           // a byte at a time
      {300'000, 4096},                     // a pipe's usual pieces, past the first growth
      {3 * kMebibyte + 5, 4 * kMebibyte},  // a source that would give more than asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in pieces of " << c.piece);
    const std::string expected = Bytes(c.size);
    FakePipe pipe(expected, c.piece);
    std::string content;
    ReadToEnd(content, kLargestInput, "pipe", pipe.Reader());
    EXPECT_TRUE(content == expected) << "read " << content.size() << " bytes";
    EXPECT_GT(*std::min_element(pipe.Asked().begin(), pipe.Asked().end()), 0u);
    EXPECT_LE(*std::max_element(pipe.Asked().begin(), pipe.Asked().end()), kMebibyte);
  }
}

TEST(ReadToEnd, AFileReadIntoItsReservedSizeAndOneByteMoreIsNeverMoved) {
  const std::string expected = Bytes(2'500'000);
  FakePipe file(expected, 65536);
  std::string content;
  content.reserve(expected.size() + 1);
  const char* const buffer = content.data();
  ReadToEnd(content, kLargestInput, "song.txt", file.Reader());
  EXPECT_TRUE(content == expected);
  EXPECT_EQ(content.data(), buffer) << "the buffer grew: the whole file was copied";
}

TEST(ReadToEnd, AnEndlessSourceEndsTheRunOnceItPassesTheLimit) {
  constexpr std::size_t kMost = std::size_t{3} << 20;
  std::size_t given = 0;
  std::string content;
  const RunStop stop = StopOf(
      [&] {
        // Endless but for a stop well past the limit, so that a missing
        // check fails the test instead of filling the memory.
        ReadToEnd(content, kMost, "/dev/zero", [&](char* buffer, std::size_t size) {
          if (given > 2 * kMost) return std::size_t{0};
          std::fill_n(buffer, size, '\0');
          given += size;
          return size;
        });
      },
      "the endless source was read on");
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.failure, Failure::kCannotReadInput);
  EXPECT_EQ(stop.message, "/dev/zero: larger than 2 GiB");
  EXPECT_GT(given, kMost);
  EXPECT_LE(given, kMost + (std::size_t{1} << 20)) << "read on a whole piece past the limit";
}

TEST(InputTooLarge, NamesTheInputAndTheLimit) {
  const RunStop stop = StopOf([] { InputTooLarge("huge.txt"); });
  EXPECT_EQ(stop.kind, RunStop::Kind::kUnexpected);
  EXPECT_EQ(stop.failure, Failure::kCannotReadInput);
  EXPECT_EQ(stop.message, "huge.txt: larger than 2 GiB");
  EXPECT_EQ(kLargestInput, std::uint64_t{2} << 30);
}

TEST(TemporaryPath, IsAHiddenNameInTheTargetsFolderWithALongNameCut) {
  const std::string longName = std::string(251, 'n') + ".wrd";  // 255 bytes, the most a name has
  const struct {
    std::string target;
    std::string expected;
  } cases[] = {
      {"song.wrd", ".song.wrd.lyraskein-XXXXXX"},
      {"songs/Folk/song.wrd", "songs/Folk/.song.wrd.lyraskein-XXXXXX"},
      {"/song.wrd", "/.song.wrd.lyraskein-XXXXXX"},
      {"a\\b.wrd", ".a\\b.wrd.lyraskein-XXXXXX"},  // a backslash is a letter of a POSIX name
      {"songs/" + longName, "songs/." + std::string(200, 'n') + ".lyraskein-XXXXXX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(TemporaryPath(c.target, "XXXXXX"), c.expected);
  }
}

TEST(TemporaryPath, OnWindowsEitherSlashEndsAFolderAndASurrogatePairIsNeverCut) {
  const wchar_t kHigh = 0xD83C;  // U+1F3B5, a musical note, as UTF-16
  const wchar_t kLow = 0xDFB5;
  const std::wstring pairAcrossTheCut = std::wstring(199, L'n') + kHigh + kLow + L".wrd";
  const std::wstring pairBeforeTheCut = std::wstring(198, L'n') + kHigh + kLow + L".wrd";
  const struct {
    const char* name;
    std::wstring target;
    std::wstring expected;
  } cases[] = {
      {"backslash", L"C:\\songs\\song.wrd", L"C:\\songs\\.song.wrd.lyraskein-ab12cd"},
      {"slash", L"C:/songs/song.wrd", L"C:/songs/.song.wrd.lyraskein-ab12cd"},
      {"no folder", L"song.wrd", L".song.wrd.lyraskein-ab12cd"},
      {"pair across the cut", L"C:\\" + pairAcrossTheCut,
       L"C:\\." + std::wstring(199, L'n') + L".lyraskein-ab12cd"},
      {"pair before the cut", L"C:\\" + pairBeforeTheCut,
       L"C:\\." + std::wstring(198, L'n') + kHigh + kLow + L".lyraskein-ab12cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(TemporaryPath(c.target, L"ab12cd") == c.expected);
  }
}

TEST(InputFileReadLast, IsEachThreadsOwn) {
  // Threads of their own: the test's thread keeps what the system layer noted.
  std::optional<FileIdentity> before, after, seenElsewhere, notedElsewhere;
  std::thread([&] {
    before = InputFileReadLast();
    NoteInputFile(FileIdentity{1, 42});
    std::thread([&] {
      seenElsewhere = InputFileReadLast();
      NoteInputFile(FileIdentity{2, 7});
      notedElsewhere = InputFileReadLast();
    }).join();
    after = InputFileReadLast();
  }).join();
  EXPECT_EQ(before, std::nullopt);
  EXPECT_EQ(seenElsewhere, std::nullopt);
  EXPECT_EQ(notedElsewhere, (FileIdentity{2, 7}));
  EXPECT_EQ(after, (FileIdentity{1, 42}));
}

}  // namespace
}  // namespace lyraskein
