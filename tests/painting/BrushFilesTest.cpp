// Brush lists on streams: the limit when appending, empty and foreign
// files, damaged records, sampled brushes, reading with ids, and the reset
// to the default set.
#include <gtest/gtest.h>

#include "painting/BrushTip.h"
#include "painting/BrushFiles.h"
#include "painting/SampledBrush.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// Writes brush lists or hand-made bytes to a stream and reads them back into a list that already
// holds brushes. ReadInto turns the outcome into an error code, so a test can check both the code
// and what became of the list. The rule running through the tests is that a refused read leaves
// the list as it was, whether it was to append or replace. The last test also works on the shared
// brush list and id counter.
class BrushFilesTest : public PaintingTest {
 protected:
  static void Fill(TBrushList& list, int32_t count) {
    // Diameters run from 1 to 50 and then start again: brush 49 has 50 and brush 50 has 1.
    for (int32_t i = 0; i < count; ++i) list.Append(NewComputedBrush(int16_t(1 + i % 50), 100));
  }
  // Reads the bytes written into the list; answers the failure's code (0: none).
  template <class Write>
  static ErrorCode ReadInto(TBrushList& list, Write&& write, bool append) {
    const CaughtFailure caught =
        RoundTrip(std::forward<Write>(write), [&](TStreamReader& r) { ReadBrushFile(list, r, append); });
    return caught.raised ? caught.error : ErrorCode(0);
  }
  static PlaneRef Sample(int32_t rows, int32_t columns) {
    PlaneRef plane = NewTiledPlane({0, 0, rows, columns}, 8);
    // Neighbouring pixels differ by 31 across and 7 down, modulo 256, so shifted or swapped rows
    // and columns show up.
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < columns; ++x) plane->FillRect({y, x, y + 1, x + 1}, uint8_t((x * 31 + y * 7) & 255));
    return plane;
  }
  static void ComputedRecord(TStreamWriter& w, int16_t diameter) {
    w.WriteShort(1);
    // The length counts the bytes after itself: a long, a short and four shorts, 4 + 2 + 8 = 14.
    w.WriteLong(14);
    w.WriteLong(0);
    w.WriteShort(25);
    for (int16_t v : {diameter, int16_t(100), int16_t(0), int16_t(100)}) w.WriteShort(v);
  }
};

TEST_F(BrushFilesTest, AppendingStopsAtTheLimitAndEmptyOrForeignFilesChangeNothing) {
  TBrushList big;
  Fill(big, 600);
  TBrushList list;
  Fill(list, 450);
  EXPECT_EQ(ReadInto(list, [&](TStreamWriter& w) { WriteBrushFile(big, w); }, true), 0);
  // Only 50 of the 600 brushes fit after the 450 already there, and the rest are dropped without
  // an error.
  EXPECT_EQ(list.Count(), kBrushListLimit);
  // Loading (replacing) takes the first 500 of the file.
  EXPECT_EQ(ReadInto(list, [&](TStreamWriter& w) { WriteBrushFile(big, w); }, false), 0);
  EXPECT_EQ(list.Count(), kBrushListLimit);

  TBrushList small;
  Fill(small, 3);
  // The pointer shows that the list keeps its own brush object, which a count of 3 alone would not
  // prove.
  const TBrush* first = small.BrushAt(0);
  for (bool append : {false, true}) {
    // A count of 0 and a negative count both read as an empty file: no error, and even a replacing
    // read keeps the old brushes.
    EXPECT_EQ(ReadInto(small, [](TStreamWriter& w) { w.WriteShort(1), w.WriteShort(0); }, append), 0);
    EXPECT_EQ(ReadInto(small, [](TStreamWriter& w) { w.WriteShort(1), w.WriteShort(-5); }, append), 0);
    // Here the first word is 2 in place of 1, and the read is refused although a sound record
    // follows.
    EXPECT_EQ(ReadInto(small, [](TStreamWriter& w) { w.WriteShort(2), ComputedRecord(w, 9); }, append),
              kDamagedBrushFile);
    EXPECT_EQ(small.Count(), 3);
    EXPECT_EQ(small.BrushAt(0), first);
  }
}

TEST_F(BrushFilesTest, ARecordThatDisagreesWithItsLengthIsRefusedAndUnknownKindsAreSkipped) {
  TBrushList list;
  Fill(list, 2);
  // A length word two bytes short of the record: refused, the list stays.
  const ErrorCode shortRecord = ReadInto(list,
                                         [](TStreamWriter& w) {
                                           w.WriteShort(1);
                                           w.WriteShort(2);
                                           w.WriteShort(1);
                                           // The record still has 14 bytes after this word. A
                                           // reader that trusted the 12 would start the next
                                           // record two bytes early.
                                           w.WriteLong(12);
                                           w.WriteLong(0);
                                           w.WriteShort(25);
                                           for (int16_t v : {9, 100, 0, 100}) w.WriteShort(v);
                                           ComputedRecord(w, 5);
                                         },
                                         false);
  EXPECT_EQ(shortRecord, kDamagedBrushFile);
  EXPECT_EQ(list.Count(), 2);
  // A length beyond the stream.
  EXPECT_EQ(ReadInto(list,
                     [](TStreamWriter& w) {
                       // The length claims 1 << 30 bytes and none follow, so it has to be checked
                       // against the stream.
                       w.WriteShort(1), w.WriteShort(1), w.WriteShort(1), w.WriteLong(1 << 30);
                     },
                     true),
            kDamagedBrushFile);
  EXPECT_EQ(list.Count(), 2);
  // An unknown kind in a file is skipped by its length.
  EXPECT_EQ(ReadInto(list,
                     [](TStreamWriter& w) {
                       // The count of 2 includes the unknown record, but only the computed brush
                       // is added, taking the list from 2 to 3.
                       w.WriteShort(1), w.WriteShort(2), w.WriteShort(7), w.WriteLong(3);
                       w.WriteByte(1), w.WriteByte(2), w.WriteByte(3);
                       ComputedRecord(w, 21);
                     },
                     true),
            0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(static_cast<TComputedBrush*>(list.BrushAt(2))->Diameter(), 21);
  // ... but not in the preferences.
  const CaughtFailure prefs = RoundTrip(
      [](TStreamWriter& w) { w.WriteShort(1), w.WriteShort(7), w.WriteLong(0); },
      [&](TStreamReader& r) { ReadBrushList(list, r, true, true, false); });
  // The preferences' bytes start directly with the count, without the first word a file has. The
  // unknown kind is refused here even with a length of 0.
  EXPECT_EQ(prefs.error, kDamagedBrushFile);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(BrushFilesTest, SampledBrushesSurviveSavingAndLargeSamplesAreRefused) {
  TBrushList saved;
  auto sampled = NewSampledBrush(Sample(12, 20));
  // The second Init passes false, which turns anti-aliasing off; the copy read back must still
  // have it off.
  sampled->Init(Sample(12, 20), false);
  // The list takes over the brush, so sampled must not be used after this.
  saved.Append(std::move(sampled));
  saved.Append(NewComputedBrush(35, 0));
  TBrushList list;
  ASSERT_EQ(ReadInto(list, [&](TStreamWriter& w) { WriteBrushFile(saved, w); }, false), 0);
  ASSERT_EQ(list.Count(), 2);
  auto* copy = dynamic_cast<TSampledBrush*>(list.BrushAt(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->AntiAliased());
  EXPECT_EQ(copy->Sample()->Bounds(), (LongRect{0, 0, 12, 20}));
  // The last row is compared, where y * 7 is 77, so rows lost or moved on the way would show.
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(copy->Sample()->GetPixel(11, x), uint8_t((x * 31 + 77) & 255));
  EXPECT_EQ(list.BrushAt(1)->GetKind(), 1);

  // A sample wider than Define Brush makes is refused before a plane is made.
  TBrushList wide;
  wide.Append(NewSampledBrush(Sample(2, kMaxSampleSide + 1)));
  EXPECT_EQ(ReadInto(list, [&](TStreamWriter& w) { WriteBrushFile(wide, w); }, true), kBrushSettingOutOfRange);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(BrushFilesTest, ThePreferencesKeepIdsAndTheResetGivesTheDefaultSet) {
  TBrushList saved;
  Fill(saved, 3);
  saved.BrushAt(2)->SetId(40);
  TBrushList list;
  // Starting the counter at 0 makes sure that the 41 below comes from the ids read: one past the
  // highest, 40.
  SetBrushIdCounter(0);
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { WriteBrushList(saved, w, false); },
                         [&](TStreamReader& r) { ReadBrushList(list, r, true, false, false); })
                   .raised);
  EXPECT_EQ(list.BrushAt(2)->Id(), 40);
  EXPECT_EQ(BrushIdCounter(), 41);
  // The mark that ids are being read must be cleared once the read is over.
  EXPECT_FALSE(ReadingBrushesWithIds());

  // These five brushes must be gone after the reset, which leaves 16 and not 21.
  Fill(GetBrushList(), 5);
  ResetBrushes(true);
  ASSERT_EQ(GetBrushList().Count(), 16);
  auto* four = dynamic_cast<TComputedBrush*>(GetBrushList().FindBrush(4, true));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->Diameter(), 13);
  EXPECT_EQ(four->Hardness(), 100);
  // The counter ends at 16 and doesn't run on from 41, so the reset numbers its brushes afresh.
  EXPECT_EQ(BrushIdCounter(), 16);
}

}  // namespace
