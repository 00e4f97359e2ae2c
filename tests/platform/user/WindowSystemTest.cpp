// The window system: classes and extra bytes, the tree and z-order, sizes and
// client areas, the message queue, timers on the virtual clock, painting onto
// the virtual screen, input injection, activation, MDI and scroll bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> gSeen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gSeen.push_back({window, message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

bool SawMessage(HWND window, UINT message) {
  for (const Seen& s : gSeen)
    if (s.window == window && s.message == message) return true;
  return false;
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    VirtualScreen::Configure(640, 480);
    UseVirtualClock(true);
    SetVirtualClock(1000);
    gSeen.clear();
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = 8;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = "Recorder";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    ResetWindowSystem();
    UseVirtualClock(false);
  }
  // Dispatches everything waiting (posted, input, paint, due timers).
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
};

TEST_F(WindowSystemTest, ExtraBytesKeepPointersAndWordsAndRejectBadOffsets) {
  HWND w = CreateWindowEx(0, "Recorder", "x", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  int object = 0;
  SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLongPtr(w, 0), reinterpret_cast<LONG_PTR>(&object));
  SetWindowWord(w, 4, 0xBEEF);
  EXPECT_EQ(GetWindowWord(w, 4), 0xBEEF);
  EXPECT_EQ(GetWindowLongPtr(w, 0), reinterpret_cast<LONG_PTR>(&object));
  SetWindowWord(w, 0, 7);  // overwriting half the slot forgets the pointer
  EXPECT_NE(GetWindowLongPtr(w, 0), reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(SetWindowLongPtr(w, 6, 1), 0);  // past the end
  EXPECT_EQ(GetWindowWord(w, 7), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  WNDCLASS again{};
  again.lpfnWndProc = RecordingProc;
  again.lpszClassName = "recorder";  // names ignore case
  EXPECT_EQ(RegisterClass(&again), 0);
}

TEST_F(WindowSystemTest, CreationOrderClientAreaAndDestruction) {
  HWND w = CreateWindowEx(0, "Recorder", "Frame", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                          nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<UINT> order;
  for (const Seen& s : gSeen) order.push_back(s.message);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], WM_NCCREATE);
  EXPECT_EQ(order[1], WM_NCCALCSIZE);
  EXPECT_EQ(order[2], WM_CREATE);
  RECT client, outer;
  GetClientRect(w, &client);
  GetWindowRect(w, &outer);
  const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(client.right, 300 - 2 * frame);
  EXPECT_EQ(client.bottom, 200 - 2 * frame - caption);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, 10 + frame);
  EXPECT_EQ(origin.y, 20 + frame + caption);
  char text[16];
  GetWindowText(w, text, sizeof text);
  EXPECT_STREQ(text, "Frame");

  HWND child = CreateWindowEx(0, "Recorder", nullptr, WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, w,
                              reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
  EXPECT_EQ(GetParent(child), w);
  EXPECT_EQ(GetDlgItem(w, 7), child);
  EXPECT_TRUE(SawMessage(w, WM_PARENTNOTIFY));
  gSeen.clear();
  DestroyWindow(w);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  // The parent hears of its destruction first, the child's record goes last.
  ASSERT_FALSE(gSeen.empty());
  auto index = [&](HWND h, UINT m) {
    for (size_t i = 0; i < gSeen.size(); ++i)
      if (gSeen[i].window == h && gSeen[i].message == m) return int(i);
    return -1;
  };
  EXPECT_LT(index(w, WM_DESTROY), index(child, WM_DESTROY));
  EXPECT_LT(index(child, WM_NCDESTROY), index(w, WM_NCDESTROY));
}

TEST_F(WindowSystemTest, ZOrderDeferredPositionsAndPlacement) {
  HWND a = CreateWindowEx(0, "Recorder", "a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, "Recorder", "b", WS_POPUP | WS_VISIBLE, 20, 20, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_EQ(WindowFromPoint({30, 30}), b);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint({30, 30}), a);
  HDWP positions = BeginDeferWindowPos(2);
  positions = DeferWindowPos(positions, a, nullptr, 100, 100, 60, 60, SWP_NOZORDER);
  positions = DeferWindowPos(positions, b, nullptr, 200, 100, 70, 70, SWP_NOZORDER);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0);  // nothing moves before the end
  ASSERT_TRUE(EndDeferWindowPos(positions));
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 100);
  GetWindowRect(b, &r);
  EXPECT_EQ(r.right, 270);

  HWND frame = CreateWindowEx(0, "Recorder", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(frame));
  WINDOWPLACEMENT placement{};
  GetWindowPlacement(frame, &placement);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(placement.rcNormalPosition.left, 10);
  EXPECT_EQ(placement.rcNormalPosition.right, 310);
  ShowWindow(frame, SW_RESTORE);
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 210);
}

TEST_F(WindowSystemTest, QueueOrderSendPostQuitAndWaitHook) {
  HWND w = CreateWindowEx(0, "Recorder", "q", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  gSeen.clear();
  PostMessage(w, WM_USER + 1, 1, 0);
  PostMessage(w, WM_USER + 2, 2, 0);
  EXPECT_EQ(SendMessage(w, WM_USER + 3, 0, 0), 0);
  ASSERT_EQ(gSeen.size(), 1u);  // sent at once, posted ones wait
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));  // a filter skips ahead
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 1);
  int hookCalls = 0;
  SetMessageWaitHook([&] {
    ++hookCalls;
    PostQuitMessage(5);
    return true;
  });
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(hookCalls, 1);
}

TEST_F(WindowSystemTest, TimersRunOnTheVirtualClock) {
  HWND w = CreateWindowEx(0, "Recorder", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  static std::vector<DWORD> fired;
  fired.clear();
  ASSERT_NE(SetTimer(w, 0, 50, [](HWND, UINT, UINT_PTR, DWORD time) { fired.push_back(time); }), 0u);
  EXPECT_EQ(GetTimerInterval(w, 0), 50u);
  int waits = 0;
  SetMessageWaitHook([&] {
    if (fired.size() == 3) {
      PostQuitMessage(0);
      return true;
    }
    ++waits;
    return false;
  });
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0], 1050u);
  EXPECT_EQ(fired[2], 1150u);
  SetTimer(w, 0, 500, nullptr);  // the same identifier is replaced
  EXPECT_EQ(GetTimerInterval(w, 0), 500u);
  DestroyWindow(w);
  EXPECT_EQ(GetTimerInterval(w, 0), 0u);
}

TEST_F(WindowSystemTest, PaintingDrawsAtTheWindowOriginClippedByChildrenAndSiblings) {
  HWND parent = CreateWindowEx(0, "Recorder", "p", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
  WNDCLASS plain{};
  plain.lpfnWndProc = DefWindowProc;
  plain.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
  plain.lpszClassName = "Plain";
  RegisterClass(&plain);
  HWND child = CreateWindowEx(0, "Plain", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr,
                              nullptr, nullptr);
  HWND cover = CreateWindowEx(0, "Plain", nullptr, WS_POPUP | WS_VISIBLE, 250, 150, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  PaintAllWindows();
  const Bitmap& screen = VirtualScreen::Surface();
  const uint32_t red = 0xFF0000, face = PixelFromColorRef(GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(screen.Pixel(100, 100), red);
  EXPECT_EQ(screen.Pixel(299, 149), red);
  EXPECT_EQ(screen.Pixel(115, 115), face);  // the child clipped out of the parent
  EXPECT_EQ(screen.Pixel(260, 160), face);  // the window in front
  EXPECT_NE(screen.Pixel(300, 100), red);   // outside
  // Invalidating part of the parent repaints only that part.
  gSeen.clear();
  RECT part{0, 0, 5, 5};
  InvalidateRect(parent, &part, TRUE);
  PaintAllWindows();
  EXPECT_TRUE(SawMessage(parent, WM_PAINT));
  EXPECT_TRUE(SawMessage(parent, WM_ERASEBKGND));
  (void)child;
  (void)cover;
}

// A child that reaches past its parent's client area shows only inside it:
// the parent's window context still reaches the frame beside the child (a
// status bar one pixel too wide left a column of the frame unpainted).
TEST_F(WindowSystemTest, AWindowContextLeavesOnlyTheShownPartOfAChildAlone) {
  HWND parent = CreateWindowEx(0, "Recorder", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                               200, 100, nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  GetClientRect(parent, &client);
  HWND child = CreateWindowEx(0, "Recorder", nullptr, WS_CHILD | WS_VISIBLE, 10, client.bottom - 10,
                              client.right - 9, 10, parent, nullptr, nullptr, nullptr);
  POINT edge{client.right, client.bottom - 5};
  ClientToScreen(parent, &edge);
  HDC dc = GetWindowDC(parent);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 1000, 1000};
  FillRect(dc, &all, blue);
  DeleteObject(blue);
  ReleaseDC(parent, dc);
  const Bitmap& screen = VirtualScreen::Surface();
  EXPECT_EQ(screen.Pixel(edge.x, edge.y), 0x0000FFu);          // the frame beside the child
  EXPECT_NE(screen.Pixel(edge.x - 1, edge.y), 0x0000FFu);      // the child itself
  (void)child;
}

// Scrolling moves only the pixels that show: a window in front keeps its own
// pixels where they were (they must not be carried into the scrolled window,
// where they would stay as stale pixels), the part it hid is drawn again,
// and the scroll rectangle limits the move.
TEST_F(WindowSystemTest, ScrollingMovesOnlyThePixelsThatShow) {
  WNDCLASS plain{};
  plain.lpfnWndProc = DefWindowProc;
  plain.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
  plain.lpszClassName = "Plain";
  RegisterClass(&plain);
  HWND window = CreateWindowEx(0, "Recorder", "s", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  HWND cover = CreateWindowEx(0, "Plain", nullptr, WS_POPUP | WS_VISIBLE, 100, 180, 200, 20, nullptr, nullptr,
                              nullptr, nullptr);
  PaintAllWindows();
  const Bitmap& screen = VirtualScreen::Surface();
  const uint32_t face = PixelFromColorRef(GetSysColor(COLOR_BTNFACE));
  ASSERT_EQ(screen.Pixel(150, 185), face);
  // Up by 30: what was under the cover (rows 80-99) would land on rows 50-69.
  ValidateRect(window, nullptr);
  ASSERT_TRUE(ScrollWindow(window, 0, -30, nullptr, nullptr));
  EXPECT_NE(screen.Pixel(150, 155), face) << "the cover's pixels were carried into the window";
  EXPECT_EQ(screen.Pixel(150, 185), face) << "the cover keeps its own";
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_LE(update.top, 50) << "the rows whose pixels were hidden are drawn again";
  EXPECT_EQ(update.bottom, 100);
  // Within a scroll rectangle (the right half), the rest stays as it is:
  // blue bands at the top of both halves, the right one moved down by 10.
  PaintAllWindows();
  HDC dc = GetDC(window);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT bands[] = {{0, 0, 100, 40}, {100, 0, 200, 20}};
  for (const RECT& band : bands) FillRect(dc, &band, blue);
  DeleteObject(blue);
  ReleaseDC(window, dc);
  ValidateRect(window, nullptr);
  const RECT right{100, 0, 200, 80};
  ASSERT_TRUE(ScrollWindow(window, 0, 10, &right, &right));
  EXPECT_EQ(screen.Pixel(250, 125), 0x0000FFu) << "inside the rectangle the band moved down";
  EXPECT_EQ(screen.Pixel(250, 135), 0xFF0000u);
  EXPECT_EQ(screen.Pixel(150, 135), 0x0000FFu) << "outside the rectangle nothing moved";
  EXPECT_EQ(screen.Pixel(150, 145), 0xFF0000u);
  (void)cover;
}

TEST_F(WindowSystemTest, ClicksGoToTheWindowUnderThePointerAndDoubleClicksNeedTheClassStyle) {
  HWND w = CreateWindowEx(0, "Recorder", "c", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150, nullptr,
                          nullptr, nullptr, nullptr);
  Pump();
  gSeen.clear();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  InjectClick(origin.x + 5, origin.y + 7);
  AdvanceVirtualClock(100);
  InjectClick(origin.x + 6, origin.y + 7);
  Pump();
  std::vector<UINT> buttons;
  for (const Seen& s : gSeen)
    if (s.message >= WM_LBUTTONDOWN && s.message <= WM_LBUTTONDBLCLK) {
      buttons.push_back(s.message);
      if (s.message == WM_LBUTTONDOWN) {
        EXPECT_EQ(GET_X_LPARAM(s.lParam), 5);
        EXPECT_EQ(GET_Y_LPARAM(s.lParam), 7);
      }
    }
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  // On the caption the click is a non-client one with its hit code.
  gSeen.clear();
  InjectClick(origin.x + 60, origin.y - 5);
  Pump();
  bool caption = false;
  for (const Seen& s : gSeen)
    if (s.message == WM_NCLBUTTONDOWN && s.wParam == WPARAM(HTCAPTION)) caption = true;
  EXPECT_TRUE(caption);
  // A captured mouse gets the messages wherever the pointer is.
  SetCapture(w);
  gSeen.clear();
  InjectMouseMove(5, 5);
  Pump();
  EXPECT_TRUE(SawMessage(w, WM_MOUSEMOVE));
  ReleaseCapture();
}

// The display's release arrives after the press was taken from the queue: a
// loop that tracks the press without capturing the mouse still sees the
// button go up, and the release waits in the queue for it.
int gReleasesPending = 0;
void ReleaseOnPoll() {
  if (gReleasesPending > 0 && --gReleasesPending == 0) InjectMouseButton(VK_LBUTTON, false);
}

TEST_F(WindowSystemTest, AButtonReleasedAtTheDisplayIsSeenUpWithoutACapture) {
  HWND w = CreateWindowEx(0, "Recorder", "c", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150, nullptr,
                          nullptr, nullptr, nullptr);
  Pump();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  InjectMouseMove(origin.x + 5, origin.y + 5);
  InjectMouseButton(VK_LBUTTON, true);
  Pump();
  ASSERT_EQ(GetCapture(), nullptr);
  DisplayDriver display;
  display.poll = ReleaseOnPoll;
  SetDisplayDriver(display);
  gReleasesPending = 3;  // the person lets go after a while
  int polls = 0;
  while ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && polls < 10) ++polls;
  SetDisplayDriver({});
  EXPECT_EQ(polls, 2);
  MSG up;
  EXPECT_TRUE(PeekMessage(&up, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
}

TEST_F(WindowSystemTest, KeysGoToTheFocusWithCharactersAndAltMakesSystemKeys) {
  HWND w = CreateWindowEx(0, "Recorder", "k", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                          nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
  Pump();
  gSeen.clear();
  InjectKeyStroke('A', {VK_SHIFT});
  InjectKeyStroke('B');
  InjectKeyStroke('F', {VK_MENU});
  Pump();
  std::string typed;
  bool sysChar = false, sysKey = false;
  for (const Seen& s : gSeen) {
    if (s.message == WM_CHAR) typed += char(s.wParam);
    if (s.message == WM_SYSCHAR && s.wParam == 'f') sysChar = true;
    if (s.message == WM_SYSKEYDOWN && s.wParam == WPARAM('F')) sysKey = (s.lParam & KF_ALTDOWN_BIT) != 0;
  }
  EXPECT_EQ(typed, "Ab");
  EXPECT_TRUE(sysChar);
  EXPECT_TRUE(sysKey);
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState('F') & 1, 1);  // pressed since the last query
  EXPECT_EQ(GetAsyncKeyState('F') & 1, 0);
}

TEST_F(WindowSystemTest, ActivationMovesBetweenTopLevelWindowsAndTheApplication) {
  HWND a = CreateWindowEx(0, "Recorder", "a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                          nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, "Recorder", "b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 100, nullptr,
                          nullptr, nullptr, nullptr);
  EXPECT_EQ(GetActiveWindow(), b);
  gSeen.clear();
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_TRUE(SawMessage(b, WM_NCACTIVATE));
  EXPECT_TRUE(SawMessage(a, WM_ACTIVATE));
  gSeen.clear();
  SetApplicationActive(false);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_TRUE(SawMessage(a, WM_ACTIVATEAPP));
  SetApplicationActive(true);
  EXPECT_EQ(GetActiveWindow(), a);
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(WindowSystemTest, MdiClientMakesActivatesAndDestroysChildren) {
  HWND frame = CreateWindowEx(0, "Recorder", "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
  CLIENTCREATESTRUCT ccs{nullptr, 8448};
  HWND client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                               300, 200, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  MDICREATESTRUCT one{"Recorder", "one", nullptr, 0, 0, 100, 80, 0, 42};
  HWND first = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&one)));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetDlgCtrlID(first), 8448);
  MDICREATESTRUCT two{"Recorder", "two", nullptr, 20, 20, 100, 80, 0, 43};
  HWND second = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&two)));
  EXPECT_EQ(GetDlgCtrlID(second), 8449);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), second);
  ValidateRect(first, nullptr);
  SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), first);
  // Brought forward, the child paints what the other one had covered.
  EXPECT_EQ(WindowFromPoint({10 + 30, 10 + 30}), first);
  EXPECT_TRUE(GetUpdateRect(first, nullptr, FALSE));
  SendMessage(first, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  BOOL maximized = FALSE;
  SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
  EXPECT_TRUE(maximized);
  SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first), 0);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), second);
  // The frame's default procedure activates a child by its command number.
  EXPECT_EQ(DefFrameProc(frame, client, WM_COMMAND, 8449, 0), 0);
}

// A document child shown after being hidden comes in front of its siblings
// (as a new document window does once the program shows it), and a click on
// the active child that a sibling covers brings it forward; other children
// keep their place when shown.
TEST_F(WindowSystemTest, MdiChildrenComeInFrontWhenShownAndWhenClicked) {
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProc(window, message, wParam, lParam);
  };
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1));
  wc.lpszClassName = "Document";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND frame = CreateWindowEx(0, "Recorder", "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
  CLIENTCREATESTRUCT ccs{nullptr, 8448};
  HWND client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                               300, 200, frame, nullptr, nullptr, &ccs);
  MDICREATESTRUCT one{"Document", "one", nullptr, 0, 0, 100, 80, 0, 42};
  HWND first = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&one)));
  MDICREATESTRUCT two{"Document", "two", nullptr, 20, 20, 100, 80, 0, 43};
  HWND second = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&two)));
  ShowWindow(second, SW_HIDE);
  SetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(second, SW_SHOWNORMAL);
  EXPECT_EQ(GetWindow(client, GW_CHILD), second);
  // Shown again while visible, a child keeps its place.
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(second, SW_SHOWNORMAL);
  EXPECT_EQ(GetWindow(client, GW_CHILD), first);
  // The active child, covered, comes forward when clicked.
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), second);
  RECT r{};
  GetWindowRect(second, &r);
  InjectClick(r.right - 10, r.bottom - 10);
  Pump();
  EXPECT_EQ(GetWindow(client, GW_CHILD), second);
  // A plain child shown after being hidden stays where it was.
  HWND behind = GetWindow(client, GW_HWNDNEXT);
  ShowWindow(client, SW_HIDE);
  ShowWindow(client, SW_SHOWNORMAL);
  EXPECT_EQ(GetWindow(client, GW_HWNDNEXT), behind);
}

TEST_F(WindowSystemTest, ScrollBarControlsKeepRangeAndPositionAndReportClicks) {
  HWND w = CreateWindowEx(0, "Recorder", "s", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
  HWND bar = CreateWindowEx(0, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 180, 0, 16, 200, w,
                            nullptr, nullptr, nullptr);
  SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 150, TRUE), 0);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);  // kept within the range
  Pump();
  gSeen.clear();
  InjectClick(185, 3);  // the top arrow
  Pump();
  bool lineUp = false;
  for (const Seen& s : gSeen)
    if (s.message == WM_VSCROLL && LOWORD(s.wParam) == SB_LINEUP && reinterpret_cast<HWND>(s.lParam) == bar)
      lineUp = true;
  EXPECT_TRUE(lineUp);
}

TEST_F(WindowSystemTest, PropertiesAndSubclassing) {
  HWND w = CreateWindowEx(0, "Recorder", "p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  int value = 0;
  SetProp(w, "menu", &value);
  EXPECT_EQ(GetProp(w, "MENU"), &value);
  EXPECT_EQ(RemoveProp(w, "Menu"), &value);
  EXPECT_EQ(GetProp(w, "menu"), nullptr);
  static WNDPROC previous = nullptr;
  static int filtered = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) return ++filtered;
        return CallWindowProc(previous, h, m, wp, lp);
      })));
  EXPECT_EQ(previous, RecordingProc);
  gSeen.clear();
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 1);
  SendMessage(w, WM_USER + 1, 0, 0);
  EXPECT_EQ(gSeen.size(), 1u);  // only what the subclass passed on
}

}  // namespace
