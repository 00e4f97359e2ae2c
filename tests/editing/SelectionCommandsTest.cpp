// Selection commands: Select All, None and Invert with undo and redo, the
// selection change with its combine modes, the empty-selection alert, the
// mask checks (uniformity, simplifying) and the combine mode the keys give.
#include <gtest/gtest.h>

#include "framework/commands/ApplicationServices.h"
#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "tests/imagedata/DocumentDigest.h"
#include "editing/MaskSources.h"
#include "editing/SelectionCommands.h"
#include "editing/SelectionShapes.h"

namespace {

// Performs selection commands on small documents and checks the selection plane left behind: its
// bounds, sampled pixels and whether it is one block. The fixture swaps the showAlert service for
// a recorder, so a test can compare the alert numbers raised so far with an exact list. Commands
// are built through Made, then driven by hand through Perform, Undo, Redo and Free, or handed to
// ExpectDigestProperty. The mask tests work on bare planes from Square, with no document or
// command involved.
class SelectionCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Copied after the base class has set up, so TearDown puts back exactly what the base left.
    saved_ = GetApplicationServices();
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    // The recorder lambda holds this fixture's address, so it has to be gone before the fixture
    // is. It is taken out before the base tears down, the reverse of SetUp.
    GetApplicationServices() = saved_;
    CommandTest::TearDown();
  }
  // Gives a null reference when nothing is selected; the tests rely on that to tell "no selection"
  // from a plane.
  static PlaneRef Selection(TImageDocument* document) {
    PlaneRef plane;
    document->GetSelectionPlaneRef(plane, false);
    return plane;
  }
  // A 10 x 10 mask of the value at the top-left given, in a plane over its
  // own square.
  static PlaneRef Square(int32_t top, int32_t left, uint8_t value) {
    PlaneRef plane = Plane({top, left, top + 10, left + 10});
    plane->FillAll(value);
    return plane;
  }
  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the result is still null, so the caller goes on with a null command.
  static TImageCommand* Made(const std::function<TImageCommand*()>& make) {
    TImageCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] { command = make(); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return command;
  }

  ApplicationServices saved_;
  std::vector<int16_t> alerts_;
};

TEST_F(SelectionCommandsTest, SelectAllNoneAndInvertUndoAndRedo) {
  TImageDocument* document = Document(30, 40, false);
  TView* view = ViewOf(document);
  const LongRect all = document->BoundsRef();

  // Invert with no selection selects the whole image as one block of 255.
  TImageCommand* invert = Made([&] { return NewInvertSelectionCommand(view); });
  ASSERT_EQ(Perform(invert), 1);
  PlaneRef selected = Selection(document);
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->Bounds(), all);
  EXPECT_TRUE(selected->IsSingleBlock() && selected->IsUniform(255, false));
  Undo(invert);
  EXPECT_FALSE(Selection(document));
  Redo(invert);
  EXPECT_TRUE(Selection(document));
  invert->Free();

  // Invert of a full selection leaves none and says so; undo brings it back.
  TImageCommand* again = Made([&] { return NewInvertSelectionCommand(view); });
  // Holding this reference keeps the plane alive while the command drops the selection. The
  // pointer comparison after Undo then shows that the very same plane returns, not an equal copy.
  const PlaneRef full = Selection(document);
  ASSERT_EQ(Perform(again), 1);
  EXPECT_FALSE(Selection(document));
  // The list holds one entry, so the first invert with its undo and redo raised no alert.
  EXPECT_EQ(alerts_, std::vector<int16_t>{kEmptySelectionAlert});
  Undo(again);
  EXPECT_EQ(Selection(document).Get(), full.Get());
  again->Free();

  // Invert of a partial selection: the rest of the image, the partly
  // selected pixels inverted.
  PlaneRef part = Plane({5, 5, 15, 25});
  part->FillAll(255);
  // Row 5 becomes partly selected: 100 inverts to 255 - 100 = 155 at (5, 10). Pixel (10, 10) keeps
  // 255 and inverts to 0, and (0, 0), outside the plane, counts as 0 and becomes 255.
  part->FillRect({5, 5, 6, 25}, 100);
  document->SetSelection(part);
  ExpectDigestProperty(document, Made([&] { return NewInvertSelectionCommand(view); }), "invert a part");
  // Sets the selection again so that the pixel checks start from the known mask, whatever state
  // the digest check left.
  document->SetSelection(part);
  TImageCommand* partial = Made([&] { return NewInvertSelectionCommand(view); });
  ASSERT_EQ(Perform(partial), 1);
  const PlaneRef inverted = Selection(document);
  ASSERT_TRUE(inverted);
  ASSERT_EQ(inverted->Bounds(), all);
  EXPECT_EQ(inverted->GetPixel(0, 0), 255);
  EXPECT_EQ(inverted->GetPixel(5, 10), 155);
  EXPECT_EQ(inverted->GetPixel(10, 10), 0);
  partial->Free();

  // Select All, then None (a Deselect numbered 1016), each undone and redone.
  ExpectDigestProperty(document, Made([&] { return NewSelectAllCommand(view); }), "select all");
  TImageCommand* none = Made([&] { return NewDeselectCommandNumbered(document, true, kSelectNoneCommand); });
  EXPECT_EQ(none->GetCommandNumber(), kSelectNoneCommand);
  EXPECT_FALSE(none->CausesChange());
  ExpectDigestProperty(document, none, "select none");
}

TEST_F(SelectionCommandsTest, CombiningTwoOverlappingMasks) {
  struct Case {
    int32_t mode;
    uint8_t onlyOld, both, onlyNew;
  };
  // Worked for old 100 and new 200, where adding 127 rounds the division by 255. Add multiplies
  // the unselected parts, 155 and 55: 8652 / 255 = 33, so 255 - 33 = 222. Subtract keeps 100 x 55:
  // 5627 / 255 = 22. Intersect takes 100 x 200: 20127 / 255 = 78.
  const Case cases[] = {
      {kCombineReplace, 0, 200, 200},
      {kCombineAdd, 100, 255 - (155 * 55 + 127) / 255, 200},
      {kCombineSubtract, 100, (100 * 55 + 127) / 255, 0},
      {kCombineIntersect, 0, (100 * 200 + 127) / 255, 0},
  };
  for (const Case& c : cases) {
    const PlaneRef old = Square(0, 0, 100);
    // The new plane covers what the mode asks for; the shape lies at (5, 5).
    LongRect rect{5, 5, 15, 15};
    // Add needs the union of both squares, subtract the old square and intersect their overlap.
    // Replace keeps the new square's own bounds.
    if (c.mode == kCombineAdd) rect = {0, 0, 15, 15};
    if (c.mode == kCombineSubtract) rect = {0, 0, 10, 10};
    if (c.mode == kCombineIntersect) rect = {5, 5, 10, 10};
    PlaneRef plane = Plane(rect);
    plane->FillAll(0);
    // Clipped to the plane, because for subtract and intersect the shape reaches past the plane's
    // edge.
    plane->FillRect(LongRect{5, 5, 15, 15}.Intersect(rect), 200);
    ASSERT_FALSE(CatchAnyFailure([&] { CombineSelectionMasks(old, plane, c.mode); }).raised) << c.mode;
    ASSERT_TRUE(plane) << c.mode;
    // A point outside the resulting plane counts as unselected. For intersect both (2, 2) and (12,
    // 12) fall outside and read as 0.
    auto at = [&](int32_t v, int32_t h) { return plane->ContainsPoint(v, h) ? plane->GetPixel(v, h) : 0; };
    // The three points lie in the old square alone, in both squares and in the new square alone.
    // The tolerance of 1 leaves room for a different rounding.
    EXPECT_NEAR(at(2, 2), c.onlyOld, 1) << "mode " << c.mode;
    EXPECT_NEAR(at(7, 7), c.both, 1) << "mode " << c.mode;
    EXPECT_NEAR(at(12, 12), c.onlyNew, 1) << "mode " << c.mode;
  }
}

TEST_F(SelectionCommandsTest, SelectionChangesFromShapes) {
  TImageDocument* document = Document(40, 40, false);
  TView* view = ViewOf(document);
  auto change = [&](int32_t mode, const LongRect& pixels) {
    MaskSourceRef source = NewShapeMaskSource(NewRectShape(LongRectToSubpixel(pixels)), false, 0);
    return Made([&] { return NewSelectionChangeCommand(kSelectionChangeCommand, view, mode, source); });
  };
  // Replace with nothing selected yet, however the mode asks.
  TImageCommand* first = change(kCombineSubtract, {5, 5, 20, 20});
  ASSERT_EQ(Perform(first), 1);
  first->Free();
  ASSERT_TRUE(Selection(document));
  EXPECT_EQ(Selection(document)->Bounds(), (LongRect{5, 5, 20, 20}));
  EXPECT_TRUE(Selection(document)->IsSingleBlock());

  // An add inside the selection keeps one block over the old rectangle.
  TImageCommand* inside = change(kCombineAdd, {8, 8, 12, 12});
  // The 4 x 4 square lies inside an area that is already 255, so the digest is expected to stay
  // the same.
  ExpectDigestProperty(document, inside, "add inside", Does::kNothing);
  // A fresh command for the direct checks, since the one above was handed to the digest helper.
  TImageCommand* add = change(kCombineAdd, {8, 8, 12, 12});
  ASSERT_EQ(Perform(add), 1);
  add->Free();
  EXPECT_EQ(Selection(document)->Bounds(), (LongRect{5, 5, 20, 20}));
  EXPECT_TRUE(Selection(document)->IsSingleBlock() && Selection(document)->IsUniform(255, false));

  // A subtract that takes everything leaves no selection and says so; undo
  // brings the selection back.
  const PlaneRef before = Selection(document);
  TImageCommand* all = change(kCombineSubtract, {0, 0, 40, 40});
  ASSERT_EQ(Perform(all), 1);
  EXPECT_FALSE(Selection(document));
  EXPECT_EQ(alerts_, std::vector<int16_t>{kEmptySelectionAlert});
  Undo(all);
  ASSERT_TRUE(Selection(document));
  EXPECT_EQ(Selection(document)->Bounds(), before->Bounds());
  all->Free();
}

TEST_F(SelectionCommandsTest, SimplifyingAndUniformity) {
  struct Case {
    const char* what;
    std::function<PlaneRef()> make;
    bool none;
    LongRect bounds;
    bool singleBlock;
  };
  // The bounds are those of the nonzero pixels. In the mixed case the fills (1, 1)-(4, 4) and (3,
  // 3)-(5, 9) together span (1, 1)-(5, 9), and since zeros and 40s remain inside, it cannot be a
  // single block. The part filled with 255 is uniform once trimmed, so it can.
  const Case cases[] = {
      {"all zero", [] { return Square(0, 0, 0); }, true, {}, false},
      {"all 255 in a part", [] {
         PlaneRef p = Square(0, 0, 0);
         p->FillRect({2, 3, 6, 8}, 255);
         return p;
       }, false, {2, 3, 6, 8}, true},
      {"mixed, trimmed", [] {
         PlaneRef p = Square(0, 0, 0);
         p->FillRect({1, 1, 4, 4}, 40);
         p->FillRect({3, 3, 5, 9}, 255);
         return p;
       }, false, {1, 1, 5, 9}, false},
  };
  for (const Case& c : cases) {
    PlaneRef plane = c.make();
    // The same reference is both source and result, so simplifying in place is covered too.
    ASSERT_FALSE(CatchAnyFailure([&] { SimplifyMaskPlane(plane, plane); }).raised) << c.what;
    EXPECT_EQ(!plane, c.none) << c.what;
    // An all-zero mask ends as a null reference, which has no bounds to look at.
    if (!plane) continue;
    EXPECT_EQ(plane->Bounds(), c.bounds) << c.what;
    EXPECT_EQ(plane->IsSingleBlock(), c.singleBlock) << c.what;
  }
  bool allZero = false, all255 = false;
  GetMaskUniformity(PlaneRef(), {0, 0, 5, 5}, allZero, all255, false);
  EXPECT_FALSE(allZero);
  EXPECT_TRUE(all255) << "no plane counts as 255";
  // With the last argument true the answers are for the inverted mask, so a plane of 255 reports
  // all zero. Both flags still hold the opposite values from the call before, so the checks also
  // show that each one is rewritten.
  GetMaskUniformity(Square(0, 0, 255), {0, 0, 5, 5}, allZero, all255, true);
  EXPECT_TRUE(allZero);
  EXPECT_FALSE(all255);
}

TEST_F(SelectionCommandsTest, CombineModeFromKeys) {
  TImageDocument* document = Document(10, 10, false);
  // Control is passed in the command field and alt in the option field.
  auto keys = [](bool shift, bool control, bool alt) {
    ModifierState m;
    m.shift = shift;
    m.command = control;
    m.option = alt;
    return m;
  };
  // All three keys are down and the mode is still replace, since there is nothing to combine with.
  EXPECT_EQ(CombineModeFromKeys(document, keys(true, true, true)), kCombineReplace) << "no selection";
  document->SetSelection(Square(0, 0, 255));
  EXPECT_EQ(CombineModeFromKeys(document, keys(true, true, false)), kCombineIntersect);
  // Alt changes nothing in these cases: control with alt subtracts, and alt alone replaces.
  EXPECT_EQ(CombineModeFromKeys(document, keys(false, true, true)), kCombineSubtract);
  EXPECT_EQ(CombineModeFromKeys(document, keys(true, false, false)), kCombineAdd);
  EXPECT_EQ(CombineModeFromKeys(document, keys(false, false, true)), kCombineReplace);
}

}  // namespace
