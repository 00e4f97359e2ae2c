// The frame placement, the message loop's keyboard rules, key events for the
// target chain and the peers' scroll ranges.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/HandlerChain.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/WindowManager.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"

namespace {

// The stored text is "[x,y,width,height]"; the numbers after it are the placement expected from
// it.
struct Placement {
  const char* stored;
  int x, y, width, height;
};

TEST(FrameRulesTest, StoredPlacementIsKeptOnTheWorkArea) {
  const RECT work{0, 0, 1024, 740};
  // Left and top are at least 2. The size is cut so that the frame ends 4 short of the work area:
  // 1020 - 900 leaves a width of 120. The minimum of 100 wins over that cut: at y 700 just 36
  // would remain, yet the height is 100. Text that cannot be read gives the largest frame.
  const Placement cases[] = {
      {"[10,10,50,50]", 10, 10, 100, 100},
      {"", 2, 2, 1018, 734},
      {"garbage", 2, 2, 1018, 734},
      {"[-40,30,500,400]", 2, 30, 500, 400},
      {"[900,30,500,400]", 900, 30, 120, 400},
      {"[10,700,300,300]", 10, 700, 300, 100},
      {"[9999999999999,5,5,5]", 2, 5, 100, 100},
  };
  for (const Placement& c : cases) {
    int x, y, w, h;
    ComputeFramePlacement(c.stored, work, x, y, w, h);
    EXPECT_EQ(x, c.x) << c.stored;
    EXPECT_EQ(y, c.y) << c.stored;
    EXPECT_EQ(w, c.width) << c.stored;
    EXPECT_EQ(h, c.height) << c.stored;
  }
}

// Global because a window procedure is a plain function with no object to write to.
std::vector<WPARAM> gSystemCommands;

LRESULT FrameLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low four bits of wParam are used by the system itself, so they are masked off before a
  // command is stored or compared.
  if (message == WM_SYSCOMMAND) gSystemCommands.push_back(wParam & 0xFFF0);
  // These two are recorded and go no further. The default procedure would start the menu's own
  // loop or close the window, which later steps still need.
  if (message == WM_SYSCOMMAND && ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_CLOSE)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

// Injects the keys, then runs the loop until nothing is left.
void RunLoopWith(void (*inject)()) {
  // Cleared for each run, so the counts below belong to the last injected keys alone.
  gSystemCommands.clear();
  inject();
  // Called once the loop has nothing left to do. It removes itself first and then posts the quit
  // message that lets RunMessageLoop return.
  SetMessageWaitHook([] {
    SetMessageWaitHook(nullptr);
    PostQuitMessage(0);
    return true;
  });
  RunMessageLoop();
}

int SystemCommands(WPARAM command) { return int(std::count(gSystemCommands.begin(), gSystemCommands.end(), command)); }
bool SawKeyMenu() { return SystemCommands(SC_KEYMENU) > 0; }

TEST(FrameRulesTest, KeysOfTheMenuBarAndOfClosing) {
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameLikeProc;
  wc.lpszClassName = "FrameLike";
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "FrameLike", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr);
  // Injected keys go to the window with the focus; without this the checks for absent commands
  // would pass for the wrong reason.
  ASSERT_EQ(GetFocus(), frame);
  AppFrameState().testMode = false;
  // Outside test mode a lone Alt must not open the menu bar; the same key does so at the end, once
  // testMode is true.
  RunLoopWith([] { InjectKeyStroke(VK_MENU); });
  EXPECT_FALSE(SawKeyMenu());
  RunLoopWith([] { InjectKeyStroke(VK_SPACE, {VK_MENU}); });
  EXPECT_FALSE(SawKeyMenu());
  // F10 goes to the menu bar as it goes down; its release does nothing more.
  RunLoopWith([] { InjectKeyStroke(VK_F10); });
  EXPECT_EQ(SystemCommands(SC_KEYMENU), 1);
  // Alt+F4 closes, though the loop clears the Alt bit of the key data.
  RunLoopWith([] { InjectKeyStroke(VK_F4, {VK_MENU}); });
  EXPECT_EQ(SystemCommands(SC_CLOSE), 1);
  EXPECT_FALSE(SawKeyMenu());
  AppFrameState().testMode = true;
  RunLoopWith([] { InjectKeyStroke(VK_MENU); });
  EXPECT_TRUE(SawKeyMenu());
  AppFrameState().testMode = false;
  DestroyWindow(frame);
}

class RecordingTarget : public THandlerNode {
 public:
  struct Event {
    EventCode code;
    uint8_t modifiers;
    uint16_t keyData;
  };
  std::vector<Event> events;
  // The values are copied out because the record belongs to the sender. The cast holds as long as
  // the events sent here carry an EventRecord, as the key events of this test do.
  int32_t HandleEvent(EventCode code, THandlerNode*, void* data) override {
    const auto* record = static_cast<const EventRecord*>(data);
    events.push_back({code, record->modifiers, record->keyData});
    return 1;
  }
};

TEST(FrameRulesTest, ControlKeyDownIsEvent40AndControlKeyUpIsNone) {
  TApplication application;
  RecordingTarget target;
  application.SetTarget(&target);
  gApplication = &application;
  auto key = [](UINT message, int vk) {
    // Builds the key data as Windows does: a repeat count of 1 in the low word and the scan code
    // from bit 16 up.
    MSG msg{nullptr, message, WPARAM(vk), LPARAM(1 | (LPARAM(MapVirtualKey(UINT(vk), 0)) << 16)), 0, {0, 0}};
    DispatchKeyMessage(msg);
  };
  auto takeInput = [] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  };
  ResetInputState();
  key(WM_KEYDOWN, 'S');
  key(WM_KEYUP, 'S');
  InjectKey(VK_CONTROL, true);  // with no window the key goes nowhere, its state counts
  // The key state follows the messages taken from the queue, so the injected key has to be fetched
  // before the next S is sent.
  takeInput();
  key(WM_KEYDOWN, VK_CONTROL);  // modifier keys alone make no event
  key(WM_KEYDOWN, 'S');
  key(WM_KEYUP, 'S');
  InjectKey(VK_CONTROL, false);
  key(WM_SYSKEYDOWN, VK_TAB);  // Alt+Tab never
  ClearMessageQueue();
  // The application and its target are local, so the global pointer and the link to the target
  // must not outlast them.
  gApplication = nullptr;
  application.SetTarget(nullptr);
  // S down is 38, S up 39 and Ctrl+S down 40. Ctrl alone, the release of S with Ctrl held, and
  // Alt+Tab add nothing.
  ASSERT_EQ(target.events.size(), 3u);
  EXPECT_EQ(target.events[0].code, 38);
  EXPECT_EQ(target.events[1].code, 39);
  EXPECT_EQ(target.events[2].code, 40);
  EXPECT_EQ(target.events[2].modifiers & kControlModifier, kControlModifier);
  EXPECT_EQ(target.events[2].keyData & 0xFF, 'S');
}

// The result holds the character in the low byte and a key code in the high one, so F2 gives 120
// << 8 with no character. The extended bit tells the keypad's Enter, 3, from the main one, 13.
TEST(FrameRulesTest, VirtualKeysTranslateToCharacterAndKeyCodes) {
  const struct {
    int vk;
    LPARAM data;
    uint16_t expected;
  } cases[] = {
      {VK_RETURN, 0, 13},           {VK_RETURN, KF_EXTENDED_BIT, 3}, {VK_LEFT, 0, 28},
      {VK_DELETE, 0, 8},            {VK_NUMPAD7, 0, '7'},           {VK_MULTIPLY, 0, 0},
      {VK_F2, 0, 120 << 8},         {VK_F12, 0, 111 << 8},          {VK_OEM_MINUS, LPARAM(12) << 16, '-'},
      {VK_OEM_PLUS, LPARAM(13) << 16, '+'}, {VK_OEM_4, LPARAM(26) << 16, '['}, {'Q', LPARAM(16) << 16, 'Q'},
      {VK_OEM_PERIOD, LPARAM(52) << 16, 0},
      // The Escape key carries its own key code beside character 27.
      {VK_ESCAPE, LPARAM(1) << 16, uint16_t(27 | kEscapeKeyCode << 8)},
  };
  // A Shift or Ctrl left down by an earlier test could change the characters.
  ResetInputState();
  for (const auto& c : cases) EXPECT_EQ(TranslateVirtualKey(c.vk, c.data), c.expected) << c.vk;
}

TEST(FrameRulesTest, ScrollRangesAboveSixteenBitsAreHalvedAndPositionsScaled) {
  WNDCLASS info{};
  // The class may already be registered by an earlier test in the same process, so this is done
  // only when it is missing.
  if (!GetClassInfo(nullptr, "LumicrafterPalette", &info)) RegisterWindowClasses();
  auto* peer = new FrameworkWindowPeer(true, true, true, 2, true);
  peer->SetScrollRange(1, 0, 100000);
  int minimum = -1, maximum = -1;
  GetScrollRange(peer->ScrollBarWindow(1), SB_CTL, &minimum, &maximum);
  // Halved twice: 50000 is still more than a signed 16-bit value can hold, 25000 is not.
  EXPECT_EQ(maximum, 25000);
  peer->SetScrollPos(1, 50000);
  // The bar holds a quarter of the position, 50000 / 4, while the peer scales it back for its
  // callers.
  EXPECT_EQ(GetScrollPos(peer->ScrollBarWindow(1), SB_CTL), 12500);
  EXPECT_EQ(peer->GetScrollPos(1), 50000);
  peer->SetScrollRange(0, 0, 0);  // an empty range disables the bar
  EXPECT_FALSE(IsWindowEnabled(peer->ScrollBarWindow(0)));
  // A peer that was never listed is deleted all the same.
  EXPECT_FALSE(RemoveDocumentPeer(peer));
  ResetWindowSystem();  // the program registers its classes again at start-up
}

}  // namespace

namespace {

TEST(FrameRulesTest, PaletteBoxPostsOnlyWhenReleasedInside) {
  WNDCLASS info{};
  if (!GetClassInfo(nullptr, "LumicrafterPalette", &info)) RegisterWindowClasses();
  WindowCreationRecord record;
  // The top left corner is at 100, 100, so the press at 106, 106 lands in the menu box and 250,
  // 200 is well away from it.
  record.bounds = {100, 100, 300, 250};
  record.closeBox = true;  // no title: menu box, zoom box, sizable
  auto* peer = new FrameworkWindowPeer(record);
  HWND palette = peer->Window();
  ShowWindow(palette, SW_SHOWNA);
  // With the virtual clock the time between clicks is set by the test, not by the speed of the
  // machine.
  UseVirtualClock(true);
  auto clickMenuBox = [&](int releaseX, int releaseY) {
    AdvanceVirtualClock(1000);  // no double click
    InjectMouseMove(106, 106);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(releaseX, releaseY);
    InjectMouseButton(VK_LBUTTON, false);
    MSG msg;
    std::vector<WPARAM> posted;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The posted message is collected and not dispatched; the others go on, because the box
      // follows the mouse through them.
      if (msg.message == 1258) posted.push_back(msg.wParam);
      else DispatchMessage(&msg);
    }
    return posted;
  };
  EXPECT_TRUE(clickMenuBox(250, 200).empty());
  EXPECT_EQ(clickMenuBox(107, 107), std::vector<WPARAM>{2000});
  // Deleted while the window system still knows its windows; the reset comes after.
  delete peer;
  ResetWindowSystem();
  UseVirtualClock(false);
}

}  // namespace
