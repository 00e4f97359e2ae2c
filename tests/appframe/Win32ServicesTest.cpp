// The INI flag word, the UI fonts, the version code page and the window and
// menu utilities of the application frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Version.h"
#include "platform/user/ComboBox.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/UiBitmaps.h"
#include "appframe/UiFonts.h"
#include "appframe/Win32Services.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "toolbox/FontServices.h"
#include "toolbox/IniFile.h"
#include "toolbox/IniFlags.h"
#include "toolbox/PortServices.h"

namespace {

// Drives the application frame's Win32-facing helpers with real handles and compares the results
// with exact values, from INI flags, fonts and menus to bitmaps, DIBs and combo lists. Around each
// test the fixture points the INI path at a temporary drive, then puts the old path back and
// rereads the flags, because path and flags are shared by the whole process. Tests that replace
// other shared state, such as the font services or the bitmap table, undo that themselves at their
// end.
class Win32ServicesTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    saved_ = IniFilePath();
    SetIniFilePath(drive_.Path("Lumicraft.ini"));
  }
  void TearDown() override {
    // The path goes back first, so that the reread on the next line takes its values from the
    // earlier file.
    SetIniFilePath(saved_);
    ReadIniFlags();  // back to the defaults of an empty file
    MenuAppFrameFixture::TearDown();
  }
  TempDrive drive_{'T'};
  std::string saved_;
};

TEST_F(Win32ServicesTest, IniFlagsAreReadWithTheirDefaultsAndMaskedToTheirWidth) {
  PutIniInt("PRINTMODE", 9);
  PutIniInt("SHOWPALETTES", 3);
  PutIniInt("VMASYNCIO", 0);
  // Writing a key only changes the file; this call carries the values into the flags. 9 is binary
  // 1001, whose low three bits leave 1, and 3 comes back as 1 because only one bit is kept.
  ReadIniFlags();
  EXPECT_EQ(GetIniFlag(kIniFlagPrintMode), 1u);  // three bits of 9
  EXPECT_EQ(GetIniFlag(kIniFlagShowPalettes), 1u);
  EXPECT_EQ(GetIniFlag(kIniFlagVMAsyncIO), 0u);
  EXPECT_EQ(GetIniFlag(kIniFlagAsyncIO), 1u);  // default
  EXPECT_EQ(GetIniFlag(kIniFlagRealVerticalText), 0u);  // a western system
  // ASYNCIO is written as 1 so that the 0 below can only come from the win32s argument, which
  // overrides the file.
  PutIniInt("ASYNCIO", 1);
  ReadIniFlags(/*win32s=*/true);
  EXPECT_EQ(GetIniFlag(kIniFlagAsyncIO), 0u);
  EXPECT_EQ(GetIniFlag(kIniFlagVMAsyncIO), 0u);
}

TEST_F(Win32ServicesTest, WithoutTheFontFileAllNineFontsAreArialAndCanBeMadeAgain) {
  const struct {
    int kind;
    LONG height, weight;
    BYTE italic, underline;
  } kinds[] = {{8, -12, FW_NORMAL, 0, 0}, {2, -12, FW_BOLD, 0, 0},  {0, -10, FW_NORMAL, 0, 0},
               {7, -10, FW_NORMAL, 0, 0},  {4, -10, FW_BOLD, 0, 0},   {1, -10, FW_NORMAL, 1, 0},
               {3, -10, FW_NORMAL, 0, 1},  {5, -10, FW_BOLD, 0, 1},   {6, -10, FW_BOLD, 0, 0}};
  for (const auto& k : kinds) {
    LOGFONT lf{};
    ASSERT_TRUE(GetLogFont(GetProgramUIFont(k.kind), &lf)) << k.kind;
    EXPECT_STREQ(lf.lfFaceName, "Arial") << k.kind;
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY) << k.kind;
    EXPECT_EQ(lf.lfHeight, k.height) << k.kind;
    EXPECT_EQ(lf.lfWeight, k.weight) << k.kind;
    EXPECT_EQ(lf.lfItalic, k.italic) << k.kind;
    EXPECT_EQ(lf.lfUnderline, k.underline) << k.kind;
    EXPECT_TRUE(IsProgramUIFont(GetProgramUIFont(k.kind)));
  }
  EXPECT_EQ(GetProgramUIFont(12), GetProgramUIFont(2));
  EXPECT_NE(GetProgramUIFont(0), GetProgramUIFont(7));
  // Kind -1 returns no font and drops those made so far: kind 0 was made in the loop, yet
  // UIFontKind(0) is null right afterwards. UIFontKind only looks a font up, while
  // GetProgramUIFont makes a missing one.
  EXPECT_EQ(GetProgramUIFont(-1), nullptr);
  EXPECT_EQ(UIFontKind(0), nullptr);
  HFONT again = GetProgramUIFont(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(UIFontKind(0), again);
  EXPECT_EQ(GetFontFilePath().substr(GetFontFilePath().size() - 4), ".fon");
}

// Once registered, the toolbox's UI fonts are the program's set, kinds above 8
// included, and ports know them as shared fonts.
TEST_F(Win32ServicesTest, TheToolboxReachesTheProgramsFontsOnceRegistered) {
  // Registering changes two service tables, so both are copied first and put back at the end for
  // the tests that follow.
  const FontServices saved = TheFontServices();
  const auto savedShared = DrawingPortServices().isSharedUIFont;
  RegisterUIFonts();
  for (int kind = 0; kind <= 8; ++kind) EXPECT_EQ(GetUIFont(kind), GetProgramUIFont(kind)) << kind;
  EXPECT_EQ(GetUIFont(12), GetProgramUIFont(2));
  EXPECT_TRUE(IsStockUIFont(GetUIFont(5)));
  LOGFONT lf{};
  HFONT other = CreateFontIndirect(&lf);
  EXPECT_FALSE(IsStockUIFont(other));
  DeleteObject(other);
  TheFontServices() = saved;
  DrawingPortServices().isSharedUIFont = savedShared;
}

TEST_F(Win32ServicesTest, TheVersionBlockNamesCodePage1252) {
  EXPECT_EQ(GetVersionCodePage(), 1252);
  char path[1024] = {};
  GetModuleFileName(nullptr, path, sizeof path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> data(size);
  ASSERT_TRUE(GetFileVersionInfo(path, handle, size, data.data()));
  void* value = nullptr;
  UINT length = 0;
  // The block name joins language 0409 and code page 04e4 in hexadecimal: 4 * 256 + 14 * 16 + 4 =
  // 1252. The returned pointer lies inside data, so the buffer must outlive its use.
  ASSERT_TRUE(VerQueryValue(data.data(), "\\StringFileInfo\\040904e4\\ProductName", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "Velna Lumicrafter 1.0");
  EXPECT_FALSE(VerQueryValue(data.data(), "\\Nothing", &value, &length));
  EXPECT_FALSE(GetFileVersionInfo(path, handle, 3, data.data()));
}

TEST_F(Win32ServicesTest, WindowSizesKeepWhatIsNegativeAndInsetsFollowTheFrame) {
  RECT before{};
  GetWindowRect(frame_, &before);
  SizeWindow(frame_, -1, 200);
  RECT after{};
  GetWindowRect(frame_, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, 200);
  MoveWindowBy(frame_, 5, 7);
  GetWindowRect(frame_, &after);
  EXPECT_EQ(after.left, before.left + 5);
  EXPECT_EQ(after.top, before.top + 7);
  RECT insets{};
  GetWindowFrameInsets(frame_, insets);
  EXPECT_GT(insets.top, insets.left);  // the caption lies above the client area
  EXPECT_EQ(insets.left, insets.right);

  RECT area{0, 0, 400, 300}, r{390, 350, 490, 400};
  // At least 20 pixels across and 30 down must stay inside the area. The left edge 390 goes back
  // to 400 - 20 = 380 and the top 350 to 300 - 30 = 270; the rectangle is moved, not cut, and
  // stays 100 wide.
  KeepRectInArea(area, r, 20, 30);
  EXPECT_EQ(r.left, 380);
  EXPECT_EQ(r.top, 270);
  EXPECT_EQ(r.right - r.left, 100);
}

TEST_F(Win32ServicesTest, MenuUtilitiesMeasureFindAndBreakMenus) {
  HMENU menu = CreatePopupMenu();
  for (UINT id = 1; id <= 50; ++id) AppendMenu(menu, MF_STRING, id, "item");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 77, "deep");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "more");
  const int row = GetSystemMetrics(SM_CYMENU);
  // The separator takes less than a row. With a row of 19 it adds (19 - 1) / 2 - 1 = 8, the 50
  // commands and the popup item add 51 * 19 = 969, and 2 more make 979.
  EXPECT_EQ(MenuHeight(menu), ((row - 1) / 2 - 1) + 51 * row + 2);
  EXPECT_EQ(FindMenuHoldingCommand(menu, 77), sub);
  // Command 77 sits in the submenu, so the change reaches nested menus. Command 4 stands after the
  // terminating 0 and stays enabled; it is at position 3, as positions count from 0.
  EnableMenuCommands(menu, false, {3, 77, 0, 4});  // the list ends at 0
  EXPECT_TRUE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(FindMenuItemWithState(menu, 0, MF_GRAYED), 2);
  EXPECT_EQ(MenuPositionFromFilterIndex(menu, 2, false), 3);
  EXPECT_EQ(MenuPositionFromFilterIndex(menu, 4, true), 3);
  // 400 / 19 = 21 items fit in a column: 52 items need two breaks.
  BreakLongMenu(menu);
  // Breaks at 21 and 43 make columns of 21, 22 and 9 items, 52 in all. The search from 44 onwards
  // then finds no further break.
  EXPECT_TRUE(GetMenuState(menu, 21, MF_BYPOSITION) & MF_MENUBARBREAK);
  EXPECT_TRUE(GetMenuState(menu, 43, MF_BYPOSITION) & MF_MENUBARBREAK);
  EXPECT_EQ(FindMenuItemWithState(menu, 44, MF_MENUBARBREAK), -1);
  DestroyMenu(menu);
}

}  // namespace

namespace {

TEST_F(Win32ServicesTest, UIBitmapsDrawThroughTheirMasks) {
  LoadUIBitmapTable(kq2_, kUIBitmapTableId);
  // Both extents are packed into one number, 16 in the high word and 16 in the low one, which
  // gives 0x00100010.
  EXPECT_EQ(GetUIBitmapSize(1), (16 << 16) | 16);
  EXPECT_EQ(GetUIBitmapSize(2), (16 << 16) | 16);
  for (int index : {0, 3, 153, 154}) EXPECT_EQ(GetUIBitmapSize(index), 0) << index;
  HDC dc = GetDC(nullptr);
  RECT area{0, 0, 40, 40};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &area, red);
  DeleteObject(red);
  for (int index : {1, 2}) {
    const int x = index == 1 ? 0 : 20;
    EXPECT_EQ(DrawUIBitmap(index, dc, x, 0, 0, true), (16 << 16) | 16);
    EXPECT_EQ(GetPixel(dc, x + 6, 11), RGB(0x20, 0x90, 0x20)) << index;  // on the mark
    EXPECT_EQ(GetPixel(dc, x + 1, 1), RGB(255, 0, 0)) << index;          // around it
  }
  EXPECT_EQ(DrawUIBitmap(154, dc, 0, 0, 0, true), 0);
  ReleaseDC(nullptr, dc);
  FreeUIBitmapTable();
  EXPECT_EQ(GetUIBitmapSize(1), 0);
}

}  // namespace

namespace {

TEST_F(Win32ServicesTest, ButtonFramesBevelUpOrDownInsideABlackFrame) {
  HDC dc = GetDC(nullptr);
  const RECT up{10, 10, 40, 30}, down{50, 10, 80, 30};
  DrawButtonFrame(dc, up, false, 2, true, true);
  DrawButtonFrame(dc, down, true, 2, true, true);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));           // the frame
  EXPECT_EQ(GetPixel(dc, 11, 15), RGB(255, 255, 255));     // light upper-left
  EXPECT_EQ(GetPixel(dc, 38, 15), kUiShadowGrey);          // shadow lower-right
  EXPECT_EQ(GetPixel(dc, 25, 20), kUiGrey);                // the face
  EXPECT_EQ(GetPixel(dc, 51, 15), RGB(0, 0, 0));           // pressed: dark upper-left
  EXPECT_EQ(GetPixel(dc, 78, 15), RGB(255, 255, 255));     // and light lower-right
  ReleaseDC(nullptr, dc);
  HBITMAP bitmap = CreateBitmap(10, 3, 1, 1, nullptr);
  // Two palette entries of 4 bytes, three rows of 10 bits padded to 4 bytes, and the 40-byte
  // header: 8 + 12 + 40 = 60.
  EXPECT_EQ(BitmapDibSize(bitmap), 2u * 4 + 4 * 3 + 40);
  DeleteObject(bitmap);
  // These are resource numbers cast to handles and looked up in kq2_, not real bitmap handles. A
  // number without a bitmap gives 0.
  EXPECT_EQ(GetBitmapSize(reinterpret_cast<HBITMAP>(uintptr_t(8100)), true, kq2_), (16 << 16) | 16);
  EXPECT_EQ(GetBitmapSize(reinterpret_cast<HBITMAP>(uintptr_t(8199)), true, kq2_), 0);
}

}  // namespace

namespace {

TEST_F(Win32ServicesTest, BitmapsBecomeDibsWithTheirRows) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 2);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 5, 2};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(memory, &all, blue);
  DeleteObject(blue);
  // A bitmap must not be selected into a DC while GDI copies its bits into a DIB, so the old one
  // goes back before the DC is deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  void* dib = BitmapToDib(bitmap, nullptr);
  ASSERT_NE(dib, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, bytes, sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biBitCount, 24);
  // A row of 5 pixels takes 15 bytes and is padded to 16, so two rows are 32. With the 40-byte
  // header and no colour table the block is 72 bytes, and the first pixel is at byte 40.
  EXPECT_EQ(header.biSizeImage, 16u * 2);
  EXPECT_EQ(GlobalSize(dib), BitmapDibSize(bitmap));
  EXPECT_EQ(bytes[40], 255);  // blue, green, red
  EXPECT_EQ(bytes[42], 0);
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteObject(bitmap);
}

}  // namespace

namespace {

TEST_F(Win32ServicesTest, AnOpenComboListIsClosedOnlyWhenTheComboHasTheFocus) {
  HWND combo = CreateWindowEx(0, kComboBoxClassName, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100,
                              120, frame_, nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SetFocus(frame_);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  CloseOpenComboDropDown();
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  SetFocus(combo);
  // Opened again after the focus change, and asserted open, so that the closed state at the end
  // can only come from the helper.
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  CloseOpenComboDropDown();
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  DestroyWindow(combo);
}

}  // namespace
