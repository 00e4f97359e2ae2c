// The bundled effect modules, as the build puts them in the plug-in folder,
// found and run through the host: each under its guide name and category,
// on an RGB photo, a greyscale one and a selection, giving exactly what its
// effect renders over the same pixels (and nothing outside the selection);
// on a layer with transparent pixels, which stay transparent (the geometric
// effects move them with the colours); Undo and Redo after each; Esc during
// a run leaves the photo as it was; the settings kept in the module from
// one run to the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "appframe/UserAbortKey.h"
#include "imagedata/ImageMode.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "plugins/bundled/effects/BundledEffects.h"
#include "plugins/bundled/effects/GeometricEffects.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/plugins/effects/EffectImages.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/Memory.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

using namespace effect_images;

// One row per bundled module. The file name, without its extension, finds the module to copy, the
// guide name finds it again in the host's list, and the effect is rendered directly to give the
// expected picture. The geometric flag decides which of the two layer tests takes the row.
struct Module {
  const char* file;
  const char* name;
  const char* category;
  const effects::Effect& effect;
  bool geometric = false;  // reads the whole area, moves the transparency
};

// Built once, at the first call, and shared by the tests. The order matters in one place: the
// settings test takes index 1 as Crystallize, so a row put in before it would make that test run
// another effect.
const std::vector<Module>& Modules() {
  static const std::vector<Module> modules = {
      {"AutoFix", "Auto Fix", "Enhance", effects::AutoFixEffect()},
      {"Crystallize", "Crystallize...", "Pixelate", effects::CrystallizeEffect()},
      {"Mezzotint", "Mezzotint...", "Pixelate", effects::MezzotintEffect()},
      {"Pointillize", "Pointillize...", "Pixelate", effects::PointillizeEffect()},
      {"Charcoal", "Charcoal...", "Artistic", effects::CharcoalEffect()},
      {"Watercolor", "Watercolor...", "Artistic", effects::WatercolorEffect()},
      {"Chalk", "Chalk...", "Artistic", effects::ChalkEffect()},
      {"Sketch", "Sketch...", "Artistic", effects::SketchEffect()},
      {"Stamp", "Stamp...", "Artistic", effects::StampEffect()},
      {"Fresco", "Fresco...", "Artistic", effects::FrescoEffect()},
      {"Pinch", "Pinch...", "Distort", effects::PinchEffect(), true},
      {"Ripple", "Ripple...", "Distort", effects::RippleEffect(), true},
      {"Shear", "Shear...", "Distort", effects::ShearEffect(), true},
      {"Spherize", "Spherize...", "Distort", effects::SpherizeEffect(), true},
      {"Twirl", "Twirl...", "Distort", effects::TwirlEffect(), true},
      {"ZigZag", "ZigZag...", "Distort", effects::ZigZagEffect(), true},
      {"RadialBlur", "Radial Blur...", "Blur", effects::RadialBlurEffect(), true},
      {"Wind", "Wind...", "Stylize", effects::WindEffect(), true},
  };
  return modules;
}

// Gives each test a folder holding the bundled modules, the host's list made from it, and known
// paint colours. Tests get a module through Entry, run it with Run, and move pixels with Read and
// Write.
class EffectModulesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    InstallFilterKind();
    // The modules must be in the folder before Discover looks through it, or Entry would not find
    // them by name.
    for (const Module& m : Modules())
      std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/Plug-Ins/" + m.file + ".8BF",
                                 folder_.HostPath(std::string(m.file) + ".8BF"),
                                 std::filesystem::copy_options::overwrite_existing);
    list_ = folder_.Discover();
    // The paint colours outlive a test, so they are saved here and put back in TearDown. The
    // drawing effects use them, and the expected pictures are rendered with the same kInk and
    // kPaper.
    savedFore_ = GetPaintColor(true);
    savedBack_ = GetPaintColor(false);
    StorePaintColor(true, TColorValue::RGB8(kInk[0], kInk[1], kInk[2]));
    StorePaintColor(false, TColorValue::RGB8(kPaper[0], kPaper[1], kPaper[2]));
  }
  void TearDown() override {
    StorePaintColor(true, savedFore_);
    StorePaintColor(false, savedBack_);
    // The saved settings are reached through the entries, so they are disposed of before the
    // entries are cleared, and the list goes last.
    for (auto& entry : entries_) {
      if (auto handle = reinterpret_cast<MemoryHandle>(entry->Module()->SavedParameters())) {
        DisposeBudgetedHandle(handle);
        // Several entries can share one module: the photo test makes three for each, one per
        // target. Zeroing the field makes the later entries skip a handle that is already disposed
        // of.
        entry->Module()->SavedParameters() = 0;
      }
    }
    entries_.clear();
    list_.reset();
    SetPlugInTargetDocument(nullptr);
    CommandTest::TearDown();
  }

  // Looks a module up by its guide name and wraps it in a new parameters object at each call. A
  // missing module, or one that is not a filter, records a failure and gives null, so callers
  // assert on the result before using it.
  TPlugInFilterParams* Entry(const std::string& name) {
    auto* module = dynamic_cast<TFilterModule*>(ModuleNamed(*list_, name));
    EXPECT_NE(module, nullptr) << name;
    if (module == nullptr) return nullptr;
    // The vector may grow and move its unique_ptrs, but the objects they own stay in place, so a
    // pointer returned earlier holds until TearDown.
    entries_.push_back(std::make_unique<TPlugInFilterParams>(module));
    return entries_.back().get();
  }
  // Makes the filter command for the document and performs it. The result is 1 when the filter
  // ran, 0 for a cancel, or the error raised while the command was being made. Only with 1 does
  // the caller receive the command, to undo, redo and finally Free.
  int Run(TImageDocument* document, TPlugInFilterParams* entry, TImageCommand** kept) {
    TFilterCommand* command = nullptr;
    const CaughtFailure made =
        CatchAnyFailure([&] { command = NewPlugInFilterCommand(ViewOf(document), entry, false); });
    // This return leaves the caller's pointer untouched, which is why callers set it to null
    // beforehand.
    if (made.raised) return made.error;
    const int result = Perform(command);
    *kept = result == 1 ? command : nullptr;
    return result;
  }

  // The document's target planes as an image, and back.
  static Image Read(TImageDocument* document) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    // The planes in use come first, and the first empty slot ends the count. At least one must be
    // there, since the bounds are taken from plane 0.
    int32_t count = 0;
    while (count < kChannelSlotCount && planes[count]) ++count;
    const LongRect b = planes[0]->Bounds();
    Image image({0, 0, b.bottom - b.top, b.right - b.left}, count);
    std::vector<uint8_t> rows(size_t(b.right - b.left) * size_t(b.bottom - b.top));
    for (int32_t k = 0; k < count; ++k) {
      CopyPlaneRowsOut(*planes[k], b, rows.data(), b.right - b.left);
      // Interleaves the planes: with three of them, pixel 2 of plane 1 lands in byte 2 * 3 + 1 =
      // 7.
      for (size_t i = 0; i < rows.size(); ++i) image.bytes[i * size_t(count) + size_t(k)] = rows[i];
    }
    return image;
  }
  // The reverse of Read. The image must have the size of the document's planes and no more planes
  // than the document has, because the loops index by the document's bounds and the image's plane
  // count without checking one against the other.
  static void Write(TImageDocument* document, const Image& image) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    const LongRect b = planes[0]->Bounds();
    std::vector<uint8_t> rows(size_t(b.right - b.left) * size_t(b.bottom - b.top));
    for (int32_t k = 0; k < image.planes; ++k) {
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = image.bytes[i * size_t(image.planes) + size_t(k)];
      CopyPlaneRowsIn(*planes[k], b, rows.data(), b.right - b.left);
    }
  }

  BuiltResources resources_;
  TestPlugInFolder folder_;
  std::unique_ptr<PlugInList> list_;
  // Owns what Entry hands out; tests hold plain pointers into it.
  std::vector<std::unique_ptr<TPlugInFilterParams>> entries_;
  TColorValue savedFore_, savedBack_;
};

TEST_F(EffectModulesTest, EachModuleHasItsGuideNameAndCategory) {
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    TPlugInFilterParams* entry = Entry(m.name);
    ASSERT_NE(entry, nullptr);
    CountedString category;
    entry->GetCategory(category);
    EXPECT_EQ(category.ToString(), m.category);
    EXPECT_TRUE(entry->Module()->SupportsMode(kModeRGB, 8));
    EXPECT_TRUE(entry->Module()->SupportsMode(kModeGrayscale, 8));
    EXPECT_FALSE(entry->Module()->SupportsMode(kModeCMYK, 8));
  }
}

// Each expected picture comes from rendering the effect directly, without the host. As whole
// pictures are compared, the selection case also shows that the pixels outside the selection kept
// their values.
TEST_F(EffectModulesTest, EachModuleRendersItsEffectOnPhotosAndSelectionsAndUndoes) {
  // A greyscale photo has one plane, so the paint colours reach the effect as grey levels. The
  // same conversion is made here for the expected picture.
  const uint8_t inkGrey = TColorValue::RGB8(kInk[0], kInk[1], kInk[2]).GetGrayLevel();
  const uint8_t paperGrey = TColorValue::RGB8(kPaper[0], kPaper[1], kPaper[2]).GetGrayLevel();
  struct Target {
    const char* what;
    ImageMode mode;
    // In the order top, left, bottom, right: {5, 4, 33, 30} is 28 rows by 26 columns, inside the
    // 41 x 37 photo with a margin on every side.
    Rect selection;  // empty: none
  };
  const Target targets[] = {
      {"RGB photo", kModeRGB, {}},
      {"greyscale photo", kModeGrayscale, {}},
      {"selection", kModeRGB, {5, 4, 33, 30}},
  };
  for (const Module& m : Modules())
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(m.name) + " on a " + t.what);
      TPlugInFilterParams* entry = Entry(m.name);
      ASSERT_NE(entry, nullptr);
      TImageDocument* document = Document(41, 37, false, t.mode);
      const Image photo = Photo(41, 37, t.mode == kModeRGB ? 3 : 1);
      Write(document, photo);
      if (!t.selection.Empty()) {
        PlaneRef selection = Plane(LongRect{t.selection.top, t.selection.left, t.selection.bottom, t.selection.right});
        // Selected in full throughout, so the comparison has no partly selected pixels to allow
        // for.
        selection->FillAll(255);
        document->SetSelection(selection);
      }
      const Rect filter = t.selection.Empty() ? photo.rect : t.selection;
      const Colour ink = t.mode == kModeRGB ? kInk : Colour{inkGrey, inkGrey, inkGrey};
      const Colour paper = t.mode == kModeRGB ? kPaper : Colour{paperGrey, paperGrey, paperGrey};
      const Image expected = Render(m.effect, m.effect.Defaults(), photo, filter, 0, ink, paper);
      TImageCommand* command = nullptr;
      ASSERT_EQ(Run(document, entry, &command), 1);
      EXPECT_TRUE(Read(document) == expected);
      // Without this, an effect that did nothing in both the module and the direct rendering would
      // pass all the other checks.
      EXPECT_FALSE(Read(document) == photo) << "the photo changed";
      Undo(command);
      EXPECT_TRUE(Read(document) == photo) << "undone";
      Redo(command);
      EXPECT_TRUE(Read(document) == expected) << "redone";
      command->Free();
    }
}

TEST_F(EffectModulesTest, OnALayerTheTransparentPixelsStayTransparent) {
  for (const Module& m : Modules()) {
    // The geometric effects change the transparency on purpose and have a test of their own.
    if (m.geometric) continue;
    SCOPED_TRACE(m.name);
    TPlugInFilterParams* entry = Entry(m.name);
    ASSERT_NE(entry, nullptr);
    // Opaque on the left, transparent on the right.
    TImageDocument* document = Layers({255}, 36);
    const TSheet& layer = *document->GetLayeredImage()->GetCurrentSheet();
    const PlaneRef& transparency = layer.GetTransparencyRef(kLivePlanes);
    // Clears columns 20 to 35 and leaves columns 0 to 19 opaque.
    transparency->FillRect(LongRect{0, 20, 36, 36}, 0);
    const Samples transparencyBefore = Rows(*transparency);
    // Only the 20 opaque columns are compared; the colours under the transparent pixels are not
    // looked at.
    const Samples redBefore = Rows(*layer.GetColorRef(0, kLivePlanes), LongRect{0, 0, 36, 20});
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run(document, entry, &command), 1);
    EXPECT_EQ(Rows(*transparency), transparencyBefore);
    const Samples redAfter = Rows(*layer.GetColorRef(0, kLivePlanes), LongRect{0, 0, 36, 20});
    EXPECT_NE(redAfter, redBefore) << "the opaque part changed";
    Undo(command);
    EXPECT_EQ(Rows(*layer.GetColorRef(0, kLivePlanes), LongRect{0, 0, 36, 20}), redBefore) << "undone";
    Redo(command);
    EXPECT_EQ(Rows(*layer.GetColorRef(0, kLivePlanes), LongRect{0, 0, 36, 20}), redAfter) << "redone";
    command->Free();
  }
}

TEST_F(EffectModulesTest, OnALayerTheGeometricEffectsMoveTheTransparencyWithTheColours) {
  for (const Module& m : Modules()) {
    if (!m.geometric) continue;
    SCOPED_TRACE(m.name);
    TPlugInFilterParams* entry = Entry(m.name);
    ASSERT_NE(entry, nullptr);
    // Noise colours, clear on the left and opaque on the right (where the
    // wind comes from).
    TImageDocument* document = Layers({255}, 36);
    const TSheet& layer = *document->GetLayeredImage()->GetCurrentSheet();
    const PlaneRef& transparency = layer.GetTransparencyRef(kLivePlanes);
    transparency->FillRect(LongRect{0, 0, 36, 16}, 0);
    // Gathers the layer into one picture of four interleaved planes, the colours in 0 to 2 and the
    // transparency in 3, the same layout the picture below describes to the effect.
    auto read = [&] {
      Image image({0, 0, 36, 36}, 4);
      for (int32_t k = 0; k < 4; ++k) {
        const Samples rows = Rows(k < 3 ? *layer.GetColorRef(int16_t(k), kLivePlanes) : *transparency);
        for (size_t i = 0; i < rows.size(); ++i) image.bytes[i * 4 + size_t(k)] = rows[i];
      }
      return image;
    };
    const Image before = read();
    // The effect over the colours and the transparency together.
    Picture picture;
    picture.image = picture.filter = before.rect;
    picture.planes = 4;
    picture.rgb = true;
    picture.transparency = 3;
    Rendering rendering;
    rendering.Begin(m.effect, m.effect.Defaults(), picture);
    // The four planes must form a single group, as the one Render call below is taken for the
    // whole expected result.
    ASSERT_EQ(rendering.groups.size(), 1u);
    // Input and output are separate copies: these effects read pixels from elsewhere in the
    // picture, which must not have been overwritten yet.
    Image expected = before, in = before;
    rendering.Render(in.View(in.rect), expected.View(expected.rect));
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run(document, entry, &command), 1);
    const Image after = read();
    EXPECT_TRUE(after == expected);
    bool moved = false;
    // Looks at bytes 3, 7, 11 and so on, the transparency alone. The comparison above would also
    // hold if neither side had moved it.
    for (size_t i = 3; i < after.bytes.size(); i += 4) moved = moved || after.bytes[i] != before.bytes[i];
    EXPECT_TRUE(moved) << "the transparency moved";
    Undo(command);
    EXPECT_TRUE(read() == before) << "undone";
    Redo(command);
    EXPECT_TRUE(read() == expected) << "redone";
    command->Free();
  }
}

TEST_F(EffectModulesTest, EscapeDuringARunLeavesThePhotoAsItWas) {
  // A banded effect stops between bands, a whole-area one inside its work.
  for (const char* name : {"Watercolor...", "Radial Blur..."}) {
    SCOPED_TRACE(name);
    TPlugInFilterParams* entry = Entry(name);
    ASSERT_NE(entry, nullptr);
    TImageDocument* document = Document(400, 300, false);
    const Image photo = Photo(400, 300, 3);
    Write(document, photo);
    // Esc is pressed when the run first shows its progress.
    const ProgressServices saved = GetProgressServices();
    int reports = 0;
    GetProgressServices().checkUserAbortKey = [] { return CheckUserAbortKey(); };
    GetProgressServices().refreshStatusProgress = [&](int16_t) {
      // Only the first report presses the key, so the run is already under way when the cancel
      // arrives. Every report also moves the virtual clock on, by 31 * 16 = 496.
      if (reports++ == 0) InjectKey(VK_ESCAPE, true);
      AdvanceVirtualClock(31 * 16);
    };
    UseVirtualClock(true);
    ResetInputState();
    // Called once the handlers and the virtual clock are in place, and again below after the saved
    // services are back.
    InitProgressService();
    TImageCommand* command = nullptr;
    const int result = Run(document, entry, &command);
    EndLongOperation();
    // Escape was pressed but not released; clearing it keeps it from reaching whatever runs next.
    ResetInputState();
    UseVirtualClock(false);
    GetProgressServices() = saved;
    InitProgressService();
    // Shows that progress was reported, and so that the key was really pressed during the run.
    EXPECT_GT(reports, 0);
    EXPECT_EQ(result, 0) << "a cancel is silent";
    EXPECT_EQ(command, nullptr);
    EXPECT_TRUE(Read(document) == photo);
  }
}

TEST_F(EffectModulesTest, TheSettingsStayWithTheModuleFromRunToRun) {
  // The settings a dialog chose live in the module's parameters handle; a
  // run without the dialog (Last Filter) takes them from there.
  const Module& crystallize = Modules()[1];
  TPlugInFilterParams* entry = Entry(crystallize.name);
  ASSERT_NE(entry, nullptr);
  const Image photo = Photo(41, 37, 3);
  TImageDocument* first = Document(41, 37, false);
  Write(first, photo);
  TImageCommand* command = nullptr;
  // This first run, with the default settings, is what leaves the parameters handle in the module.
  ASSERT_EQ(Run(first, entry, &command), 1);
  command->Free();
  // Cell size 25 where the module keeps its block (after "EFS1", the count
  // and the seed).
  auto handle = reinterpret_cast<MemoryHandle>(entry->Module()->SavedParameters());
  ASSERT_NE(handle, nullptr);
  // Four parts of 4 bytes each: the mark, the count, the seed and the one value Crystallize has,
  // which therefore starts at byte 12.
  ASSERT_EQ(GetHandleLogicalSize(handle), 16);
  WriteLittle32(HandleData<uint8_t>(handle) + 12, 25);
  TImageDocument* second = Document(41, 37, false);
  Write(second, photo);
  ASSERT_EQ(Run(second, entry, &command), 1);
  command->Free();
  // The new cell size must be in effect and the seed must be the one With sets, or the cells would
  // fall differently.
  EXPECT_TRUE(Read(second) == Render(crystallize.effect, With(crystallize.effect, {25}), photo, photo.rect));
}

}  // namespace
