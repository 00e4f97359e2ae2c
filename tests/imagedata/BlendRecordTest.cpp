/*
 * Checks the twelve-byte blend record: its conversion to and from blend modes and engine states,
 * its reading and writing on a big-endian stream, and the length-prefixed blocks. The conversion
 * tests reuse one record from step to step, so a field set early stays in force until a later step
 * overwrites it. The stream tests fill an in-memory stream, rewind it, read it back through the
 * functions under test, and check the fields as well as the position reached.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagedata/BlendLengthBlock.h"
#include "imagedata/BlendRecord.h"

namespace {

// A big-endian stream over a byte vector.
struct ByteStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;

  int32_t ReadLong() {
    return int32_t(uint32_t(ReadShort() & 0xFFFF) << 16 | uint16_t(ReadShort()));
  }
  int16_t ReadShort() { return int16_t(ReadByte() << 8 | ReadByte()); }
  // Bounds are checked by at, so reading past the end throws and fails the test.
  uint8_t ReadByte() { return bytes.at(position++); }
  void Skip(int32_t n) { position += size_t(n); }

  // Inside the vector a byte is overwritten, and only at its end is one appended. A length
  // standing ahead of data already written can therefore be filled in later.
  void WriteByte(uint8_t b) {
    if (position == bytes.size())
      bytes.push_back(b);
    else
      bytes.at(position) = b;
    ++position;
  }
  void WriteShort(int16_t v) {
    WriteByte(uint8_t(uint16_t(v) >> 8));
    WriteByte(uint8_t(v));
  }
  void WriteLong(int32_t v) {
    WriteShort(int16_t(uint32_t(v) >> 16));
    WriteShort(int16_t(v));
  }
  int64_t GetPosition() const { return int64_t(position); }
  void SetPosition(int32_t p) { position = size_t(p); }
};

// Writes the fields raw, without any clamping, so that out-of-range opacities and flags reach the
// reader.
ByteStream Stored(FourCharCode signature, FourCharCode key, int16_t opacity, uint8_t protect,
                  uint8_t option) {
  ByteStream s;
  s.WriteLong(int32_t(signature));
  s.WriteLong(int32_t(key));
  s.WriteShort(opacity);
  s.WriteByte(protect);
  s.WriteByte(option);
  s.position = 0;
  return s;
}

}  // namespace

TEST(BlendRecord, ModesFromRecords) {
  BlendRecord record;
  record.key = FourCC("bhnd");
  EXPECT_EQ(BlendModeFromRecord(record), kBlendBehind);
  EXPECT_TRUE(IsKnownBlendRecord(record));
  // The key still names a known mode, but a foreign signature overrules it.
  record.signature = FourCC("XYZW");
  EXPECT_EQ(BlendModeFromRecord(record), 0);
  EXPECT_FALSE(IsKnownBlendRecord(record));

  // This mode has no key of its own: the record gets the proper signature back, yet reads as
  // Normal, so the mode does not survive the round trip.
  BlendModeToRecord(kBlendTable, record);
  EXPECT_EQ(record.signature, kBlendRecordSignature);
  EXPECT_EQ(record.key, kNoFourCC);
  EXPECT_EQ(BlendModeFromRecord(record), kBlendNormal);
  EXPECT_FALSE(IsKnownBlendRecord(record));

  record.key = FourCC("xxxx");
  EXPECT_EQ(BlendModeFromRecord(record), kBlendNormal);

  // Numbers without a key never index past the key table.
  for (BlendMode mode : {-1, 26, 27, 1000, 65536 + 7}) {
    BlendModeToRecord(mode, record);
    // 65543 leaves 7 in its low 16 bits and gets a real key; the other numbers get none.
    EXPECT_EQ(record.key, mode == 65536 + 7 ? FourCC("mul ") : kNoFourCC) << mode;
  }
  for (BlendMode mode = 0; mode < 25; ++mode) {
    BlendModeToRecord(mode, record);
    EXPECT_EQ(BlendModeFromRecord(record), mode);
  }
}

TEST(BlendRecord, OpacityConversions) {
  // Rounded to the nearest step: 10 percent is 25.5 and gives 26, 75 percent is 191.25 and gives
  // 191.
  const int toEngine[][2] = {{0, 0},    {1, 3},    {10, 26},  {25, 64},
                             {50, 128}, {75, 191}, {99, 252}, {100, 255}};
  for (const auto& row : toEngine) EXPECT_EQ(OpacityPercentToEngine(row[0]), row[1]) << row[0];
  const int toPercent[][2] = {{1, 0}, {2, 1}, {128, 50}, {254, 100}, {255, 100}, {0, 0}};
  for (const auto& row : toPercent)
    EXPECT_EQ(OpacityEngineToPercent(uint8_t(row[0])), row[1]) << row[0];
  // A percent spans about 2.55 engine steps, so rounding to a step and back cannot reach a
  // neighbouring percent.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(OpacityEngineToPercent(OpacityPercentToEngine(p)), p);
  EXPECT_EQ(OpacityPercentToEngine(-5), 0);
  EXPECT_EQ(OpacityPercentToEngine(250), 255);
}

TEST(BlendRecord, RecordsAndStates) {
  BlendRecord record;
  DefaultBlendRecord(record);
  EXPECT_EQ(record.signature, FourCC("8RUZ"));
  EXPECT_EQ(record.key, FourCC("norm"));
  EXPECT_EQ(record.opacity, 100);

  // 128 survives the trip through 50 percent; 127 would also become 50 and come back as 128.
  BlendState state{kBlendScreen, 1, 1, 128};
  BlendStateToRecord(state, record);
  EXPECT_EQ(record.key, FourCC("scrn"));
  EXPECT_EQ(record.opacity, 50);
  EXPECT_EQ(record.protectTransparency, 1);
  EXPECT_EQ(record.optionFlag, 1);

  BlendState back;
  BlendRecordToState(record, back, BlendModeListStandard, false);
  EXPECT_EQ(back.mode, kBlendScreen);
  EXPECT_EQ(back.opacity, 128);
  EXPECT_EQ(back.protectTransparency, 1);
  EXPECT_EQ(back.optionFlag, 1);

  // A mode outside the list becomes the list's first entry.
  BlendRecordToState(record, back, LayerBlendModeList, false);
  EXPECT_EQ(back.mode, kBlendScreen);
  BlendModeToRecord(kBlendHue, record);
  BlendRecordToState(record, back, LayerBlendModeList, false);
  EXPECT_EQ(back.mode, kBlendNormal);

  // Protection made effective for the mode.
  BlendModeToRecord(kBlendClear, record);
  // With the last argument true the mode decides: Clear forces the flag to 0, Desaturate forces it
  // to 1. With false the recorded flag passes through.
  record.protectTransparency = 1;
  BlendRecordToState(record, back, BlendModeListWithClear, true);
  EXPECT_EQ(back.mode, kBlendClear);
  EXPECT_EQ(back.protectTransparency, 0);
  BlendModeToRecord(kBlendDesaturate, record);
  record.protectTransparency = 0;
  BlendRecordToState(record, back, SpongeModeList, true);
  EXPECT_EQ(back.protectTransparency, 1);
  BlendRecordToState(record, back, SpongeModeList, false);
  EXPECT_EQ(back.protectTransparency, 0);

  record.opacity = -40;
  BlendRecordToState(record, back, SpongeModeList, false);
  EXPECT_EQ(back.opacity, 0);
  record.opacity = 300;
  BlendRecordToState(record, back, SpongeModeList, false);
  EXPECT_EQ(back.opacity, 255);
}

TEST(BlendRecord, ReadingClampsAndNormalises) {
  struct Case {
    int16_t opacity;
    uint8_t protect, option;
    int16_t opacityRead;
    uint8_t protectRead, optionRead;
  };
  // The two flags are read differently: any nonzero protection becomes 1, while an option of 2 or
  // 3 becomes 0 and only 1 stays 1.
  const Case cases[] = {
      {-5, 0, 0, 0, 0, 0},    {250, 1, 1, 100, 1, 1}, {100, 2, 2, 100, 1, 0},
      {37, 255, 1, 37, 1, 1}, {0, 0, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ByteStream s = Stored(FourCC("8RUZ"), FourCC("diff"), c.opacity, c.protect, c.option);
    BlendRecord record;
    ReadBlendRecord(record, &s);
    EXPECT_EQ(s.position, 12u);
    EXPECT_EQ(record.key, FourCC("diff"));
    EXPECT_EQ(record.opacity, c.opacityRead) << c.opacity;
    EXPECT_EQ(record.protectTransparency, c.protectRead) << int(c.protect);
    EXPECT_EQ(record.optionFlag, c.optionRead) << int(c.option);
  }

  // Foreign signature and key are kept as read, and map to Normal.
  ByteStream foreign = Stored(FourCC("XYZW"), FourCC("    "), 100, 0, 0);
  BlendRecord record;
  ReadBlendRecord(record, &foreign);
  EXPECT_EQ(record.signature, FourCC("XYZW"));
  EXPECT_EQ(BlendModeFromRecord(record), kBlendNormal);

  // An opacity other than the default shows that a null stream resets the record.
  record.opacity = 12;
  ReadBlendRecord(record, static_cast<ByteStream*>(nullptr));
  EXPECT_EQ(record.opacity, 100);
  EXPECT_EQ(record.key, FourCC("norm"));
}

TEST(BlendRecord, WritingTwelveBytes) {
  // The writer turns both nonzero flags, 2 and 7, into 1.
  BlendRecord record{FourCC("8RUZ"), FourCC("over"), 64, 2, 7};
  ByteStream s;
  WriteBlendRecord(record, s);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{'8', 'R', 'U', 'Z', 'o', 'v', 'e', 'r', 0, 64, 1, 1}));
  s.position = 0;
  BlendRecord back;
  ReadBlendRecord(back, &s);
  EXPECT_EQ(back.key, FourCC("over"));
  EXPECT_EQ(back.opacity, 64);
  EXPECT_EQ(back.protectTransparency, 1);
  EXPECT_EQ(back.optionFlag, 1);
}

TEST(BlendRecord, LengthPrefixedBlocks) {
  ByteStream s;
  s.WriteByte(0xEE);
  LengthBlock<ByteStream> block;
  BeginLengthBlock(block, s);
  s.WriteLong(0x01020304);
  s.WriteShort(5);
  EndLengthBlock(block);
  s.WriteByte(0xFF);
  // The length 6 counts the four and two data bytes, not the length word itself.
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0xEE, 0, 0, 0, 6, 1, 2, 3, 4, 0, 5, 0xFF}));

  // Skipping goes from 1 over 4 + 6 bytes to 11, where the 0xFF stands.
  s.position = 1;
  SkipLengthBlock(s);
  EXPECT_EQ(s.ReadByte(), 0xFF);
  s.position = 1;
  ReadLengthWord(s);
  EXPECT_EQ(s.position, 5u);
}
