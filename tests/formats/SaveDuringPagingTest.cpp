// A save while the idle task is writing an edited document's pages out: the
// clean-up before the save moves the document's blocks into the ids that
// the planes the edit let go left free, with the write still queued; the
// file written afterwards holds the edited pixels and the virtual memory's
// books agree.
#include "imagedata/VMHousekeeping.h"
#include "tests/formats/TIFFTestSupport.h"

namespace {

using namespace tifftest;

class SaveDuringPagingTest : public TIFFDocumentTest {
 protected:
  bool ListedTransfers() const override { return true; }
};

TEST_F(SaveDuringPagingTest, TheEditedPixelsAreSavedAndTheBooksAgree) {
  constexpr int32_t kHeight = 200, kWidth = 300;
  // Planes made before the document, and let go once the edit is done (as
  // a mode change lets the old channels go); left empty, they give the idle
  // task nothing to write.
  std::vector<PlaneRef> replaced;
  for (int i = 0; i < 3; ++i) replaced.push_back(Plane({0, 0, kHeight, kWidth}));
  TImageDocument* edited = NoiseDocument(kModeRGB, 3, kHeight, kWidth, 8, 4);
  // The edit: every channel inverted through its write locks.
  std::vector<Samples> expected;
  for (int16_t i = 0; i < 3; ++i) {
    TTiledPlane& plane = *edited->GetChannelRef(i);
    Samples rows = Rows(plane);
    for (uint8_t& b : rows) b = uint8_t(~b);
    SetRows(plane, plane.Bounds(), rows);
    expected.push_back(Rows(plane));
  }
  // The idle task examines the changed pages and lists a write.
  auto idle = CatchAnyFailure([] {
    for (int step = 0; step < 1000 && OutstandingTransfers() == 0; ++step) IdleStepVM();
  });
  ASSERT_FALSE(idle.raised) << idle.error;
  ASSERT_GT(OutstandingTransfers(), 0) << "no page write was under way";
  replaced.clear();

  // What a save does before it writes.
  const int32_t blocks = BlockTableSize();
  auto cleaned = CatchAnyFailure([] { VMCleanUp(true); });
  ASSERT_FALSE(cleaned.raised) << cleaned.error;
  EXPECT_LT(BlockTableSize(), blocks) << "the blocks were not moved down";
  EXPECT_EQ(OutstandingTransfers(), 0);
  ExpectConsistent();
  const Bytes file = Write(*edited, TIFFWriteParameters{});
  TImageDocument* copy = nullptr;
  ASSERT_EQ(Read(file, copy), 1);
  for (int16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Pixels(*copy, i), expected[size_t(i)]) << "channel " << i;
    EXPECT_EQ(Pixels(*edited, i), expected[size_t(i)]) << "channel " << i << " of the document";
  }
  ExpectConsistent();
}

}  // namespace
