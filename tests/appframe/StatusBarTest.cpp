// The "InfoBox" control, the frame's status bar, its texts and progress,
// and the status items kept by the idle tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowPaint.h"
#include "appframe/IdleTick.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/MainFrame.h"
#include "appframe/UiFonts.h"
#include "appframe/Win32Services.h"
#include "tests/appframe/StatusBarFixture.h"

namespace {

// The packed extent holds the width in its low 16 bits and the height in the high ones, so the
// mask leaves the width. Expected field widths are built from this instead of fixed pixel counts,
// so they follow the font.
int TextWidth(const std::string& text) { return GetTextExtentPacked(GetProgramUIFont(0), text) & 0xFFFF; }

// A missing field is reported with its index, but the test goes on with the returned state.
// Callers therefore check the field count first where a wrong count would make the later checks
// meaningless.
InfoBoxFieldState Field(HWND bar, int index) {
  InfoBoxFieldState state;
  EXPECT_TRUE(GetInfoBoxField(bar, index, state)) << "field " << index;
  return state;
}

// Puts a plain window between the frame and the control under test. Its window procedure records
// each WM_COMMAND, which is how the tests see what a field menu sends to the parent.
class InfoBoxTest : public StatusBarFixture {
 protected:
  void SetUp() override {
    StatusBarFixture::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = "InfoBoxParent";
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, "InfoBoxParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 200, frame_, nullptr,
                             nullptr, nullptr);
    // The list is static and outlives each test, so it is emptied here. Otherwise a count of one
    // command could include those of an earlier test.
    Commands().clear();
  }

  // The window text is what the control splits into fields, so a test that adds its own fields
  // passes an empty string. For a child window the menu argument carries the control id, here 77.
  HWND MakeBar(const char* text, int width = 500) {
    return CreateWindowEx(0, kInfoBoxClassName, text, WS_CHILD | WS_VISIBLE, 10, 150, width, 20, parent_,
                          reinterpret_cast<HMENU>(uintptr_t(77)), nullptr, nullptr);
  }

  struct Command {
    WPARAM wParam;
    LPARAM lParam;
  };
  // The list sits in a static function because ParentProc is a plain callback and has no fixture
  // object to reach.
  static std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
  }
  // Records the command and still hands it on, so the parent otherwise behaves as a default
  // window.
  static LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) Commands().push_back({wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
  }

  HWND parent_ = nullptr;
};

TEST_F(InfoBoxTest, WindowTextMakesOneFieldPerTabPieceAsWideAsItsText) {
  HWND bar = MakeBar("Ready\tLonger piece\t");
  ASSERT_EQ(InfoBoxFieldCount(bar), 3);
  // The unit is a quarter of the width of four sample letters, in whole pixels: a width of 30
  // would give 7.
  EXPECT_EQ(InfoBoxUnitWidth(bar), TextWidth("xxXX") / 4);
  EXPECT_STREQ(Field(bar, 0).text, "Ready");
  EXPECT_EQ(Field(bar, 0).width, TextWidth("Ready") + 8);
  EXPECT_STREQ(Field(bar, 1).text, "Longer piece");
  EXPECT_EQ(Field(bar, 1).kind, 0);
  // The tab at the end starts one more piece, so two tabs give three fields. The last has no text
  // and keeps only the 8 pixels added to each text width.
  EXPECT_STREQ(Field(bar, 2).text, "");
  EXPECT_EQ(Field(bar, 2).width, 8);
  // An empty window text gives no field at all, not a single empty one.
  EXPECT_EQ(InfoBoxFieldCount(MakeBar("")), 0);
}

TEST_F(InfoBoxTest, FieldMessagesChangeOnlyExistingFieldsAndCutLongTexts) {
  HWND bar = MakeBar("");
  const int unit = InfoBoxUnitWidth(bar);
  // The second argument is the kind and the third the width in units, so this field is 10 units
  // wide whatever its text. A width of -1 takes the text length instead.
  AddInfoBoxField(bar, 0, 10, 0, 0, "a");
  AddInfoBoxField(bar, 1, -1, 0, 0, "abcd");  // (4 + 1) units
  ASSERT_EQ(InfoBoxFieldCount(bar), 2);
  EXPECT_EQ(Field(bar, 0).width, 10 * unit);
  EXPECT_EQ(Field(bar, 1).width, 5 * unit);

  const std::string longText(300, 'x');
  // Of the 300 characters 256 are kept. The same limit is checked below for a text given when the
  // field is added.
  SendMessage(bar, kInfoBoxSetText, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  EXPECT_EQ(std::string(Field(bar, 0).text), std::string(256, 'x'));
  // A null text empties the field.
  SendMessage(bar, kInfoBoxSetText, 0, 0);
  EXPECT_STREQ(Field(bar, 0).text, "");
  AddInfoBoxField(bar, 0, 1, 0, 0, longText.c_str());
  EXPECT_EQ(std::string(Field(bar, 2).text).size(), 256u);

  // A value up to 0xFFFF is the new width itself, counted in units and not in pixels.
  SendMessage(bar, kInfoBoxSetWidth, 1, 3);
  EXPECT_EQ(Field(bar, 1).width, 3 * unit);
  // The value is 0x0001FFFE. Its low word read as signed is -2, so the width of 3 units becomes 1.
  SendMessage(bar, kInfoBoxSetWidth, 1, MAKELPARAM(-2, 1));  // above 0xFFFF: add the signed low word
  EXPECT_EQ(Field(bar, 1).width, unit);
  SendMessage(bar, kInfoBoxSetIcon, 1, 138);
  EXPECT_EQ(Field(bar, 1).icon, 138);
  HMENU menu = CreatePopupMenu();
  SendMessage(bar, kInfoBoxSetMenu, 1, reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(Field(bar, 1).menu, menu);
  // The test made this menu and destroys it itself, once the stored handle has been compared.
  DestroyMenu(menu);

  // Indices past the last field do nothing.
  for (UINT message : {kInfoBoxSetText, kInfoBoxSetMenu, kInfoBoxSetWidth, kInfoBoxSetIcon, kInfoBoxSetProgress})
    SendMessage(bar, message, 3, 5);
  // Two fields were added at the start and one with the long text, so index 3 is the first one
  // past the end.
  EXPECT_EQ(InfoBoxFieldCount(bar), 3);
  InfoBoxFieldState none;
  EXPECT_FALSE(GetInfoBoxField(bar, 3, none));
}

TEST_F(InfoBoxTest, ProgressGrowsFromTheLastValueAndALowerValueRepaintsFromZero) {
  HWND bar = MakeBar("");
  AddInfoBoxField(bar, 1, 20, 0, 0, "Working");
  // Painting first uses up the update region left by creating the bar and adding the field.
  // Without it the check below for an empty region would fail for the wrong reason.
  PaintAllWindows();
  SendMessage(bar, kInfoBoxSetProgress, 0, 40);
  EXPECT_EQ(Field(bar, 0).progressStart, 0);
  EXPECT_EQ(Field(bar, 0).progressEnd, 40);
  SendMessage(bar, kInfoBoxSetProgress, 0, 70);
  // The old end becomes the new start, so only the part from 40 to 70 has to be drawn.
  EXPECT_EQ(Field(bar, 0).progressStart, 40);
  EXPECT_EQ(Field(bar, 0).progressEnd, 70);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE));  // drawn at once, not invalidated
  SendMessage(bar, kInfoBoxSetProgress, 0, 20);
  // Going from 70 down to 20 cannot be drawn as an addition, so the start goes back to 0 and the
  // bar is invalidated.
  EXPECT_EQ(Field(bar, 0).progressStart, 0);
  EXPECT_EQ(Field(bar, 0).progressEnd, 20);
  EXPECT_TRUE(GetUpdateRect(bar, &update, FALSE));  // the whole bar is redrawn
  PaintAllWindows();
  SendMessage(bar, kInfoBoxSetProgress, 0, 0);
  EXPECT_EQ(Field(bar, 0).progressStart, 0);
  EXPECT_EQ(Field(bar, 0).progressEnd, 0);
}

TEST_F(InfoBoxTest, WithoutItsDataBlockEveryMessageDoesNothing) {
  HWND bar = MakeBar("one\ttwo");
  // The window's extra bytes at offset 0 hold the pointer to the control's data, which lies in a
  // locked global memory block.
  void* block = reinterpret_cast<void*>(GetWindowLongPtr(bar, 0));
  ASSERT_NE(block, nullptr);
  HGLOBAL handle = GlobalHandle(block);
  GlobalUnlock(handle);
  GlobalFree(handle);
  // The slot must be cleared after the block is freed, or the control would go on using the old
  // pointer.
  SetWindowLongPtr(bar, 0, 0);
  for (UINT message : {kInfoBoxSetText, kInfoBoxSetMenu, kInfoBoxSetWidth, kInfoBoxSetIcon, kInfoBoxSetProgress})
    EXPECT_EQ(SendMessage(bar, message, 0, 1), 0);
  AddInfoBoxField(bar, 0, 5, 0, 0, "x");
  InvalidateRect(bar, nullptr, TRUE);
  PaintAllWindows();
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(InfoBoxFieldCount(bar), 0);
  // Destroying the window here makes the test cover the control's cleanup with a null pointer too.
  DestroyWindow(bar);
}

TEST_F(InfoBoxTest, ClicksPopUpTheFieldMenuOpenThePagePreviewOrOnlyBeepInContextHelp) {
  HWND bar = MakeBar("");
  const int unit = InfoBoxUnitWidth(bar);
  AddInfoBoxField(bar, kInfoBoxPagePreviewKind, 10, 0, 0, "sizes");
  AddInfoBoxField(bar, 0, 2, 138, 0, "");
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1144, "Document Sizes");
  AppendMenu(menu, MF_STRING, 1145, "Scratch Sizes");
  SendMessage(bar, kInfoBoxSetMenu, 1, reinterpret_cast<LPARAM>(menu));
  int menusShown = 0;
  POINT menuAt{};
  // Stands in for the user's choice: it notes where the menu would open and returns the id of the
  // second item, 1145.
  SetMenuChooser([&](HMENU shown, int x, int y) -> UINT {
    ++menusShown;
    menuAt = {x, y};
    return FindMenuCommandByText(shown, "Scratch Sizes");
  });
  std::vector<POINT> previews;
  // The hook refers to a local vector, so it has to be removed before the test returns.
  GetInfoBoxHooks().showPagePreview = [&](POINT screen) { previews.push_back(screen); };

  // Field 1's hit area starts 3 pixels after field 0's (width + 2).
  const int menuX = 10 * unit + 2 + 3 + 1;
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(menuX, 5));
  // Dispatches whatever the click left in the queue, so that a posted command has reached the
  // parent before the checks.
  Pump();
  ASSERT_EQ(menusShown, 1);
  POINT barCorner{0, 0};
  ClientToScreen(bar, &barCorner);
  // The click lies in client coordinates and the menu opens in screen coordinates, 3 pixels to the
  // right of this click.
  EXPECT_EQ(menuAt.x, barCorner.x + menuX + 3);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, WPARAM(1145));
  // The command carries the chosen menu id, not the bar's id 77, and the bar's handle as its
  // sender.
  EXPECT_EQ(Commands()[0].lParam, reinterpret_cast<LPARAM>(bar));

  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 6));
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].x, barCorner.x + 4);
  EXPECT_EQ(previews[0].y, barCorner.y + 6);

  // With help mode on, the same two clicks are repeated. The counts must stay at one, which shows
  // that neither field acted.
  GetAppFrameServices().inContextHelpMode = [] { return true; };
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(menuX, 5));
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 6));
  Pump();
  EXPECT_EQ(menusShown, 1);
  EXPECT_EQ(previews.size(), 1u);
  EXPECT_EQ(Commands().size(), 1u);
  GetInfoBoxHooks().showPagePreview = nullptr;
  DestroyMenu(menu);
}

// The bar is not made in SetUp, because some tests need the state before it exists. They call
// Bar() when they want it.
class StatusBarTest : public StatusBarFixture {
 protected:
  HWND Bar() {
    HWND bar = CreateStatusBar(frame_);
    EXPECT_NE(bar, nullptr);
    return bar;
  }
};

TEST_F(StatusBarTest, TheBarHasFourFieldsTheStatusMenuAndSitsAtTheFrameBottom) {
  HWND bar = Bar();
  EXPECT_EQ(CreateStatusBar(frame_), bar);  // made once
  EXPECT_EQ(GetStatusWindow(), bar);
  EXPECT_EQ(GetDlgCtrlID(bar), kStatusBarId);
  EXPECT_TRUE(StatusBarVisible());
  const int unit = InfoBoxUnitWidth(bar);
  ASSERT_EQ(InfoBoxFieldCount(bar), 4);
  EXPECT_EQ(Field(bar, 0).kind, kInfoBoxPagePreviewKind);
  EXPECT_EQ(Field(bar, 0).width, 15 * unit);
  EXPECT_EQ(Field(bar, 1).width, 2 * unit);
  EXPECT_EQ(Field(bar, 1).icon, kStatusMenuBitmap);
  EXPECT_EQ(Field(bar, 2).kind, 1);
  // The status text field starts with no width and takes some only while it has a text.
  EXPECT_EQ(Field(bar, 2).width, 0);
  EXPECT_EQ(Field(bar, 3).width, 250 * unit);
  HMENU menu = Field(bar, 1).menu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(menu, 0), 1144u);
  EXPECT_EQ(GetMenuItemID(menu, 2), 5070u);

  RECT client, barRect;
  GetClientRect(frame_, &client);
  GetWindowRect(bar, &barRect);
  // GetWindowRect answers in screen coordinates, so the corner is converted before it is compared
  // with the frame's client area.
  POINT corner{barRect.left, barRect.top};
  ScreenToClient(frame_, &corner);
  const int height = GetTextExtentPacked(GetProgramUIFont(0), "000000") >> 16;
  // The height follows the font: digits 13 pixels high would give a bar of 19.
  EXPECT_EQ(barRect.bottom - barRect.top, height + 6);
  EXPECT_EQ(corner.x, 138);
  EXPECT_EQ(corner.y, client.bottom - (height + 6));
  // Starting at 138 with this width, the bar ends one pixel past the client area: for a client 640
  // wide it is 503 wide and ends at 641.
  EXPECT_EQ(barRect.right - barRect.left, client.right - 137);
  // The layout call returns the height the bar takes up.
  EXPECT_EQ(LayoutStatusBar(frame_), height + 6);
}

TEST_F(StatusBarTest, StatusTextDropsTheFirstAmpersandAndStopsAtATab) {
  HWND bar = Bar();
  const int unit = InfoBoxUnitWidth(bar);
  SetStatusText("&Open && Save\tCtrl+O");
  EXPECT_STREQ(Field(bar, kStatusTextField).text, "Open && Save");
  // "Open && Save" has 12 characters, as both later ampersands stay, and 2 units are added for a
  // width of 14. The null text below gives 0, without the extra 2.
  EXPECT_EQ(Field(bar, kStatusTextField).width, (12 + 2) * unit);
  SetStatusText(nullptr);
  EXPECT_STREQ(Field(bar, kStatusTextField).text, "");
  EXPECT_EQ(Field(bar, kStatusTextField).width, 0);
  SetStatusBarText("12K");
  EXPECT_STREQ(Field(bar, kStatusInfoField).text, "12K");
}

TEST_F(StatusBarTest, AProgressValueReplacesTheStatusTextOnlyAfter501Milliseconds) {
  HWND bar = Bar();
  const CountedString text("Reading");
  SetStatusTextNow(&text);
  EXPECT_STREQ(Field(bar, kStatusTextField).text, "Reading");
  // Time comes from a virtual clock that the test moves itself, so the limit can be checked to the
  // millisecond: at 500 the text stays, at 501 the progress goes through.
  AdvanceVirtualClock(300);
  EXPECT_EQ(StatusTextAgeOrRefresh(30), 300);
  EXPECT_EQ(Field(bar, kStatusTextField).progressEnd, 0);
  AdvanceVirtualClock(200);
  EXPECT_EQ(StatusTextAgeOrRefresh(30), 500);
  AdvanceVirtualClock(1);
  StatusTextAgeOrRefresh(30);
  EXPECT_EQ(Field(bar, kStatusTextField).progressEnd, 30);
  SetStatusTextNow(nullptr);
  // Without a status text there is no age to measure, so the answer is 0.
  EXPECT_EQ(StatusTextAgeOrRefresh(60), 0);
}

TEST_F(StatusBarTest, ToggleHidesAndShowsTheBarAndTheMdiClientFollows) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = "FakeMdiClient";
  RegisterClass(&wc);
  HWND client = CreateWindowEx(0, "FakeMdiClient", "", WS_CHILD | WS_VISIBLE, 138, 112, 100, 100, frame_, nullptr,
                               nullptr, nullptr);
  // The layout finds the MDI client through this shared state, which the fixture sets to null.
  // TearDown puts the saved state back.
  AppFrameState().mdiClient = client;
  InstallStatusBarServices();
  ApplicationServices& services = GetApplicationServices();
  EXPECT_FALSE(services.statusBarVisible());  // no bar yet
  services.toggleStatusBar();                 // nothing to toggle
  HWND bar = Bar();
  RECT frameClient, mdi, barRect;
  GetClientRect(frame_, &frameClient);
  // Reads the client's position anew at each call and converts it to frame coordinates, so it can
  // be used before and after each toggle.
  auto mdiBottom = [&] {
    GetWindowRect(client, &mdi);
    POINT p{mdi.right, mdi.bottom};
    ScreenToClient(frame_, &p);
    return p.y;
  };
  GetWindowRect(bar, &barRect);
  POINT barTop{barRect.left, barRect.top};
  ScreenToClient(frame_, &barTop);
  // Making the bar already moves the client's bottom edge up to the bar's top, before any toggle.
  EXPECT_EQ(mdiBottom(), barTop.y);
  services.toggleStatusBar();
  EXPECT_FALSE(services.statusBarVisible());
  EXPECT_EQ(mdiBottom(), frameClient.bottom);
  services.toggleStatusBar();
  EXPECT_TRUE(services.statusBarVisible());
  EXPECT_EQ(mdiBottom(), barTop.y);
  // The fixture does not reset these two services, so the test removes what it installed.
  services.statusBarVisible = nullptr;
  services.toggleStatusBar = nullptr;
  // Each text names the action that is possible in that state: a hidden bar offers to be shown.
  EXPECT_EQ(LibraryText(kStatusBarHiddenString, 255, ""), "Show Status Bar");
  EXPECT_EQ(LibraryText(kStatusBarShownString, 255, ""), "Hide Status Bar");
}

TEST_F(StatusBarTest, TheViewBuilderHookMakesTheBarOnTheFrame) {
  InstallStatusBarServices();
  WindowServices& services = GetWindowServices();
  ASSERT_TRUE(services.guideWindowPlaced);
  // The argument is null, so the bar's parent cannot be derived from it and has to be the frame
  // known to the application state.
  services.guideWindowPlaced(nullptr);
  HWND bar = GetStatusWindow();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetParent(bar), frame_);
  services.guideWindowPlaced = nullptr;
  GetApplicationServices().statusBarVisible = nullptr;
  GetApplicationServices().toggleStatusBar = nullptr;
}

TEST_F(StatusBarTest, TheInformationFieldShowsTheChosenSizesAndKeepsEqualValues) {
  HWND bar = Bar();
  StatusSources& sources = GetStatusSources();
  int32_t memory = 1024 * 1024, pixels = 3 * 1024 * 1024;
  // The sources read the local variables by reference, so changing memory below changes the next
  // reading without a new source.
  sources.documentMemorySize = [&](TBaseDocument*) { return memory; };
  sources.documentPixelMemory = [&](TBaseDocument*) { return pixels; };
  sources.vmTotalBytes = [](int32_t& total, int32_t& second) {
    total = 512 * 1024;
    // A negative second value means there is no second total, so only one number is shown.
    second = -1;
  };
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  auto infoText = [&] { return std::string(Field(bar, kStatusInfoField).text); };

  UpdateStatusBarInfo(window);
  EXPECT_EQ(infoText(), "1.00M/3.00M");
  // Writes a marker past the updater. If it is still there after the next update, the updater
  // wrote nothing.
  SetStatusBarText("changed elsewhere");
  UpdateStatusBarInfo(window);  // the same sizes: nothing changes
  EXPECT_EQ(infoText(), "changed elsewhere");
  memory = -1;                  // a composite above 2^31 - 1 bytes
  UpdateStatusBarInfo(window);
  // 2048.0M is 2^31 bytes divided by 1048576. A number this large gets one decimal, while 1.00M
  // has two.
  EXPECT_EQ(infoText(), "2048.0M/3.00M");

  SetStatusDisplayChoice(1);
  UpdateStatusBarInfo(window);
  EXPECT_EQ(infoText(), "512K");  // no second total
  SetStatusDisplayChoice(2);
  UpdateStatusBarInfo(window);
  EXPECT_EQ(infoText(), "512K");  // the efficiency is left to the size readouts
  SetStatusDisplayChoice(1);
  UpdateStatusBarInfo(window);
  EXPECT_EQ(infoText(), "512K");

  // Losing the window clears the field once. The second call with null must leave the new text
  // alone.
  UpdateStatusBarInfo(nullptr);
  EXPECT_EQ(infoText(), "");
  SetStatusBarText("kept");
  UpdateStatusBarInfo(nullptr);  // nothing shown any more: left alone
  EXPECT_EQ(infoText(), "kept");
  window->Free();
  // The display choice outlasts the test and TearDown does not reset it.
  SetStatusDisplayChoice(0);
}

TEST_F(StatusBarTest, TheIdleTickUpdatesTheInformationFieldForTheCurrentImageWindow) {
  HWND bar = Bar();
  auto* window = new TWindow;
  window->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  TWindow* current = window;
  StatusSources& sources = GetStatusSources();
  // Returns the local by reference, so setting it to null below is enough to make the next tick
  // see no image window.
  sources.currentImageWindow = [&] { return current; };
  sources.documentMemorySize = [](TBaseDocument*) { return 2048; };
  sources.documentPixelMemory = [](TBaseDocument*) { return 4096; };
  IdleTick();
  EXPECT_STREQ(Field(bar, kStatusInfoField).text, "2K/4K");
  current = nullptr;
  IdleTick();
  EXPECT_STREQ(Field(bar, kStatusInfoField).text, "");
  window->Free();
}

TEST_F(StatusBarTest, StatusHelpIdsFollowTheToolAndTheModifierKeys) {
  std::vector<std::string> shown;
  StatusSources& sources = GetStatusSources();
  sources.showStatusHelp = [&](const std::string& text) { shown.push_back(text); };
  int32_t tool = 3;
  bool active = false;
  sources.statusHelpDisplayActive = [&] { return active; };
  sources.currentToolNumber = [&] { return tool; };

  EXPECT_EQ(UpdateStatusHelpText(), "");
  // While the help display is inactive the id is -1 and the text is empty.
  EXPECT_EQ(LastStatusHelpId(), -1);
  active = true;
  UpdateStatusHelpText();
  // Each tool has a block of seven ids from 1000 on, so tool 3 starts at 1021.
  EXPECT_EQ(LastStatusHelpId(), 1000 + 7 * 3);
  const size_t handed = shown.size();
  UpdateStatusHelpText();  // the same id: nothing handed over
  EXPECT_EQ(shown.size(), handed);
  InjectKey(VK_SHIFT, true);
  InjectKey(VK_CONTROL, true);
  // The injected keys have to be dispatched before the modifier state is read again.
  Pump();
  UpdateStatusHelpText();
  // Shift counts 2 and Control 4, which gives 1026.
  EXPECT_EQ(LastStatusHelpId(), 1000 + 21 + (2 + 4) - 1);
  InjectKey(VK_MENU, true);
  Pump();
  UpdateStatusHelpText();
  // This gives 1027, the last id before tool 4 begins at 1028. Without the cap the id would run
  // into the next tool's block.
  EXPECT_EQ(LastStatusHelpId(), 1000 + 21 + 7 - 1);  // capped at 7
  // The keys are released again so that their state does not reach later checks or tests.
  InjectKey(VK_SHIFT, false);
  InjectKey(VK_CONTROL, false);
  InjectKey(VK_MENU, false);
  Pump();
  tool = 10;
  SetFileDialogOpen(true);
  UpdateStatusHelpText();
  // By the tool rule, tool 10 would give 1070, but with a file dialog open the id is 1488.
  EXPECT_EQ(LastStatusHelpId(), 1488);
  SetFileDialogOpen(false);
}

// The bar of a 640-pixel frame with an information text, the menu button,
// a status text under progress and a last field.
TEST_F(StatusBarTest, GoldenStatusBarWithFieldsIconAndProgress) {
  HWND bar = Bar();
  SetStatusBarText("1.00M/3.00M");
  SetStatusText("Saving");
  SendMessage(bar, kInfoBoxSetText, 3, reinterpret_cast<LPARAM>("Ready"));
  PaintAllWindows();
  InvalidateRect(bar, nullptr, TRUE);  // the test frame does not clip its children
  UpdateWindow(bar);
  // Progress is drawn straight onto the bar, so it comes after the painting. Two steps are needed
  // to leave a start other than 0.
  SetStatusProgress(35);
  SetStatusProgress(60);
  RECT r;
  GetWindowRect(bar, &r);
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  const Bitmap& screen = VirtualScreen::Surface();
  // Copies the bar's rectangle row by row out of the shared screen surface, so that the rest of
  // the screen does not enter the comparison.
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  ExpectBitmapMatchesGolden(picture, "tests/appframe/golden/status_bar.png", "status_bar.png");
  // What was drawn: the texts in their fields, the progress grown from 35 to 60.
  EXPECT_STREQ(Field(bar, 0).text, "1.00M/3.00M");
  EXPECT_STREQ(Field(bar, 3).text, "Ready");
  EXPECT_EQ(Field(bar, 2).progressStart, 35);
  EXPECT_EQ(Field(bar, 2).progressEnd, 60);
}

}  // namespace

namespace {

// The program's own frame lays the bar out again when it is sized.
TEST_F(StatusBarTest, TheFrameKeepsTheBarAtItsBottomAndTheMdiClientAboveIt) {
  // This test uses a real main frame instead of the fixture's window, so the layout is driven by
  // the frame's own handling of a size change.
  auto* mainFrame = new MainFrame(1, nullptr, nullptr);
  SetMainFrame(mainFrame);
  HWND frame = mainFrame->Window();
  HWND bar = CreateStatusBar(frame);
  ASSERT_NE(bar, nullptr);
  // Two different heights show that the layout is repeated at each sizing and not only when the
  // bar is made.
  for (int height : {300, 240}) {
    MoveWindow(frame, 0, 0, 520, height, TRUE);
    RECT client, barRect, mdi;
    GetClientRect(frame, &client);
    GetWindowRect(bar, &barRect);
    // A RECT is two points in a row, so one call converts both corners from screen to frame
    // coordinates.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&barRect), 2);
    EXPECT_EQ(barRect.bottom, client.bottom) << height;
    EXPECT_EQ(barRect.left, 138);
    EXPECT_EQ(barRect.right - barRect.left, client.right - 137);
    GetWindowRect(GetMdiClientWindow(), &mdi);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&mdi), 2);
    EXPECT_EQ(mdi.bottom, barRect.top) << height;
    EXPECT_EQ(mdi.right, client.right);
  }
  // The window goes first, while its object still exists to receive the closing messages. The
  // global pointer is cleared before the object is deleted, so it never refers to freed memory.
  DestroyWindow(frame);
  SetMainFrame(nullptr);
  delete mainFrame;
}

}  // namespace
