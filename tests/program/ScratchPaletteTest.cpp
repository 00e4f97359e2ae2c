// The Scratch palette in the running program: the spectrum it is reset to
// (within its 256 x 256 limit), its scratch files, and the lock, under
// which Paste is refused and a brush click picks the colour under it.
#include <gtest/gtest.h>

#include <vector>

#include "color/PaintColors.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PlaneRows.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"
#include "tests/support/FailureTesting.h"
#include "tests/imageviews/ViewPointOnScreen.h"
#include "editing/MouseTracker.h"
#include "editing/Tool.h"
#include "toolbox/Memory.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/ScratchImage.h"
#include "imageviews/palettes/ScratchPanel.h"

namespace {

using namespace program_script;

// The defaulted comparison is what lets the tests compare whole colours, in EXPECT_EQ as well as
// in plain conditions.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Takes the row first, then the column, and reads channels 0, 1 and 2, so the document must have
// at least three channels.
Rgb PixelOf(const TImageDocument& document, int32_t v, int32_t h) {
  return {document.GetChannelRef(0)->GetPixel(v, h), document.GetChannelRef(1)->GetPixel(v, h),
          document.GetChannelRef(2)->GetPixel(v, h)};
}

// Copies the first three channels out one after the other, not interleaved. A 20 x 30 image gives
// 1800 bytes, with channel 0 from byte 0, channel 1 from 600 and channel 2 from 1200. Two results
// compare equal only if the sizes and every sample agree.
std::vector<uint8_t> Pixels(const TImageDocument& document) {
  const LongRect bounds = document.BoundsRef();
  const int32_t width = bounds.right - bounds.left;
  std::vector<uint8_t> all(size_t(width * (bounds.bottom - bounds.top)) * 3);
  for (int16_t c = 0; c < 3; ++c)
    CopyPlaneRowsOut(*document.GetChannelRef(c), bounds, all.data() + size_t(c) * all.size() / 3, width);
  return all;
}

// An RGB document of the program's, not in its list; freed by the caller.
TImageDocument* NewScratchImage(int32_t height, int32_t width) {
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  document->InitializeImage(height, width, kModeRGB, 8, 72 << 16, 3, true);
  return document;
}

TEST(ScratchPaletteTest, ResetGivesTheSpectrumAndTheImageStaysWithin256) {
  // Each side is limited on its own to 1 to 256: 300 and 400 both come down to 256, while a height
  // of 0 is raised to 1 and the width of 100 beside it stays.
  EXPECT_EQ(ScratchImageSize({300, 400}), (LongPoint{256, 256}));
  EXPECT_EQ(ScratchImageSize({0, 100}), (LongPoint{1, 100}));
  // The step fills these by reference while RunScript runs and they are checked after it returns,
  // so they must be declared outside the step.
  Rgb red, top, bottom;
  bool whiteTop = true, blackBottom = true, fullRowInEven = false;
  ErrorCode tooWide = 0;
  LongPoint panelImage;
  std::vector<Step> steps;
  steps.push_back([&] {
    // An odd height has a true middle row: of rows 0 to 100, row 50 is as far from the white top
    // as from the black bottom. There column 0 shows pure red.
    TImageDocument* odd = NewScratchImage(101, 200);
    FillScratchSpectrum(*odd);
    EXPECT_EQ(odd->Mode(), kModeRGB);
    red = PixelOf(*odd, 50, 0);
    top = PixelOf(*odd, 0, 120);
    bottom = PixelOf(*odd, 100, 120);
    // Every seventh column is enough to show that the end rows don't depend on the hue.
    for (int32_t h = 0; h < 200; h += 7) {
      whiteTop = whiteTop && PixelOf(*odd, 0, h) == Rgb{255, 255, 255};
      blackBottom = blackBottom && PixelOf(*odd, 100, h) == Rgb{0, 0, 0};
    }
    odd->Free();
    // In an even height no row has full saturation and full brightness:
    // the hue-0 column never shows pure red.
    TImageDocument* even = NewScratchImage(100, 200);
    FillScratchSpectrum(*even);
    // The middle of rows 0 to 99 falls between 49 and 50, so the whole column is searched rather
    // than one row.
    for (int32_t v = 0; v < 100; ++v) fullRowInEven = fullRowInEven || PixelOf(*even, v, 0) == Rgb{255, 0, 0};
    even->Free();
    // Wider than the ramps: refused, never read past them.
    TImageDocument* wide = NewScratchImage(10, 300);
    // The failure is caught here and kept as a number, so that the document is still freed and the
    // step goes on.
    tooWide = CatchAnyFailure([&] { FillScratchSpectrum(*wide); }).error;
    wide->Free();
    // A failed ASSERT leaves only this step; the script and the checks after it still run.
    ASSERT_NE(GetScratchView(), nullptr);
    panelImage = GetScratchView()->Document()->BoundsRef().Size();
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("scratch-reset", steps), 0);
  EXPECT_EQ(red, (Rgb{255, 0, 0}));
  EXPECT_EQ(top, (Rgb{255, 255, 255}));
  EXPECT_EQ(bottom, (Rgb{0, 0, 0}));
  EXPECT_TRUE(whiteTop);
  EXPECT_TRUE(blackBottom);
  EXPECT_FALSE(fullRowInEven);
  EXPECT_EQ(tooWide, ErrorCode(40486));
  EXPECT_LE(panelImage.v, 256);
  EXPECT_LE(panelImage.h, 256);
  EXPECT_GT(panelImage.v, 0);
}

TEST(ScratchPaletteTest, ScratchFilesRoundTripAndRefuseOtherVersionsAndSizes) {
  // The flags start at the opposite of what is expected, so a step that never gets to set them
  // fails the test.
  bool roundTrip = false, versionKept = false, blankAfterMismatch = false;
  ErrorCode version = 0, mismatch = 0;
  std::vector<Step> steps;
  steps.push_back([&] {
    TImageDocument* scratch = NewScratchImage(20, 30);
    FillScratchSpectrum(*scratch);
    const std::vector<uint8_t> spectrum = Pixels(*scratch);
    // For the current version the whole file is written by WriteScratchFile. For another, the
    // version word is written by hand and the same document's planes follow it. The writer is
    // freed here, but the handle passes to the caller.
    auto written = [](const TImageDocument& document, int16_t versionWord) {
      MemoryHandle handle = NewMemoryHandle(0);
      TStreamWriter* writer = NewHandleWriteStream(handle);
      if (versionWord == kScratchFileVersion) {
        WriteScratchFile(*writer, document);
      } else {
        writer->WriteShort(versionWord);
        WriteScratchPlanes(*writer, document);
      }
      writer->Free();
      return handle;
    };
    // Reads into scratch and gives the error raised, or 0 if there was none. It disposes of the
    // handle either way, so each file can be read only once and must be inspected before.
    auto read = [&](MemoryHandle handle) {
      TStreamReader* reader = NewHandleReadStream(handle);
      const CaughtFailure caught = CatchAnyFailure([&] { ReadScratchFile(*reader, *scratch); });
      reader->Free();
      DisposeMemoryHandle(handle);
      return caught.raised ? caught.error : ErrorCode(0);
    };
    MemoryHandle file = written(*scratch, kScratchFileVersion);
    // The file starts with its version as a 16-bit word, high byte first, so version 1 is the
    // bytes 0 and 1.
    EXPECT_EQ(HandleData(file)[0], 0);
    EXPECT_EQ(HandleData(file)[1], 1);
    // Wiping the image first makes sure that a match after reading comes from the file and not
    // from pixels left over.
    scratch->FillChannelsWithBackground(true);
    EXPECT_EQ(read(file), 0);
    roundTrip = Pixels(*scratch) == spectrum;

    // The image still holds the spectrum from the read above, so any change made by the refused
    // read would show.
    version = read(written(*scratch, 2));
    versionKept = Pixels(*scratch) == spectrum;

    // Planes of 10 x 30 are offered to the 20 x 30 image. The document can go before the read,
    // since the handle holds the written file.
    TImageDocument* other = NewScratchImage(10, 30);
    MemoryHandle small = written(*other, kScratchFileVersion);
    other->Free();
    mismatch = read(small);
    // A fresh image of the same size, filled the same way, gives the background to compare with,
    // so no colour is assumed.
    TImageDocument* blank = NewScratchImage(20, 30);
    blank->FillChannelsWithBackground(true);
    blankAfterMismatch = Pixels(*scratch) == Pixels(*blank);
    blank->Free();
    scratch->Free();
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("scratch-files", steps), 0);
  EXPECT_TRUE(roundTrip);
  EXPECT_EQ(version, ErrorCode(40486));
  EXPECT_TRUE(versionKept) << "nothing changes before the version is known";
  EXPECT_EQ(mismatch, ErrorCode(40486));
  EXPECT_TRUE(blankAfterMismatch) << "a plane that does not fit leaves the background";
}

TEST(ScratchPaletteTest, TheLockRefusesPasteAndABrushClickPicksTheColour) {
  bool lockedByClick = false, agreeAfterMenu = false, pasteLocked = true, pasteUnlocked = false;
  bool picked = false, unchanged = false, painted = false;
  std::vector<Step> steps;
  steps.push_back([&] {
    TScratchPanel* panel = GetScratchPanel();
    ASSERT_NE(panel, nullptr);
    TScratchView* view = panel->View();
    ASSERT_NE(view, nullptr);
    panel->BringToFront();
    DrawAtIdle(4);
    TView* lock = panel->FindSubView(FourCC("lock"));
    ASSERT_NE(lock, nullptr);
    const HWND window = view->GetWindow()->PortWindow();
    // A click on the lock locks; "Locked" from the menu unlocks again, the
    // control and the check mark agreeing.
    const POINT lockAt = ViewPointOnScreen(*lock, window, {6, 6});
    InjectClick(lockAt.x, lockAt.y);
    PumpMessages();
    // The panel and its lock control are asked separately, because both must follow the click.
    lockedByClick = panel->IsLocked() && static_cast<TScratchLock*>(lock)->Locked();
    panel->DoPaletteCommand(kScratchLockedCommand);
    agreeAfterMenu = !panel->IsLocked() && !static_cast<TScratchLock*>(lock)->Locked();

    // The clipboard holds image data: Paste is offered only while unlocked.
    GetImageViewHooks().scrapHoldsPasteKind = [](TRasterView*) { return true; };
    SetupMenusIfNeeded();
    panel->SetupPaletteMenus(false);
    pasteUnlocked = IsCommandEnabled(kScratchPasteCommand);
    // This lock stays on for the brush click further down, until the command is given again there.
    panel->DoPaletteCommand(kScratchLockedCommand);
    panel->SetupPaletteMenus(false);
    pasteLocked = IsCommandEnabled(kScratchPasteCommand);
    GetImageViewHooks().scrapHoldsPasteKind = nullptr;

    // While locked the paintbrush picks the colour under it.
    const std::vector<uint8_t> before = Pixels(*view->Document());
    const Rgb under = PixelOf(*view->Document(), 40, 20);
    // A known foreground colour, so that finding the pixel's colour there afterwards shows that
    // the click set it.
    SetPaintColor(true, TColorValue::RGB8(1, 2, 3), true);
    SelectTool(GetToolShortcuts().paintbrush);
    // The same row and column as the pixel read into under.
    const POINT at = ViewPointOnScreen(*view, window, {40, 20});
    InjectMouseMove(at.x, at.y);
    PumpMessages();
    // The high bit of GetAsyncKeyState means the button is down now; letting it go here allows a
    // loop that follows the button to end.
    SetTrackingLoopStep([] {
      if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) InjectMouseButton(VK_LBUTTON, false);
    });
    InjectClick(at.x, at.y);
    PumpMessages();
    // Pending commands run before the pixels are compared, so that paint arriving through one of
    // them would be noticed.
    ProcessPendingCommands();
    SetTrackingLoopStep(nullptr);
    const auto fg = GetPaintColor(true).GetRGB8();
    picked = Rgb{fg.r, fg.g, fg.b} == under;
    unchanged = Pixels(*view->Document()) == before;
    // Unlocked it paints.
    panel->DoPaletteCommand(kScratchLockedCommand);
    // The pick has replaced the foreground with the colour under the brush. Painting with that at
    // the same spot could leave the pixels as they were, so a different colour is set first.
    SetPaintColor(true, TColorValue::RGB8(1, 2, 3), true);
    InjectClick(at.x, at.y);
    PumpMessages();
    ProcessPendingCommands();
    painted = Pixels(*view->Document()) != before;
    SaveScreen("scratch-lock");
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("scratch-lock", steps), 0);
  EXPECT_TRUE(lockedByClick);
  EXPECT_TRUE(agreeAfterMenu);
  EXPECT_TRUE(pasteUnlocked);
  EXPECT_FALSE(pasteLocked);
  EXPECT_TRUE(picked) << "the locked scratch gives its colour";
  EXPECT_TRUE(unchanged) << "nothing is painted on the locked scratch";
  EXPECT_TRUE(painted) << "the unlocked scratch takes paint";
}

}  // namespace
