// The Select menu's modify commands on a document's selection: Border's
// fall-off profiles, Expand at the image's edge, Contract of a thin
// selection, Feather's reach, and undo.
#include <gtest/gtest.h>

#include "framework/commands/ApplicationServices.h"
#include "operations/filters/ImageServices.h"
#include "operations/selection/SelectionModify.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Performs modify commands on small documents and reads the resulting selection plane pixel by
// pixel. Selected makes the document with its starting selection, Run builds and performs a
// command on the document's view, and Selection with At reads the outcome. The command stays alive
// after Run, so a test can undo it before freeing it. Alerts are collected in alerts_ through a
// replaced application service instead of being shown.
class SelectionModifyTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    saved_ = GetApplicationServices();
    // The callback holds this fixture, so TearDown has to put the saved services back before the
    // object goes away.
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    GetApplicationServices() = saved_;
    CommandTest::TearDown();
  }
  // A 40 x 40 document with a hard selection of 255 over the rectangle.
  TImageDocument* Selected(const LongRect& rect) {
    TImageDocument* document = Document(40, 40, false);
    // The plane is only as large as the rectangle; pixels outside its bounds count as not
    // selected.
    PlaneRef plane = Plane(rect);
    plane->FillAll(255);
    document->SetSelection(plane);
    return document;
  }
  // The reference comes back empty when the document has no selection, which the Contract test
  // relies on.
  static PlaneRef Selection(TImageDocument* document) {
    PlaneRef plane;
    document->GetSelectionPlaneRef(plane, false);
    return plane;
  }
  // Pixels outside the bounds are answered as 0 without asking the plane, so tests may probe
  // around a selection of unknown extent.
  static uint8_t At(const PlaneRef& plane, int32_t v, int32_t h) {
    return plane->Bounds().ContainsPoint({v, h}) ? plane->GetPixel(v, h) : 0;
  }
  // Performs the command (which the test then frees).
  TImageCommand* Run(TImageDocument* document, const std::function<TImageCommand*(TView*)>& make) {
    TImageCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] { command = make(ViewOf(document)); });
    EXPECT_FALSE(caught.raised) << caught.error;
    if (command != nullptr) {
      EXPECT_EQ(Perform(command), 1);
    }
    return command;
  }

  ApplicationServices saved_;
  std::vector<int16_t> alerts_;
};

TEST_F(SelectionModifyTest, BorderFallsOffByItsStepFromABandAtTheEdge) {
  // Along row 20 of a selection whose left edge is column 10: the values
  // from column 5 to column 15.
  struct Case {
    int16_t width;
    std::vector<int> profile;
  } cases[] = {
      {1, {0, 0, 0, 0, 127, 255, 127, 0, 0, 0, 0}},       // a ring just inside, step 128
      {2, {0, 0, 0, 127, 255, 255, 127, 0, 0, 0, 0}},     // two pixels across the edge
      {4, {0, 63, 127, 191, 255, 255, 191, 127, 63, 0, 0}},  // step 64, margin 3
  };
  for (const Case& c : cases) {
    TImageDocument* document = Selected({10, 10, 30, 30});
    TImageCommand* border = Run(document, [&](TView* view) { return NewBorderCommand(view, c.width); });
    const PlaneRef band = Selection(document);
    ASSERT_TRUE(band) << c.width;
    std::vector<int> profile;
    // Entry i is column i + 5, so the old edge, column 10, is entry 5. For width 4 the values fall
    // from 255 by 64 at a time: 191, 127, 63.
    for (int32_t h = 5; h <= 15; ++h) profile.push_back(At(band, 20, h));
    EXPECT_EQ(profile, c.profile) << "width " << c.width;
    EXPECT_EQ(At(band, 20, 20), 0) << "the middle is no longer selected";
    border->Free();
  }
}

TEST_F(SelectionModifyTest, ExpandAtTheImageEdgeStaysInsideAndUndoes) {
  TImageDocument* document = Selected({10, 0, 20, 10});
  const PlaneRef before = Selection(document);
  TImageCommand* expand = Run(document, [](TView* view) { return NewExpandCommand(view, 2); });
  const PlaneRef grown = Selection(document);
  ASSERT_TRUE(grown);
  // Top, bottom and right move out by 2, while the left side already lies at column 0 and stays
  // there.
  EXPECT_EQ(grown->Bounds(), (LongRect{8, 0, 22, 12}));
  // The square and plus-shaped passes alternate, so the corners round off.
  for (const auto& [v, h, value] : {std::tuple{9, 0, 255}, {8, 5, 255}, {21, 5, 255}, {15, 11, 255}, {7, 5, 0},
                                    {15, 12, 0}, {21, 11, 0}}) {
    // Row 21, column 11 is the corner of the grown bounds and stays empty, whereas row 15, column
    // 11 on the straight side is filled. Row 7 and column 12 lie just outside.
    EXPECT_EQ(At(grown, v, h), value) << v << "," << h;
  }
  Undo(expand);
  // Comparing the pointers shows that undo brings back the very same plane, not an equal copy.
  EXPECT_EQ(Selection(document).Get(), before.Get());
  expand->Free();
}

TEST_F(SelectionModifyTest, ContractOfAThinSelectionLeavesNothingAndSaysSo) {
  TImageDocument* document = Selected({10, 10, 12, 30});
  TImageCommand* contract = Run(document, [](TView* view) { return NewContractCommand(view, 1); });
  // The selection is two rows high, so taking one row from the top and one from the bottom empties
  // it. The document then has no selection at all rather than a blank plane.
  EXPECT_FALSE(Selection(document));
  EXPECT_EQ(alerts_, std::vector<int16_t>{kEmptySelectionAlert});
  contract->Free();

  // Contract of a wider one moves every side in by the amount.
  document = Selected({10, 10, 20, 30});
  contract = Run(document, [](TView* view) { return NewContractCommand(view, 2); });
  LongRect content;
  Selection(document)->GetContentBounds(content, 0);
  EXPECT_EQ(content, (LongRect{12, 12, 18, 28}));
  contract->Free();
}

TEST_F(SelectionModifyTest, FeatherReachesTheKernelMarginAndSmoothKeepsARectangle) {
  TImageDocument* document = Selected({15, 15, 25, 25});
  TImageCommand* feather = Run(document, [](TView* view) { return NewFeatherCommand(view, 2); });
  // The kernel margin for the same amount, given with 16 fraction bits, bounds how far the blur
  // may spread.
  const int16_t margin = CallKernelSizeService(2 << 16, true);
  PlaneRef soft = Selection(document);
  ASSERT_TRUE(soft);
  LongRect content;
  soft->GetContentBounds(content, 0);
  EXPECT_FALSE(content.IsEmpty());
  EXPECT_GE(content.top, 15 - margin);
  EXPECT_LE(content.bottom, 25 + margin);
  EXPECT_GT(content.bottom, 25) << "the blur reaches beyond the old edge";
  EXPECT_GT(soft->GetPixel(20, 20), 240);
  // Column 15 is the first selected one, so the blur leaves it roughly half selected, while the
  // middle stays nearly full.
  EXPECT_GT(soft->GetPixel(20, 15), 64);
  EXPECT_LT(soft->GetPixel(20, 15), 192);
  feather->Free();

  document = Selected({15, 15, 25, 25});
  TImageCommand* smooth = Run(document, [](TView* view) { return NewSmoothCommand(view, 1); });
  soft = Selection(document);
  ASSERT_TRUE(soft);
  soft->GetContentBounds(content, 0);
  // Only the extent is compared, so this does not say whether the corner pixels kept their full
  // value.
  EXPECT_EQ(content, (LongRect{15, 15, 25, 25}));
  smooth->Free();
}

}  // namespace
