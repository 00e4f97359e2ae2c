// Windows moved and sized with the mouse on their caption and borders, and
// the records of files dropped on a window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/shell32/DragDrop.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"

namespace {

// Injected mouse and key input waits in the message queue until Pump dispatches it to the window,
// whose default procedure does the moving and sizing. WatchedProc notes the drag messages in gSeen
// and sets the smallest size, and the tests compare the final rectangle with the distance dragged.
// A whole gesture is injected before Pump runs, so the release is already waiting when the press
// is handled. The last test reads a dropped-files record straight from the queue.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

std::vector<UINT> gSeen;
LRESULT WatchedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVING || message == WM_SIZING || message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE)
    gSeen.push_back(message);
  if (message == WM_GETMINMAXINFO) {
    // Only the minimum is replaced; the other limits stay as the sender filled them in.
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {150, 120};
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    UseVirtualClock(true);
    WNDCLASS wc{};
    wc.lpfnWndProc = WatchedProc;
    wc.lpszClassName = "Watched";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "Watched", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    gSeen.clear();
  }
  void TearDown() override {
    ResetWindowSystem();
    UseVirtualClock(false);
    ResetInputState();
  }
  RECT Rect() const {
    RECT r{};
    GetWindowRect(window_, &r);
    return r;
  }
  void Drag(POINT from, POINT to) {
    // A second of virtual time, longer than the usual double-click time, keeps the press of a
    // second Drag from pairing with the first.
    AdvanceVirtualClock(1000);
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
  }
  HWND window_ = nullptr;
};

TEST_F(WindowDragTest, DraggingTheCaptionMovesTheWindow) {
  // Five pixels below the top frame lies in the caption, whatever the frame's thickness.
  const int captionY = 100 + GetSystemMetrics(SM_CYFRAME) + 5;
  Drag({250, captionY}, {290, captionY + 30});
  const RECT r = Rect();
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(GetCapture(), nullptr);
  // Entering, at least one move and leaving make three; the number of WM_MOVING messages in
  // between is left open.
  ASSERT_GE(gSeen.size(), 3u);
  EXPECT_EQ(gSeen.front(), WM_ENTERSIZEMOVE);
  EXPECT_EQ(gSeen[1], WM_MOVING);
  EXPECT_EQ(gSeen.back(), WM_EXITSIZEMOVE);
}

TEST_F(WindowDragTest, EscapePutsTheWindowBack) {
  const int captionY = 100 + GetSystemMetrics(SM_CYFRAME) + 5;
  AdvanceVirtualClock(1000);
  InjectMouseMove(250, captionY);
  InjectMouseButton(VK_LBUTTON, true);
  InjectMouseMove(300, captionY + 50);
  // Escape must come while the button is still down, since it cancels a drag in progress; the
  // later release must not bring back the offset of 50.
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  InjectMouseButton(VK_LBUTTON, false);
  Pump();
  const RECT r = Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
}

TEST_F(WindowDragTest, DraggingBordersSizesTheWindowWithinItsLimits) {
  // The bottom-right corner grows the window; the left edge shrinks it only
  // down to the minimum tracking width.
  Drag({399, 299}, {449, 329});
  // The right and bottom edges are exclusive, so (399, 299) is the last pixel of the window;
  // moving it by 50 and 30 gives 350 by 230.
  RECT r = Rect();
  EXPECT_EQ(r.right - r.left, 350);
  EXPECT_EQ(r.bottom - r.top, 230);
  EXPECT_EQ(r.left, 100);
  Drag({100, 200}, {380, 200});
  r = Rect();
  // 350 less 280 would leave 70, so the width stops at the 150 set in WatchedProc. The right edge
  // stays at 450, which puts the left one at 300.
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.right, 450);
  bool sized = false;
  for (UINT m : gSeen) sized |= m == WM_SIZING;
  EXPECT_TRUE(sized);
}

TEST(DropRecordTest, QueriesAnswerCountsLengthsAndCutPaths) {
  ResetWindowSystem();
  HWND w = CreateWindowEx(0, "SCROLLBAR", "", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  DragAcceptFiles(w, TRUE);
  ASSERT_TRUE(InjectFileDrop({10, 10}, {"C:\\long-name.kqd"}));
  MSG msg;
  // The message is taken out but not dispatched, so the test holds the record and has to finish it
  // itself.
  ASSERT_TRUE(PeekMessage(&msg, w, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  auto drop = reinterpret_cast<HDROP>(msg.wParam);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 1u);
  // Without a buffer the answer is the path's length, 16 characters, not counting the terminating
  // zero.
  EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 16u);
  char cut[6] = {};
  // Six bytes hold five characters and the terminating zero, and the answer counts the characters
  // copied.
  EXPECT_EQ(DragQueryFile(drop, 0, cut, sizeof cut), 5u);
  EXPECT_STREQ(cut, "C:\\lo");
  EXPECT_EQ(DragQueryFile(drop, 1, cut, sizeof cut), 0u);
  POINT p{}, expected{10, 10};
  // The drop was injected in screen coordinates, while the record gives the point in the window's
  // client coordinates.
  ScreenToClient(w, &expected);
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, expected.x);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u);  // a finished record is gone
  ResetWindowSystem();
}

}  // namespace
