/*
 * Drives drawing ports through creation, listing, selection, origin moves, invalidation and
 * disposal, then checks the screen device and a palette display. Results are read from port
 * fields, from the GDI state of the port's device context, or from pixels after a fill. The
 * current port, the scratch port and the hooks in DrawingPortServices are shared by the whole
 * process, so cases that install hooks clear them before they end. The last case does without the
 * fixture, because it sets the screen depth and starts the core itself, and it has to put the
 * default screen back.
 */
#include "tests/toolbox/DrawingPortFixture.h"

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/RectPainting.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/ColorTable.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortServices.h"

namespace {

using DrawingPortCore = DrawingPortTest;

TEST_F(DrawingPortCore, RowBytesRoundToFourWithTheRecordFlag) {
  // Ten pixels at 8 bits need 10 bytes and round up to 12; a single 1-bit pixel still takes 4. The
  // flag 0x8000 shares the word with the length, so it has to be masked off before the value can
  // serve as a stride.
  EXPECT_EQ(PortRowBytes(10, 8), 0x8000 | 12);
  EXPECT_EQ(PortRowBytes(1, 1), 0x8000 | 4);
  // ShortRect lists top, left, bottom, right, so this port is 20 rows high and 10 columns wide.
  DrawingPort* port = NewPortForWindow(nullptr, {5, 5, 25, 15}, "", 0, kUnlistedPortKind);
  EXPECT_EQ(port->pixels->rowBytes, 0x8000 | 40);  // 10 pixels at depth 32
  EXPECT_EQ(port->pixels->bounds, (ShortRect{0, 0, 20, 10}));
  EXPECT_EQ(port->pixels->pixelSize, 32);
  EXPECT_EQ(port->versionWord, 0xC000);
  EXPECT_EQ(port->penMode, 8);
  EXPECT_EQ(port->textMode, 33);
  EXPECT_EQ(port->textSize, 12);
  EXPECT_EQ(port->clipRegion->box, (ShortRect{-32767, -32767, 32767, 32767}));
  // The visible region is kept in port coordinates, while the bitmap bounds above start at zero.
  // The clip starts wide open and limits nothing until it is set.
  EXPECT_EQ(port->visibleRegion->box, (ShortRect{5, 5, 25, 15}));
  EXPECT_EQ(port->backPattern, kSolidBackPattern);
  EXPECT_NE(port->penBrush, nullptr);
  EXPECT_EQ(port->backColor, DefaultBackColor());
  EXPECT_EQ(port->backColor, (Rgb48Color{0xC000, 0xC000, 0xC000}));  // button face
  EXPECT_EQ(port->unlisted, 1);
  EXPECT_EQ(GetCurrentPort(), scratch_);  // creation leaves the current port as it was
  DisposePort(port);
}

TEST_F(DrawingPortCore, ListedPortsGoFirstAndLeaveTheListWhenDisposed) {
  DrawingPort* a = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, 0);
  DrawingPort* b = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, 0);
  // A new port goes to the head, so the order is now b, a, desktop port.
  EXPECT_EQ(FirstPortInList(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, GetDesktopPort());
  // Disposing of the middle entry shows that its predecessor's link is mended, not just the head
  // of the list.
  DisposePort(a);
  EXPECT_EQ(b->next, GetDesktopPort());
  DisposePort(b);
  EXPECT_EQ(FirstPortInList(), GetDesktopPort());
}

TEST_F(DrawingPortCore, NoPortMeansTheScratchPortAndTheSamePortIsNotRebound) {
  int changes = 0;
  DrawingPortServices().eraseToolCursor = [&] { ++changes; };
  DrawingPort* port = NewTestOffscreenPort({0, 0, 10, 10});
  // Reset so that calls made while the port was being created are not counted.
  changes = 0;
  SetCurrentPort(port);
  EXPECT_EQ(GetCurrentPort(), port);
  EXPECT_EQ(changes, 1);
  // Selecting the port that is already current does not reach the hook again, so the count stays
  // at 1.
  SetCurrentPort(port);
  EXPECT_EQ(changes, 1);
  // Clearing selects the scratch port instead of leaving no port at all, and that counts as a
  // change.
  ClearCurrentPort(0);
  EXPECT_EQ(GetCurrentPort(), ScratchPort());
  EXPECT_EQ(changes, 2);
  DisposePort(port);
  // The hook holds a reference to the local counter, so it must go before this function returns.
  DrawingPortServices().eraseToolCursor = nullptr;
}

TEST_F(DrawingPortCore, BindingSelectsThePenBrushAndAStaleSlotIsRefused) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 10, 10});
  SetCurrentPort(port);
  // Binding puts the port's brush into its device context and keeps the displaced one in
  // savedBrush; selecting another port undoes this and marks the slot empty again.
  EXPECT_EQ(GetCurrentObject(port->pixels->dc, OBJ_BRUSH), port->penBrush);
  EXPECT_EQ(GetBkMode(port->pixels->dc), TRANSPARENT);
  SetCurrentPort(nullptr);
  EXPECT_EQ(port->savedBrush, kEmptyGdiSlot);
  EXPECT_NE(GetCurrentObject(port->pixels->dc, OBJ_BRUSH), port->penBrush);
  // An empty slot is marked by kEmptyGdiSlot, not by null. Null therefore reads as an occupied
  // slot, and binding raises instead of overwriting what is kept there.
  port->savedBrush = nullptr;  // as if a brush were still displaced
  EXPECT_FAILURE(kUnimplemented, BindPortDC(port));
  port->savedBrush = kEmptyGdiSlot;
  DisposePort(port);
}

TEST_F(DrawingPortCore, OriginMovesTheRectangleAndVisibleRegionNotTheClip) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 20, 20});
  SetCurrentPort(port);
  ClipPortToRect({0, 0, 10, 20});
  SetPortOrigin(0, 0);  // the present origin: nothing moves
  EXPECT_EQ(port->visibleRegion->box, (ShortRect{0, 0, 20, 20}));
  // The horizontal value comes first here, but ShortRect starts with top: the origin (100, 50)
  // gives top 50 and left 100.
  SetPortOrigin(100, 50);
  EXPECT_EQ(port->portRect, (ShortRect{50, 100, 70, 120}));
  EXPECT_EQ(port->visibleRegion->box, (ShortRect{50, 100, 70, 120}));
  EXPECT_EQ(port->clipRegion->box, (ShortRect{0, 0, 10, 20}));  // still local
  // Local (100, 50) is the bitmap's first pixel; the clip (local rows 0-9)
  // now lies outside the port, so nothing is drawn.
  RECT all{100, 50, 120, 70};
  // RECT starts with left, so this covers the same 20 by 20 pixels as the port rectangle after the
  // move.
  FillRect(port->pixels->dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(PortPixel(port, 100, 50), 0xFFFFFFu);
  // This clip is given in the moved coordinates. Rows 50 to 54 are filled, and row 55 stays white
  // because the bottom edge is exclusive.
  ClipPortToRect({50, 100, 55, 120});
  FillRect(port->pixels->dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(PortPixel(port, 100, 54), 0u);
  EXPECT_EQ(PortPixel(port, 100, 55), 0xFFFFFFu);
  // ShortPoint is vertical first: 60 - 50 and 110 - 100 both give 10.
  ShortPoint p{60, 110};
  LocalPointToScreen(p);
  EXPECT_EQ(p, (ShortPoint{10, 10}));
  ScreenPointToLocal(p);
  EXPECT_EQ(p, (ShortPoint{60, 110}));
  DisposePort(port);
}

TEST_F(DrawingPortCore, InvalidationOfAWindowPortIsInWindowCoordinates) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 20, 20});
  // The handle is only a marker to compare against; both invalidation hooks are replaced below, so
  // the requests end in this test.
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
  port->pixels->window = window;  // its context stays its own (kept)
  RECT seen{};
  DrawingPortServices().invalidateRegion = [&](HWND w, HRGN region) {
    EXPECT_EQ(w, window);
    // The box is copied during the call, because the region is back in port coordinates by the
    // time InvalidatePortRegion returns.
    GetRgnBox(region, &seen);
  };
  DrawingPortServices().invalidateRect = [&](HWND, const RECT* r) { seen = *r; };
  SetCurrentPort(port);
  SetPortOrigin(100, 50);
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, {55, 105, 60, 110});
  InvalidatePortRegion(region);
  // Taking off the origin gives left 105 - 100 = 5 and top 55 - 50 = 5.
  EXPECT_EQ(seen.left, 5);
  EXPECT_EQ(seen.top, 5);
  EXPECT_EQ(region->box, (ShortRect{55, 105, 60, 110}));  // moved back
  InvalidatePortShortRect({51, 101, 52, 102});
  // Likewise left is 101 - 100 = 1 and bottom is 52 - 50 = 2.
  EXPECT_EQ(seen.left, 1);
  EXPECT_EQ(seen.bottom, 2);
  DisposePortRegion(region);
  SetCurrentPort(nullptr);
  // The marker is removed first, so that disposal does not meet a window handle that names no
  // window.
  port->pixels->window = nullptr;
  DisposePort(port);
  DrawingPortServices().invalidateRegion = nullptr;
  DrawingPortServices().invalidateRect = nullptr;
}

TEST_F(DrawingPortCore, ScratchPortRedirection) {
  HDC other = CreateCompatibleDC(nullptr);
  HDC own = scratch_->pixels->dc;
  EXPECT_EQ(RedirectScratchPortDC(other), scratch_);
  EXPECT_TRUE(IsScratchPortRedirected());
  EXPECT_EQ(scratch_->pixels->dc, other);
  RestoreScratchPortDC(scratch_);
  EXPECT_EQ(scratch_->pixels->dc, own);
  EXPECT_FALSE(IsScratchPortRedirected());
  // Without a device context there is nothing to redirect to, and the call answers the current
  // port.
  EXPECT_EQ(RedirectScratchPortDC(nullptr), GetCurrentPort());
  // Deleted only now that the scratch port is back on its own context.
  DeleteDC(other);
}

TEST_F(DrawingPortCore, ScreenDeviceAndItsAttributes) {
  ScreenDevice* device = GetMainScreenDevice();
  EXPECT_EQ(device, FirstScreenDevice());
  EXPECT_EQ(NextScreenDevice(device), nullptr);
  EXPECT_EQ(device->rect, (ShortRect{0, 0, 768, 1024}));
  // Only the flag bit is set; the length part of the screen's row bytes is zero.
  EXPECT_EQ(device->pixels->rowBytes, 0x8000);
  EXPECT_EQ(device->pixels->pixelSize, 32);
  EXPECT_EQ(SystemColorTable()->countField, 20);  // the count itself, not count - 1
  EXPECT_FALSE(HaveStaticColors());
  EXPECT_TRUE(TestScreenDeviceAttribute(device, 0));
  EXPECT_TRUE(TestScreenDeviceAttribute(device, 13));
  EXPECT_TRUE(TestScreenDeviceAttribute(device, 15));
  // An attribute number that is not handled raises a failure instead of answering false.
  EXPECT_FAILURE(kUnimplemented, TestScreenDeviceAttribute(device, 7));
  EXPECT_EQ(GetDesktopRegion()->box.bottom, 768 - 18 - 28);
  EXPECT_EQ(RasterOpForPenMode(10), PATINVERT);
  // Mode 8 is also the pen mode a new port starts with, so plain pattern copying is the default.
  EXPECT_EQ(RasterOpForPenMode(8), PATCOPY);
  EXPECT_FAILURE(kUnimplemented, FailUnsupportedPortCall());
}

// A display of 16 or 24 bits counts as 32; an 8-bit one keeps the static
// colours and maps colours to palette indices.
TEST(DrawingPortDepth, DisplayDepthsAndThePaletteDisplay) {
  // Each pass shuts the core down, so that the next InitScreenDevice starts afresh with the newly
  // configured depth.
  for (int bits : {16, 24}) {
    ASSERT_TRUE(VirtualScreen::Configure(320, 200, bits));
    InitScreenDevice();
    EXPECT_EQ(DisplayDepth(), 32) << bits;
    ShutdownDrawingPortCore();
  }
  ASSERT_TRUE(VirtualScreen::Configure(320, 200, 8));
  InitScreenDevice();
  InitDefaultAppPalette();
  EXPECT_EQ(DisplayDepth(), 8);
  EXPECT_TRUE(HaveStaticColors());
  EXPECT_EQ(SystemColorTable()->countField, 256);
  EXPECT_EQ(HighStaticColors()[9].peRed, 255);
  EXPECT_EQ(DisplayGreyMode(), 1);
  // Pure red: the cube's red at 10 + 5 x 36 comes before the static red.
  EXPECT_EQ(RGBToDeviceColor(RGB(255, 0, 0)), PALETTEINDEX(190));
  PALETTEENTRY e;
  // Windows keeps the first and last ten of the 256 entries for static colours, so the high ones
  // start at 246 and this entry lies just below them.
  ASSERT_EQ(GetPaletteEntries(AppPalette(), 244, 1, &e), 1u);
  EXPECT_EQ(e.peRed, 253);  // beyond the table, before the high statics
  EXPECT_EQ(e.peGreen, 0);
  // PC_NOCOLLAPSE stops GDI from mapping the entry onto a matching system colour. Entry 0 is
  // checked next because it carries no flag.
  ASSERT_EQ(GetPaletteEntries(AppPalette(), 1, 1, &e), 1u);
  EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
  ASSERT_EQ(GetPaletteEntries(AppPalette(), 0, 1, &e), 1u);
  EXPECT_EQ(e.peFlags, 0);
  const uint32_t before = PaletteChangeCounter();
  NotePaletteChange(AppPalette());
  EXPECT_EQ(PaletteChangeCounter(), before + 1);
  // A 2 x 2 tile of four colours as a pattern brush of palette indices.
  {
    DrawingPort* scratch = NewTestOffscreenPort({0, 0, 8, 8});
    SetScratchPort(scratch);
    SelectPalette(scratch->pixels->dc, AppPalette(), TRUE);
    ColorTable four;
    // Each entry is an index followed by 16-bit red, green and blue: black, red, green, blue.
    four.entries = {{0, 0, 0, 0}, {1, 0xFFFF, 0, 0}, {2, 0, 0xFFFF, 0}, {3, 0, 0, 0xFFFF}};
    // Each byte holds two 4-bit pixels, the left one in the high half. So 0x01 is black then red,
    // 0x23 is green then blue, and repeating the byte fills the row with the same pair.
    uint8_t tile[2][4] = {{0x01, 0x01, 0x01, 0x01}, {0x23, 0x23, 0x23, 0x23}};
    PortPixelRecord record;
    record.baseAddress = tile;
    record.rowBytes = 0x8000 | 4;
    record.colorTable = &four;
    PortRegion* region = NewPortRegionOrFail();
    SetPortRegionToRect(region, {0, 0, 4, 4});
    SetCurrentPort(scratch);
    FillRegionBoxWithColorPattern(region, &record, 8);
    // The brush's bitmap is bottom-up: its top row is the tile's second row.
    EXPECT_EQ(PortPixel(scratch, 0, 1), 0x000000u);
    EXPECT_EQ(PortPixel(scratch, 1, 1), 0xFF0000u);
    EXPECT_EQ(PortPixel(scratch, 0, 0), 0x00FF00u);
    EXPECT_EQ(PortPixel(scratch, 1, 0), 0x0000FFu);
    // Column 4 is the first one outside the region and keeps the white background.
    EXPECT_EQ(PortPixel(scratch, 4, 0), 0xFFFFFFu);
    SetCurrentPort(nullptr);
    DisposePortRegion(region);
    DisposePort(scratch);
  }
  // The palettes go before the core, the reverse of the order in which they were set up.
  ShutdownAppPalettes();
  ShutdownDrawingPortCore();
  ASSERT_TRUE(VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight));
}

}  // namespace
