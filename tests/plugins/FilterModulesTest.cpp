// Filter modules of our own, each run on a flat photo, a selection, a
// floating selection and a layer with transparent pixels: the pixels each
// gives, undo and redo, a module that cannot be undone, one that cancels,
// an older module described by its information block, the mask a
// mask-aware module reads, the paint colours and fill values the record
// hands over, and modules that crash or hang.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/ModuleCodeGuard.h"
#include "tests/imagedata/DocumentDigest.h"
#include "plugins/filters/FilterRecordLayout.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "toolbox/Memory.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// Each value picks a branch of Make, which builds the document and decides which planes the filter
// works on and which pixels it must change.
enum class Target { kFlat, kSelection, kFloat, kLayer };
// kNone is for the module that cancels: its run must leave the compared pixels as they were, so
// Expected is not consulted for it.
enum class Effect { kInvert, kBlur, kNone };

const char* TargetName(Target target) {
  switch (target) {
    case Target::kFlat: return "flat photo";
    case Target::kSelection: return "selection";
    case Target::kFloat: return "floating selection";
    case Target::kLayer: return "layer with transparency";
  }
  return "";
}

// The 3 x 3 box blur of a plane of that width, edges repeated, rounded.
Samples BoxBlur(const Samples& in, int32_t width) {
  // The height is derived from the sample count, so the samples must be whole rows of that width
  // with no padding between them.
  const auto height = int32_t(in.size()) / width;
  Samples out(in.size());
  // Clamping both coordinates repeats the edges: at(-1, 0) reads row 0, and a column equal to the
  // width reads the last column.
  auto at = [&](int32_t v, int32_t h) {
    return in[size_t(std::clamp(v, 0, height - 1)) * size_t(width) + size_t(std::clamp(h, 0, width - 1))];
  };
  for (int32_t v = 0; v < height; ++v)
    for (int32_t h = 0; h < width; ++h) {
      int32_t sum = 0;
      for (int32_t dv = -1; dv <= 1; ++dv)
        for (int32_t dh = -1; dh <= 1; ++dh) sum += at(v + dv, h + dh);
      // Adding 4 before dividing by 9 rounds to nearest: a sum of 13 gives 17 / 9 = 1 and a sum of
      // 14 gives 18 / 9 = 2. The largest sum, 9 * 255 = 2295, gives 255, so the cast loses
      // nothing.
      out[size_t(v) * size_t(width) + size_t(h)] = uint8_t((sum + 4) / 9);
    }
  return out;
}

// Most tests follow one path: build a document, get a module's entry with Entry, perform it with
// Run and compare the planes read before and after. The modules are copied into a folder of the
// test's own and found there by Discover.
class FilterModulesTest : public CommandTest {
 protected:
  // The modules must be in the folder before Discover runs, since list_ holds what it finds there.
  // A failed assertion here makes the test framework skip the test body, while TearDown still
  // runs.
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallFilterKind();
    for (const char* module : {"BoxBlurFilter", "PlanarInvertFilter", "MaskAwareFilter", "NoUndoFilter",
                               "CancelFilter", "OlderInvertFilter", "RecordCopyFilter", "LayerMaskInvertFilter",
                               "LayerMaskRecordCopyFilter", "StartFetchFilter"})
      folder_.CopyModule(module);
    list_ = folder_.Discover();
  }
  // The entries point at modules taken from list_, so they go before the list does. The target
  // document is cleared before the base class tears down its own state.
  void TearDown() override {
    entries_.clear();
    list_.reset();
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  // A missing module and one that is not a filter both come out of the cast as null, which is
  // reported here and returned for the caller to check. The returned pointer stays valid as
  // entries_ grows, because the vector holds owning pointers, not the entries themselves.
  TPlugInFilterParams* Entry(const std::string& name) {
    auto* module = dynamic_cast<TFilterModule*>(ModuleNamed(*list_, name));
    EXPECT_NE(module, nullptr) << name;
    if (module == nullptr) return nullptr;
    entries_.push_back(std::make_unique<TPlugInFilterParams>(module));
    return entries_.back().get();
  }
  // The entry's command for the document, performed; the failure code or 1.
  int Run(TImageDocument* document, TPlugInFilterParams* entry, bool dialog, TImageCommand** kept) {
    TFilterCommand* command = nullptr;
    const CaughtFailure made =
        CatchAnyFailure([&] { command = NewPlugInFilterCommand(ViewOf(document), entry, dialog); });
    // A failure while the command is being made returns before kept is written, so callers set
    // their pointer to null beforehand.
    if (made.raised) return made.error;
    // Only a result of 1 hands the command to the caller, who must then free it. A silent cancel
    // comes back as 0 with a null command.
    const int result = Perform(command);
    *kept = result == 1 ? command : nullptr;
    return result;
  }

  // A document of the target kind over noise, the three colour planes the
  // filter works on, and which of their pixels must show its effect (the
  // others must stay as they were, except transparent layer pixels, which
  // nobody sees and which are not compared).
  struct Scene {
    TImageDocument* document = nullptr;
    // These refer to the document's own planes, not copies, so reading them again after a run
    // shows what the filter wrote.
    PlaneRef planes[3];
    // Both functions take plane coordinates, not offsets into a sample vector; a floating
    // selection's planes do not start at 0, 0.
    std::function<bool(int32_t v, int32_t h)> affected;
    std::function<bool(int32_t v, int32_t h)> compared;
    // Expected reads this only where compared is false, which happens only on the layer target, so
    // the default never matters for the others.
    uint8_t transparentFill = 255;
  };
  Scene Make(Target target) {
    Scene scene;
    // By default every pixel must change and every pixel is compared; the selection and layer
    // branches narrow this.
    scene.affected = [](int32_t, int32_t) { return true; };
    scene.compared = [](int32_t, int32_t) { return true; };
    switch (target) {
      case Target::kFlat:
      case Target::kSelection: {
        scene.document = Document(45, 70, false);
        ChannelPlanes planes;
        scene.document->GetTargetChannelRefs(planes);
        for (int16_t c = 0; c < 3; ++c) scene.planes[c] = planes[c];
        if (target == Target::kSelection) {
          // The order is top, left, bottom, right with the far edges left out: rows 10 to 32 and
          // columns 15 to 51. The selection is at full strength throughout, so Expected needs no
          // blending.
          const LongRect area{10, 15, 33, 52};
          PlaneRef selection = Plane(area);
          selection->FillAll(255);
          scene.document->SetSelection(selection);
          // The area is captured by value because the scene outlives this block.
          scene.affected = [area](int32_t v, int32_t h) { return area.ContainsPoint({v, h}); };
        }
        break;
      }
      case Target::kFloat: {
        scene.document = Document(40, 40, true);
        TLayeredImage* image = scene.document->GetLayeredImage();
        const LongRect rect{4, 6, 29, 31};
        FloatImageRef floating;
        // The float's planes cover only the 25 by 25 rectangle, while the backup planes span the
        // whole document and have a transparency plane as well. The float has to be attached to
        // the image before the image can save what lies under it and composite it.
        EXPECT_FALSE(CatchAnyFailure([&] {
                       ChannelPlanes planes, backup;
                       AllocateChannelPlanes(planes, FirstChannelsMask(3), rect, 8);
                       NewFloatFromPlanes(floating, scene.document, planes);
                       AllocateChannelPlanes(backup, FirstChannelsMask(3) | ChannelMask(kTransparencySlot),
                                             scene.document->BoundsRef(), 8);
                       image->SetFloat(floating, backup);
                       image->SaveUnderFloat(rect);
                       image->RecompositeFloat(rect, false);
                     }).raised);
        // The planes under test are the float's own, not those of the layer below it.
        for (int16_t c = 0; c < 3; ++c) scene.planes[c] = floating->GetChannelRef(c);
        break;
      }
      case Target::kLayer: {
        // Opaque on the left, transparent on the right.
        scene.document = Layers({255}, 36);
        const TSheet& layer = *scene.document->GetLayeredImage()->GetCurrentSheet();
        const PlaneRef& transparency = layer.GetTransparencyRef(kLivePlanes);
        // Columns 20 to 35 become fully transparent, which matches the h < 20 test that marks the
        // pixels the effect must reach.
        transparency->FillRect(LongRect{0, 20, 36, 36}, 0);
        for (int16_t c = 0; c < 3; ++c) scene.planes[c] = layer.GetColorRef(c, kLivePlanes);
        scene.affected = [](int32_t, int32_t h) { return h < 20; };
        scene.compared = scene.affected;
        // The blur needs this value although transparent pixels are not compared: the opaque
        // pixels in column 19 take neighbours from column 20.
        scene.transparentFill = scene.document->ColorToChannelValue(false, FirstChannelsMask(3), 0, true);
        break;
      }
    }
    // Each plane gets its own seed, 90 to 92, so the three are not filled from the same noise and
    // a mix-up of planes can show.
    for (int16_t c = 0; c < 3; ++c) FillNoise(*scene.planes[c], 90 + uint32_t(c));
    return scene;
  }

  // What each plane must hold after the effect.
  static std::vector<Samples> Expected(const Scene& scene, const std::vector<Samples>& before, Effect effect) {
    // Starting from a copy means that pixels outside the affected area are expected to keep their
    // old values without further work.
    std::vector<Samples> expected = before;
    const LongRect bounds = scene.planes[0]->Bounds();
    const int32_t width = bounds.right - bounds.left;
    for (int c = 0; c < 3; ++c) {
      Samples blurred;
      if (effect == Effect::kBlur) {
        // Transparent pixels take the background fill value first.
        Samples input = before[size_t(c)];
        for (int32_t v = bounds.top; v < bounds.bottom; ++v)
          for (int32_t h = bounds.left; h < bounds.right; ++h)
            if (!scene.compared(v, h))
              input[size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left)] = scene.transparentFill;
        // The whole plane is blurred and only the affected pixels are taken from it below, so a
        // pixel just inside a selection's edge is expected to mix in its unselected neighbours.
        blurred = BoxBlur(input, width);
      }
      for (int32_t v = bounds.top; v < bounds.bottom; ++v)
        for (int32_t h = bounds.left; h < bounds.right; ++h) {
          // Subtracting the bounds turns plane coordinates into an index. In a float starting at
          // 4, 6 and 25 wide, the pixel at 5, 8 is sample 1 * 25 + 2 = 27.
          const size_t i = size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left);
          if (!scene.affected(v, h)) continue;
          if (effect == Effect::kInvert) expected[size_t(c)][i] = uint8_t(255 - before[size_t(c)][i]);
          if (effect == Effect::kBlur) expected[size_t(c)][i] = blurred[i];
        }
    }
    return expected;
  }
  // The samples are copied out, so a result taken before a run stays unchanged when the filter
  // writes to the planes.
  static std::vector<Samples> Now(const Scene& scene) {
    std::vector<Samples> now;
    for (const PlaneRef& plane : scene.planes) now.push_back(Rows(*plane));
    return now;
  }
  // The samples the scene compares, equal or the first difference.
  static ::testing::AssertionResult Same(const Scene& scene, const std::vector<Samples>& expected,
                                         const std::vector<Samples>& now) {
    const LongRect bounds = scene.planes[0]->Bounds();
    const int32_t width = bounds.right - bounds.left;
    for (size_t c = 0; c < 3; ++c)
      for (int32_t v = bounds.top; v < bounds.bottom; ++v)
        for (int32_t h = bounds.left; h < bounds.right; ++h) {
          const size_t i = size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left);
          // Both values are cast to int for the message, since a uint8_t would be printed as a
          // character.
          if (scene.compared(v, h) && expected[c][i] != now[c][i])
            return ::testing::AssertionFailure() << "plane " << c << " at " << v << "," << h << ": "
                                                 << int(now[c][i]) << " instead of " << int(expected[c][i]);
        }
    return ::testing::AssertionSuccess();
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  // Declared after list_, so it is also destroyed before it, as the entries point at the list's
  // modules.
  std::vector<std::unique_ptr<TPlugInFilterParams>> entries_;
};

// Every module and target pair gets a new document and a new entry, so no pass sees pixels changed
// by an earlier one.
TEST_F(FilterModulesTest, EachModuleGivesItsPixelsOnEveryTargetAndUndoAndRedoFollow) {
  struct Case {
    const char* module;
    Effect effect;
    bool undoable;
  };
  const Case cases[] = {
      {"Box Blur Test", Effect::kBlur, true},           {"Planar Invert Test", Effect::kInvert, true},
      {"Mask-Aware Invert Test", Effect::kInvert, true}, {"No Undo Invert Test", Effect::kInvert, false},
      {"Older Invert Test", Effect::kInvert, true},      {"Cancel Test", Effect::kNone, true},
      {"Start Fetch Invert Test", Effect::kInvert, true},
  };
  for (const Case& c : cases)
    for (Target target : {Target::kFlat, Target::kSelection, Target::kFloat, Target::kLayer}) {
      SCOPED_TRACE(std::string(c.module) + " on a " + TargetName(target));
      const Scene scene = Make(target);
      TPlugInFilterParams* entry = Entry(c.module);
      ASSERT_NE(entry, nullptr);
      const std::vector<Samples> before = Now(scene);
      TImageCommand* command = nullptr;
      const int result = Run(scene.document, entry, true, &command);
      if (c.effect == Effect::kNone) {
        // (The colour under fully transparent layer pixels may take the fill
        // value before the module is called; nobody sees it.)
        EXPECT_EQ(result, 0) << "a cancel is silent";
        // No command is handed over after a cancel, so this branch has nothing to undo or free.
        EXPECT_EQ(command, nullptr);
        EXPECT_TRUE(Same(scene, before, Now(scene)));
        continue;
      }
      ASSERT_EQ(result, 1);
      const std::vector<Samples> expected = Expected(scene, before, c.effect);
      EXPECT_TRUE(Same(scene, expected, Now(scene)));
      // The module that cannot be undone still has to give the right pixels; only the undo and
      // redo steps are left out for it.
      EXPECT_EQ(command->CanUndo(), c.undoable);
      if (c.undoable) {
        Undo(command);
        EXPECT_TRUE(Same(scene, before, Now(scene))) << "undone";
        Redo(command);
        EXPECT_TRUE(Same(scene, expected, Now(scene))) << "redone";
      }
      command->Free();
    }
}

TEST_F(FilterModulesTest, AMaskAwareModuleReadsTheSelectionsMask) {
  // Half of the selection is only 100 strong: the module leaves it, so the
  // host's own masking has nothing to blend there either.
  TImageDocument* document = Document(30, 30, false);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const Samples before = FillNoise(*planes[0], 7);
  PlaneRef selection = Plane(LongRect{0, 0, 30, 30});
  selection->FillAll(255);
  // Columns 0 to 14 stay at 255 and columns 15 to 29 drop to 100. A module that ignored the mask
  // would turn a sample of 10 there into 245, which blending at 100 of 255 would bring to about
  // 102 instead of leaving at 10.
  selection->FillRect(LongRect{0, 15, 30, 30}, 100);
  document->SetSelection(selection);
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run(document, Entry("Mask-Aware Invert Test"), false, &command), 1);
  const Samples now = Rows(*planes[0]);
  // The remainder is the column: sample 44 is in column 14 and must be inverted, sample 45 is in
  // column 15 and must not.
  for (size_t i = 0; i < now.size(); ++i)
    ASSERT_EQ(now[i], i % 30 < 15 ? 255 - before[i] : before[i]) << i;
  command->Free();
}

TEST_F(FilterModulesTest, ALinkedLayerMaskIsFilteredWithItsLayerWhenTheModuleAsksForIt) {
  // The module's cases 4 and 5 ask for the layer mask; only a linked one
  // goes along with the layer's colour and transparency.
  TPlugInFilterParams* entry = Entry("Layer Mask Invert Test");
  ASSERT_NE(entry, nullptr);
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked mask" : "unlinked mask");
    TImageDocument* document = Layers({-1}, 24);
    TSheet& layer = *document->GetLayeredImage()->GetCurrentSheet();
    PlaneRef mask = Plane(document->BoundsRef());
    FillNoise(*mask, 5);
    layer.SetLayerMaskRef(mask);
    layer.maskLinked = linked ? 1 : 0;
    // The planes are looked up in the layer on each call, so this reads the current ones even if a
    // run or an undo has put others in their place.
    auto planes = [&] {
      return std::vector<Samples>{Rows(*layer.GetColorRef(0, kLivePlanes)), Rows(*layer.GetColorRef(2, kLivePlanes)),
                                  Rows(*layer.GetTransparencyRef(kLivePlanes)),
                                  Rows(*layer.GetLayerMaskRef(kLivePlanes))};
    };
    const std::vector<Samples> before = planes();
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run(document, entry, false, &command), 1);
    const std::vector<Samples> after = planes();
    for (size_t p = 0; p < before.size(); ++p) {
      // Planes 0 to 2 are the two colour planes and the transparency, which are inverted in both
      // passes; plane 3 is the mask, which follows the link.
      const bool inverted = p < 3 || linked;
      for (size_t i = 0; i < before[p].size(); ++i)
        ASSERT_EQ(after[p][i], inverted ? 255 - before[p][i] : before[p][i]) << "plane " << p << " at " << i;
    }
    Undo(command);
    EXPECT_EQ(planes(), before) << "undone";
    command->Free();
  }
}

TEST_F(FilterModulesTest, OnALayerTheInputPlanesHoldTheLayerMaskAndTheOutputPlanesALinkedOne) {
  // The counts of layer planes, transparency, layer masks, inverted layer
  // masks and other planes the record hands over.
  using Counts = std::array<int, 5>;
  struct Case {
    const char* what;
    uint8_t linked, inverted;
    Counts input, output;
  };
  // Only the output side depends on the link: an unlinked mask can be read but is not offered for
  // writing. An inverted mask moves from the third count to the fourth.
  const Case cases[] = {
      {"linked", 1, 0, {3, 1, 1, 0, 0}, {3, 1, 1, 0, 0}},
      {"not linked", 0, 0, {3, 1, 1, 0, 0}, {3, 1, 0, 0, 0}},
      {"linked and inverted", 1, 1, {3, 1, 0, 1, 0}, {3, 1, 0, 1, 0}},
  };
  TPlugInFilterParams* entry = Entry("Layer Mask Record Copy Test");
  ASSERT_NE(entry, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImageDocument* document = Layers({255}, 16);
    TSheet& layer = *document->GetLayeredImage()->GetCurrentSheet();
    PlaneRef mask = Plane(document->BoundsRef());
    mask->FillAll(200);
    layer.SetLayerMaskRef(mask);
    layer.maskLinked = c.linked;
    layer.maskInverted = c.inverted;
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run(document, entry, false, &command), 1);
    command->Free();
    // The module leaves its copy of the record in a handle kept as its saved parameters, so the
    // record can still be read after the command is freed.
    auto handle = reinterpret_cast<MemoryHandle>(entry->Module()->SavedParameters());
    ASSERT_NE(handle, nullptr);
    const RecordView<std::size(kFilterRecordFields)> record(kFilterRecordLayout, HandleData<uint8_t>(handle));
    auto counts = [&](uint8_t field) {
      Counts out{};
      // The five counts are consecutive 16-bit values, so the count of layer masks, at index 2,
      // starts at byte 4.
      for (size_t i = 0; i < out.size(); ++i) out[i] = ReadLittle16(record.Bytes(field) + 2 * i);
      return out;
    };
    EXPECT_EQ(counts(kFrInCounts), c.input);
    EXPECT_EQ(counts(kFrOutCounts), c.output);
    EXPECT_EQ(record.Get(kFrFilterCase), 4);
    DisposeBudgetedHandle(handle);
    // The handle has just been disposed of, so the field is cleared to keep the next run from
    // being given a stale one.
    entry->Module()->SavedParameters() = 0;
  }
}

TEST_F(FilterModulesTest, AModuleThatCancelsLeavesNothingAndIsCalledOnce) {
  TImageDocument* document = Document(12, 12, false);
  TPlugInFilterParams* entry = Entry("Cancel Test");
  for (const bool dialog : {true, false}) {
    // The module uses this value to count its calls. Starting from 0, it must read 1 after the
    // run, with and without the dialog.
    entry->Module()->PersistentData() = 0;
    TImageCommand* command = nullptr;
    EXPECT_EQ(Run(document, entry, dialog, &command), 0);
    EXPECT_EQ(command, nullptr);
    EXPECT_EQ(entry->Module()->PersistentData(), 1) << "no call after the cancel";
  }
}

TEST_F(FilterModulesTest, TheOlderModuleIsDescribedByItsInformationBlock) {
  TPlugInFilterParams* entry = Entry("Older Invert Test");
  ASSERT_NE(entry, nullptr);
  CountedString category;
  entry->GetCategory(category);
  EXPECT_EQ(category, std::string_view("Test"));
  // The module is older than 3.0 and therefore older than 3.1 too, which is why CMYK is refused
  // below.
  EXPECT_FALSE(entry->Module()->VersionAtLeast(3, 0));
  EXPECT_TRUE(entry->Module()->SupportsMode(kModeRGB, 8));
  EXPECT_FALSE(entry->Module()->SupportsMode(kModeCMYK, 8)) << "CMYK needs version 3.1";
}

TEST_F(FilterModulesTest, TheRecordCarriesThePaintColoursTheFillValuesAndOnlyAMaskThatMasks) {
  // The paint colours are shared state outside the fixture, so they are kept here and put back at
  // the end.
  const TColorValue savedFore = GetPaintColor(true), savedBack = GetPaintColor(false);
  const TColorValue fore = TColorValue::RGB8(10, 20, 30), back = TColorValue::RGB8(200, 150, 100);
  StorePaintColor(true, fore);
  StorePaintColor(false, back);
  const uint8_t foreGrey = fore.GetGrayLevel(), backGrey = back.GetGrayLevel();
  struct Case {
    const char* what;
    ImageMode mode;
    bool layered;
    uint8_t selection;  // 0: none
    std::array<uint8_t, 3> backColour, foreColour;
    // The fourth byte is the fill for transparency: 255 on a layer and 0 on a flat document. In
    // greyscale only the first byte is used.
    std::array<uint8_t, 4> backFill, foreFill;
    // A rectangular selection at full strength masks nothing inside its own bounds, so only the
    // partial one is expected to bring a mask.
    bool hasMask;
  };
  const Case cases[] = {
      {"RGB", kModeRGB, false, 0, {200, 150, 100}, {10, 20, 30}, {200, 150, 100, 0}, {10, 20, 30, 0}, false},
      {"greyscale", kModeGrayscale, false, 0, {backGrey, backGrey, backGrey}, {foreGrey, foreGrey, foreGrey},
       {backGrey, 0, 0, 0}, {foreGrey, 0, 0, 0}, false},
      {"RGB layer", kModeRGB, true, 0, {200, 150, 100}, {10, 20, 30}, {200, 150, 100, 255}, {10, 20, 30, 255}, false},
      {"a selection of one full block", kModeRGB, false, 255, {200, 150, 100}, {10, 20, 30}, {200, 150, 100, 0},
       {10, 20, 30, 0}, false},
      {"a partial selection", kModeRGB, false, 100, {200, 150, 100}, {10, 20, 30}, {200, 150, 100, 0},
       {10, 20, 30, 0}, true},
  };
  TPlugInFilterParams* entry = Entry("Record Copy Test");
  ASSERT_NE(entry, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImageDocument* document = c.layered ? Layers({255}, 20) : Document(20, 20, false, c.mode);
    if (c.selection != 0) {
      PlaneRef selection = Plane(LongRect{2, 3, 12, 14});
      selection->FillAll(c.selection);
      document->SetSelection(selection);
    }
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run(document, entry, false, &command), 1);
    command->Free();
    auto handle = reinterpret_cast<MemoryHandle>(entry->Module()->SavedParameters());
    ASSERT_NE(handle, nullptr);
    const RecordView<std::size(kFilterRecordFields)> record(kFilterRecordLayout, HandleData<uint8_t>(handle));
    for (int i = 0; i < 3; ++i) {
      // The record holds 16-bit colours, and multiplying by 257 maps 255 to 65535 and 200 to
      // 51400. The cast to unsigned keeps 51400 from being compared as -14136.
      EXPECT_EQ(uint16_t(ReadLittle16(record.Bytes(kFrBackground) + 2 * i)), c.backColour[size_t(i)] * 257) << i;
      EXPECT_EQ(uint16_t(ReadLittle16(record.Bytes(kFrForeground) + 2 * i)), c.foreColour[size_t(i)] * 257) << i;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(record.Bytes(kFrBackFill)[i], c.backFill[size_t(i)]) << i;
      EXPECT_EQ(record.Bytes(kFrForeFill)[i], c.foreFill[size_t(i)]) << i;
    }
    EXPECT_EQ(record.Get(kFrHasMask), c.hasMask ? 1 : 0);
    EXPECT_EQ(record.Get(kFrAutoMask), c.hasMask ? 1 : 0);
    EXPECT_EQ(record.Address(kFrPlatformData), reinterpret_cast<uintptr_t>(PlatformData()));
    DisposeBudgetedHandle(handle);
    entry->Module()->SavedParameters() = 0;
  }
  StorePaintColor(true, savedFore);
  StorePaintColor(false, savedBack);
}

// A module that faults in any of its calls, or stops calling back, ends
// its run there: the photo stays as it was, the alert names the module, and
// the module stays off (its menu item greyed, no call reaching it).
TEST_F(FilterModulesTest, AModuleThatCrashesOrHangsEndsItsRunAndStaysOff) {
  struct Case {
    const char* plan;  // selector and fault
    int16_t error;
  };
  const Case cases[] = {
      {"1 segv", kModuleCrashedError}, {"2 segv", kModuleCrashedError},  {"3 segv", kModuleCrashedError},
      {"4 segv", kModuleCrashedError}, {"5 segv", kModuleCrashedError},  {"3 bus", kModuleCrashedError},
      {"4 fpe", kModuleCrashedError},  {"2 ill", kModuleCrashedError},   {"3 stack", kModuleCrashedError},
      {"4 hang", kModuleHungError},    {"1 hang", kModuleHungError},
  };
  // The shorter limit keeps the two hanging cases from waiting long; the old limit is put back
  // after the loop.
  const auto limit = ModuleHangLimit();
  SetModuleHangLimit(std::chrono::milliseconds(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    // A module that faulted stays unusable, as checked below, so each case needs a newly
    // discovered one.
    list_ = folder_.Discover();  // the module as the program starts with it
    entries_.clear();
    TPlugInFilterParams* entry = Entry("Start Fetch Invert Test");
    ASSERT_NE(entry, nullptr);
    TImageDocument* document = Document(20, 20, false);
    EXPECT_TRUE(entry->IsEnabledFor(ViewOf(document)));
    const uint64_t before = Digest(document);
    setenv("LUMI_FAULT", c.plan, 1);
    // Cleared so that the name found after the run can only have been put there by this run.
    SetFailureContextText("");
    TImageCommand* command = nullptr;
    EXPECT_EQ(Run(document, entry, true, &command), c.error);
    // With the fault plan gone, the error from the second run below comes from the module being
    // off, not from a second fault.
    unsetenv("LUMI_FAULT");
    EXPECT_EQ(command, nullptr);
    EXPECT_EQ(Digest(document), before);
    EXPECT_EQ(FailureContextText(), "Start Fetch Invert Test");
    EXPECT_FALSE(entry->Module()->IsUsable());
    EXPECT_FALSE(entry->IsEnabledFor(ViewOf(document)));
    // Asked again (Last Filter), it is not called.
    const intptr_t calls = entry->Module()->PersistentData();
    // The same error code is returned again, and the unchanged call count shows that the module
    // was not entered.
    EXPECT_EQ(Run(document, entry, false, &command), c.error);
    EXPECT_EQ(entry->Module()->PersistentData(), calls);
    EXPECT_EQ(Digest(document), before);
  }
  SetModuleHangLimit(limit);
}

// A run that is cancelled, fails or whose module crashes leaves the change
// before it undoable, as it was.
TEST_F(FilterModulesTest, ARunThatEndsBadlyLeavesTheChangeBeforeItUndoable) {
  TImageDocument* document = Document(16, 16, false);
  TView* view = ViewOf(document);
  const uint64_t original = Digest(document);
  // The command is performed through its own performer, because the checks below ask that
  // performer for its last command. The failure is returned whole, so a cancel can be seen as one.
  auto perform = [&](const char* module) {
    TFilterCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] {
      command = NewPlugInFilterCommand(view, Entry(module), false);
      command->GetPerformer()->PerformCommand(command);
    });
    return std::make_pair(command, caught);
  };
  const auto [first, done] = perform("Planar Invert Test");
  ASSERT_FALSE(done.raised) << done.error;
  TCommandHandler* performer = first->GetPerformer();
  ASSERT_EQ(performer->GetLastCommand(), first);
  const uint64_t inverted = Digest(document);
  for (const char* plan : {"", "3 segv"}) {
    SCOPED_TRACE(plan);
    setenv("LUMI_FAULT", plan, 1);
    // The pass with a fault plan runs the module that acts on it; the other pass runs the module
    // that cancels.
    const auto [command, caught] = perform(*plan != 0 ? "Start Fetch Invert Test" : "Cancel Test");
    unsetenv("LUMI_FAULT");
    // At this level a cancel is a raised failure as well; Run is where it turns into a plain 0.
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(performer->GetLastCommand(), first);
    EXPECT_TRUE(first->CanUndo());
    EXPECT_EQ(Digest(document), inverted);
  }
  // Undo is asked for through the menu command instead of the first command itself, which shows
  // that the performer still has that command to undo.
  EXPECT_FALSE(CatchAnyFailure([&] { performer->DoMenuCommand(kUndoCommand); }).raised);
  EXPECT_EQ(Digest(document), original);
}

}  // namespace
