#include "midi/source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "midi_bytes.h"
#include "reading_helpers.h"
#include "run_stop.h"

namespace lyraskein {
namespace {

using midi_bytes::Bytes;

TEST(MidiFileReader, ReadsVariableLengthNumbersOfOneToFourBytes) {
  struct Case {
    std::string bytes;
    std::uint32_t value;
  };
  const Case cases[] = {
      {Bytes({0x00}), 0},
      {Bytes({0x7F}), 0x7F},
      {Bytes({0x81, 0x00}), 0x80},
      {Bytes({0xC0, 0x00}), 0x2000},
      {Bytes({0xFF, 0xFF, 0x7F}), 0x1FFFFF},
      {Bytes({0xFF, 0xFF, 0xFF, 0x7F}), 0x0FFFFFFF},
      {Bytes({0x81, 0x80, 0x80, 0x00}), 0x200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const std::string bytes = c.bytes + "tail";
    MidiFileReader reader(bytes);
    std::uint32_t value = 0;
    ASSERT_TRUE(reader.TryReadVariableLength(value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(reader.Offset(), c.bytes.size());
  }
}

TEST(MidiFileReader, ANumberCutOffByTheWindowLeavesTheOffsetAlone) {
  const std::string bytes = Bytes({0x00, 0x81, 0x82});
  MidiFileReader reader(bytes, 1, 3);
  std::uint32_t value = 7;
  EXPECT_FALSE(reader.TryReadVariableLength(value));
  EXPECT_EQ(reader.Offset(), 1u);
  EXPECT_EQ(value, 7u);
}

TEST(MidiFileReader, AFifthLengthByteStopsTheRunNamingTheFirst) {
  const std::string bytes = Bytes({0x00, 0x00, 0x81, 0x81, 0x81, 0x81, 0x01});
  MidiFileReader reader(bytes, 2, bytes.size());
  std::uint32_t value = 0;
  RunStop stop = StopOf([&] { reader.TryReadVariableLength(value); });
  EXPECT_EQ(stop.message, "byte 2: variable-length number longer than four bytes");
}

TEST(MidiFileReader, ReadsBigEndianAndStopsAtTheWindowsEnd) {
  const std::string bytes = Bytes({0x12, 0x34, 0x56, 0x78, 0x9A});
  MidiFileReader reader(bytes, 0, 4);
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.TryReadBigEndian(2, value));
  EXPECT_EQ(value, 0x1234u);
  EXPECT_FALSE(reader.TryReadBigEndian(4, value));  // byte 4 lies outside the window
  ASSERT_TRUE(reader.TryReadBigEndian(2, value));
  EXPECT_EQ(value, 0x5678u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(reader.TryReadByte(byte));
}

TEST(MidiSource, HeldAndStreamedGiveTheSameBytesAndFindTheSameTexts) {
  // "MTrk" at the start, across every boundary of short reads, and at the end.
  const std::string file =
      "MTrk" + std::string(9, 'x') + "MTrk" + std::string(5, 'M') + "MTr" + "MTrk";
  const HeldMidiSource held(file);
  for (const std::size_t pieces : {1, 3, 5, 1 << 20}) {
    MemoryStream stream(file, pieces);
    const StreamedMidiSource streamed(stream);
    ASSERT_EQ(streamed.size(), held.size());
    for (std::size_t from = 0; from <= file.size(); ++from) {
      for (std::size_t end = from; end <= file.size(); ++end) {
        SCOPED_TRACE(std::to_string(pieces) + " bytes a read, from " + std::to_string(from) +
                     " to " + std::to_string(end));
        ASSERT_EQ(streamed.Find("MTrk", from, end), held.Find("MTrk", from, end));
        std::string heldBuffer, streamedBuffer;
        const std::string_view whole = held.Get(from, end, 4, 4, heldBuffer);
        ASSERT_EQ(whole, std::string_view(file).substr(from, end - from));
        // At least `least`, at most `most`, and always the file's own bytes.
        const std::string_view part = streamed.Get(from, end, 4, 6, streamedBuffer);
        ASSERT_GE(part.size(), std::min<std::size_t>(4, end - from));
        ASSERT_LE(part.size(), 6u);
        ASSERT_EQ(part, whole.substr(0, part.size()));
      }
    }
  }
}

}  // namespace
}  // namespace lyraskein
