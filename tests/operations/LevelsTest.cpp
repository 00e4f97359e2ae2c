// Levels: tables of a record and of the master record over the channel
// records, 16-bit planes, and the '8BLS' settings files.
#include <gtest/gtest.h>

#include <array>

#include "color/ColorErrors.h"
#include "framework/prefs/PreferencesFile.h"
#include "imagedata/PlaneRows.h"
#include "operations/adjustments/Levels.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/operations/SettingsBytes.h"

namespace {

using Table = std::array<uint8_t, 256>;

// Checks levels from the lookup table of one record, through the command's combination of a master
// with channel records, to pixels and settings files. A record holds input black and white, output
// black and white, and gamma in hundredths; record 0 is the master and the channels follow from 1.
// TableOf turns a record into its 256 entries and supplies the expected tables that the command's
// own are compared with. The file tests feed hand-made bytes to the readers and then pass one
// saved record between single-channel and composite dialogs.
Table TableOf(const TLevelsRecord& record) {
  Table t{};
  LevelsTable(record, t.data());
  return t;
}

TEST(LevelsTable, InputPointsClipAndStretchBetweenThem) {
  const Table t = TableOf({20, 235, 0, 255, 100});
  for (int i = 0; i < 20; ++i) ASSERT_EQ(t[size_t(i)], 0) << i;
  for (int i = 236; i < 256; ++i) ASSERT_EQ(t[size_t(i)], 255) << i;
  // 215 is the distance from 20 to 235, and adding 107, half of it, rounds to nearest. Level 21
  // gives (255 + 107) / 215 = 1, and level 235 gives exactly 255.
  for (int i = 20; i <= 235; ++i)
    ASSERT_EQ(t[size_t(i)], ((i - 20) * 255 + 107) / 215) << "a straight ramp, rounded, at " << i;
}

class LevelsCommandTest : public CommandTest {};

TEST_F(LevelsCommandTest, TheMasterIsBuiltIntoTheChannelTablesInOneStepOrAppliedAfterThem) {
  TImageDocument* document = Document(8, 8, false);
  struct Case {
    const char* what;
    TLevelsRecord master, red;
    Table red_expected, green_expected;
  };
  // The channel's table is applied first and the master's to its result, so values are rounded
  // twice.
  const auto composed = [](const TLevelsRecord& master, const TLevelsRecord& channel) {
    const Table m = TableOf(master), c = TableOf(channel);
    Table t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = m[c[size_t(i)]];
    return t;
  };
  // In the first two cases both records fit into one, which rounds once: gamma 2.00 joins red's
  // input points, and gamma 0.50 joins the master's output points. In the third the master clips
  // its input after red's gamma, which no single record expresses, so the tables are chained.
  const Case cases[] = {
      {"master gamma 2.00, red input 10/245", {0, 255, 0, 255, 200}, {10, 245, 0, 255, 100},
       TableOf({10, 245, 0, 255, 200}), TableOf({0, 255, 0, 255, 200})},
      {"master output 0/200, red gamma 0.50", {0, 255, 0, 200, 100}, {0, 255, 0, 255, 50},
       TableOf({0, 255, 0, 200, 50}), TableOf({0, 255, 0, 200, 100})},
      {"master input 20/235, red gamma 0.50", {20, 235, 0, 255, 100}, {0, 255, 0, 255, 50},
       composed({20, 235, 0, 255, 100}, {0, 255, 0, 255, 50}), TableOf({20, 235, 0, 255, 100})},
  };
  for (const Case& c : cases) {
    auto* command = new TLevelsCommand;
    ASSERT_FALSE(CatchAnyFailure([&] { command->Init(kLevelsCommand, ViewOf(document), nullptr); }).raised);
    // Records not set below stay neutral, so green's table is that of the master alone.
    LevelsRecords records{};
    records[0] = c.master;
    records[1] = c.red;
    command->SetSettings(records, kNoClipping, 0);
    // Must follow SetSettings, since the tables are made from the records set there. The command
    // is never performed, so one document serves all cases.
    command->BuildTables(false);
    Table red{}, green{};
    std::copy_n(command->TableOf(1), 256, red.begin());
    std::copy_n(command->TableOf(2), 256, green.begin());
    EXPECT_EQ(red, c.red_expected) << c.what;
    EXPECT_EQ(green, c.green_expected) << c.what;
    command->Free();
  }
}

TEST_F(LevelsCommandTest, MapsSixteenBitPlanes) {
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  documents_.push_back(document);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // 4 x 64 makes 256 pixels with one channel of 16 bits.
                 document->SetImageAttributes({4, 64}, kModeGrayscale, 16, 1, -108);
                 document->AllocateChannels(true, false);
               }).raised);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  Samples rows(size_t(4) * 64 * 2);
  for (size_t i = 0; i < rows.size() / 2; ++i) {
    // Multiplying by 257 spreads an 8-bit level over 16 bits, 4 becoming 0x0404. The levels run
    // from 0 to 252 in steps of 4 and repeat every 64 pixels.
    const uint16_t v = uint16_t((i * 4 % 256) * 257);
    rows[2 * i] = uint8_t(v >> 8), rows[2 * i + 1] = uint8_t(v);
  }
  SetRows(*planes[0], document->BoundsRef(), rows);
  auto* command = new TLevelsCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->Init(kLevelsCommand, ViewOf(document), nullptr); }).raised);
  LevelsRecords records{};
  // Output black above output white is allowed and turns the ramp round.
  records[1] = {0, 255, 255, 0, 100};  // the gray channel inverted
  command->SetSettings(records, kNoClipping, 0);
  ASSERT_EQ(Perform(command), 1);
  const Samples after = Rows(*planes[0]);
  int wrong = 0;
  for (size_t i = 0; i < after.size() / 2; ++i) {
    const uint16_t v = uint16_t(after[2 * i] << 8 | after[2 * i + 1]);
    // The inverse must be exact in 16 bits: level 4 becomes 251 x 257 = 64507.
    wrong += v != uint16_t((255 - i * 4 % 256) * 257);
  }
  EXPECT_EQ(wrong, 0);
  command->Free();
}

// A version short followed by five shorts per record, so five records make 2 + 5 x 10 = 52 bytes.
std::vector<uint8_t> VersionTwo(const std::vector<TLevelsRecord>& records) {
  std::vector<uint8_t> bytes;
  PutShorts(bytes, {2});
  for (const TLevelsRecord& r : records)
    PutShorts(bytes, {r.inputBlack, r.inputWhite, r.outputBlack, r.outputWhite, r.gamma});
  return bytes;
}

TEST(LevelsFiles, ReadingCheckingAndWriting) {
  const TLevelsRecord a{10, 240, 5, 250, 120};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ErrorCode error;
  };
  std::vector<uint8_t> firstVersion;
  // Version 1 has a count after the version and eight shorts per record. The second of them and
  // the last two do not reach the record: the first group reads back as 10, 240, 5, 250, 120.
  PutShorts(firstVersion, {1, 2, 10, 0, 240, 5, 250, 120, 0, 0, 3, 0, 200, 0, 255, 100, 0, 0});
  std::vector<uint8_t> tooMany;
  // The count alone is enough for the refusal; no records follow it.
  PutShorts(tooMany, {1, 6});
  std::vector<uint8_t> otherVersion;
  PutShorts(otherVersion, {3, 0});
  // An unknown version or count is damage, while a well-formed record with a forbidden value is
  // out of range. White just one above black is already refused.
  const Case cases[] = {
      {"version 2 of 52 bytes", VersionTwo({a, a, a, a, a}), 0},
      {"version 1 with two records", firstVersion, 0},
      {"version 1 with count 6", tooMany, kDamagedSettingsError},
      {"version 3", otherVersion, kDamagedSettingsError},
      {"gamma 1000", VersionTwo({{0, 255, 0, 255, 1000}}), kSettingOutOfRangeError},
      {"gamma 0", VersionTwo({{0, 255, 0, 255, 0}}), kSettingOutOfRangeError},
      {"input white one above input black", VersionTwo({{100, 101, 0, 255, 100}}), kSettingOutOfRangeError},
  };
  for (const Case& c : cases) {
    LevelsRecords records{};
    // A marker in a record that the short files do not mention, to show that a refused file leaves
    // the caller's records unchanged.
    records[7] = {1, 200, 0, 255, 100};  // kept when the file is refused
    const CaughtFailure caught = ReadFromBytes(c.bytes, [&](TStreamReader& reader) {
      LoadLevelsRecords(reader, false, 0, records);
    });
    EXPECT_EQ(caught.raised ? caught.error : ErrorCode(0), c.error) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(records[7].inputBlack, 1) << c.what << ": the records stay";
    }
  }
  LevelsRecords five{};
  ASSERT_FALSE(ReadFromBytes(VersionTwo({a, a, a, a, a}), [&](TStreamReader& r) { ReadLevelsFile(r, five); }).raised);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(five[size_t(k)], a) << k;
  // A file with fewer records than the array leaves the remaining ones neutral.
  for (int k = 5; k < kLevelsRecordCount; ++k) EXPECT_TRUE(five[size_t(k)].IsNeutral()) << k;
  LevelsRecords first{};
  ASSERT_FALSE(ReadFromBytes(firstVersion, [&](TStreamReader& r) { ReadLevelsFile(r, first); }).raised);
  EXPECT_EQ(first[0], a);
  EXPECT_EQ(first[1], (TLevelsRecord{3, 200, 0, 255, 100}));

  // A single-channel dialog saves its record as the master; an RGB composite
  // dialog loads it there.
  LevelsRecords single{};
  // The record sits at the channel's own index, 2, and saving must move it to the master's place.
  single[2] = a;
  const std::vector<uint8_t> saved =
      WrittenBytes([&](TStreamWriter& w) { SaveLevelsRecords(w, true, 2, single); });
  // All 29 records are written, even though one alone is set: 2 + 290 = 292 bytes.
  EXPECT_EQ(saved.size(), 2u + 29 * 10);
  LevelsRecords composite{};
  ASSERT_FALSE(ReadFromBytes(saved, [&](TStreamReader& r) { LoadLevelsRecords(r, false, 0, composite); }).raised);
  EXPECT_EQ(composite[0], a);
  // The record was moved and not copied, otherwise it would act twice in a composite, as master
  // and as channel.
  EXPECT_TRUE(composite[2].IsNeutral());
  LevelsRecords again{};
  // Loaded for channel 3 although it was saved from channel 2: the file does not tie the record to
  // its channel.
  ASSERT_FALSE(ReadFromBytes(saved, [&](TStreamReader& r) { LoadLevelsRecords(r, true, 3, again); }).raised);
  EXPECT_EQ(again[3], a) << "a single-channel dialog takes the master into its own record";
  EXPECT_TRUE(again[0].IsNeutral());
}

}  // namespace
