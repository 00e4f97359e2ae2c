/*
 * Checks the ASCII85 stream coder in both directions, on fixed texts, damaged input and round
 * trips. Encode pushes bytes through an encoding stream into a memory target, and Decode pulls
 * text through a decoding stream until it answers -1. The text is complete only once the encoder
 * is closed, so results are read after that. BufferedTarget is a target with a small buffer of its
 * own, and its text must match Encode's.
 */
#include <gtest/gtest.h>

#include <string>

#include "jpeg/CodecStreamEntries.h"
#include "tests/jpeg/MemoryCodecStreams.h"

namespace {

std::string Encode(const std::vector<uint8_t>& bytes, int32_t* lineEnds = nullptr) {
  MemoryTargetStream target;
  CodecByteStream* s = Ascii85EncodeOpen(&target.stream);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(CodecWriteBlock(bytes.data(), 1, bytes.size(), s), bytes.size());
  int32_t n = Ascii85EncodeClose(s);
  if (lineEnds) *lineEnds = n;
  return std::string(target.bytes.begin(), target.bytes.end());
}

struct Decoded {
  std::vector<uint8_t> bytes;
  bool error;
};

Decoded Decode(const std::string& text) {
  MemorySourceStream source(std::vector<uint8_t>(text.begin(), text.end()), 7);
  CodecByteStream* s = Ascii85DecodeOpen(&source.stream);
  Decoded d;
  // -1 ends the data and a failure alike, and int16_t keeps it apart from a byte of 0xFF. The
  // error flag, read before the close, tells the two ends apart.
  for (int16_t c; (c = CodecGetByte(s)) != -1;) d.bytes.push_back(uint8_t(c));
  d.error = s->error != 0;
  Ascii85DecodeClose(s);
  return d;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Ascii85, EncodesGroupsZerosAndPartialGroups) {
  // A partial group of n bytes gives n + 1 digits: "abc" padded with a zero byte is 1633837824,
  // whose first base-85 digits 31, 25, 36, 61 plus 33 are the characters 64, 58, 69, 94.
  struct Case {
    std::vector<uint8_t> in;
    std::string out;
  } cases[] = {
      {{}, "~>"},
      {{0, 0, 0, 0}, "z~>"},
      {Bytes("abc"), std::string{char(64), char(58), char(69), char(94)} + "~>"},
      {Bytes("Hello, World!"), "87cURD_*#4DfTZ)+T~>"},
      {{0, 0, 0, 0, 0}, "z!!~>"},  // a partial group is never "z"
  };
  for (auto& c : cases) EXPECT_EQ(Encode(c.in), c.out);
}

TEST(Ascii85, BreaksLinesBeforeColumn64) {
  int32_t lines = 0;
  // A line breaks once it holds 64 characters or more. 1000 zero bytes are 250 "z": three lines of
  // 64 and a rest of 58 without a break.
  std::string zeros = Encode(std::vector<uint8_t>(1000, 0), &lines);
  EXPECT_EQ(zeros, std::string(64, 'z') + "\n" + std::string(64, 'z') + "\n" + std::string(64, 'z') +
                       "\n" + std::string(58, 'z') + "~>");
  EXPECT_EQ(lines, 3);

  // Groups are not split: 12 make only 60 characters, so a thirteenth joins and the line is 65
  // long. 2048 bytes are 512 groups, 39 lines of 13 and 5 left over.
  std::string ff = Encode(std::vector<uint8_t>(2048, 255), &lines);
  std::string group = "s8W-!", line;
  for (int i = 0; i < 13; ++i) line += group;
  std::string expected;
  for (int i = 0; i < 39; ++i) expected += line + "\n";
  for (int i = 0; i < 5; ++i) expected += group;
  EXPECT_EQ(ff, expected + "~>");
  EXPECT_EQ(lines, 39);
}

TEST(Ascii85, DecodesBackIncludingBlanksInsideGroups) {
  EXPECT_EQ(Decode("87cURD_*#4DfTZ)+T~>").bytes, Bytes("Hello, World!"));
  Decoded spaced = Decode("87c\nURD _*#4\r\nDf\tTZ)+T~>");
  EXPECT_EQ(spaced.bytes, Bytes("Hello, World!"));
  EXPECT_FALSE(spaced.error);
  EXPECT_EQ(Decode("zz~>").bytes, std::vector<uint8_t>(8, 0));
  // A source that ends without the end marker is not a failure.
  Decoded open = Decode("87cUR");
  EXPECT_EQ(open.bytes, Bytes("Hell"));
  EXPECT_FALSE(open.error);
}

TEST(Ascii85, BadInputEndsTheDataWithAnError) {
  // The whole group before a fault is still delivered. "uuuuu" is 85^5 - 1 = 4437053124, above
  // 4294967295, and "uuuu" is too large whatever its missing digit.
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"87cURDz_*#4~>", "Hell"},  // z inside a group
      {"87cUR!~>", "Hell"},       // a single digit left
      {"87cUR~x", "Hell"},        // ~ not followed by >
      {"87cUR{", "Hell"},         // invalid byte
      {"87cURuuuuu~>", "Hell"},   // five digits beyond 32 bits
      {"uuuu~>", ""},             // a partial group beyond 32 bits
  };
  for (auto& c : cases) {
    Decoded d = Decode(c.text);
    EXPECT_EQ(d.bytes, Bytes(c.bytes)) << c.text;
    EXPECT_TRUE(d.error) << c.text;
  }
}

TEST(Ascii85, RoundTripsEveryByteValueAcrossBuffers) {
  std::vector<uint8_t> data(10007);
  uint32_t x = 7;
  for (auto& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  // The zeros give "z" groups ahead of the five-digit ones. Sizes 4095 and 10007 both leave three
  // bytes for a partial group.
  for (size_t i = 0; i < 600; i += 4) data[i] = data[i + 1] = data[i + 2] = data[i + 3] = 0;
  for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(4095), data.size()}) {
    std::vector<uint8_t> part(data.begin(), data.begin() + long(n));
    Decoded d = Decode(Encode(part));
    EXPECT_EQ(d.bytes, part) << n;
    EXPECT_FALSE(d.error);
  }
}

// A target with a buffer of its own, flushed into `bytes` when full, as the
// JPEG writer's is: the encoder writes whole groups straight into it.
struct BufferedTarget {
  CodecByteStream stream;
  std::vector<uint8_t> bytes;
  // 37 is no multiple of five, so a five-digit group can meet the end of the buffer part way.
  uint8_t buffer[37];
  BufferedTarget() {
    stream.owner = this;
    stream.start = stream.cursor = buffer;
    stream.capacity = sizeof buffer;
    stream.available = int16_t(sizeof buffer);
    stream.put = [](int16_t b, CodecByteStream* s) -> int16_t {
      auto* self = static_cast<BufferedTarget*>(s->owner);
      self->Flush();
      if (b == -1) return -1;
      *s->cursor++ = uint8_t(b);
      --s->available;
      return uint8_t(b);
    };
  }
  void Flush() {
    bytes.insert(bytes.end(), stream.start, stream.cursor);
    stream.cursor = stream.start;
    stream.available = int16_t(sizeof buffer);
  }
};

TEST(Ascii85, BufferedTargetGetsTheSameText) {
  std::vector<uint8_t> data(5003);
  uint32_t x = 11;
  for (auto& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  for (size_t i = 100; i < 400; ++i) data[i] = 0;
  for (size_t n : {size_t(0), size_t(3), size_t(64), size_t(1001), data.size()}) {
    const std::vector<uint8_t> part(data.begin(), data.begin() + long(n));
    BufferedTarget target;
    CodecByteStream* s = Ascii85EncodeOpen(&target.stream);
    ASSERT_EQ(CodecWriteBlock(part.data(), 1, part.size(), s), part.size());
    int32_t lines = 0;
    const int32_t buffered = Ascii85EncodeClose(s);
    // The last characters still sit in the buffer after the close, so they are moved out before
    // comparing.
    target.Flush();
    EXPECT_EQ(std::string(target.bytes.begin(), target.bytes.end()), Encode(part, &lines)) << n;
    EXPECT_EQ(buffered, lines) << n;
  }
}

TEST(Ascii85, RefusingTargetFailsTheStream) {
  MemoryTargetStream target;
  target.refuse = true;
  CodecByteStream* s = Ascii85EncodeOpen(&target.stream);
  std::vector<uint8_t> data(5000, 1);
  EXPECT_LT(CodecWriteBlock(data.data(), 1, data.size(), s), data.size());
  EXPECT_TRUE(s->error);
  EXPECT_EQ(CodecPutByte(1, s), -1);
  Ascii85EncodeClose(s);
}

}  // namespace
