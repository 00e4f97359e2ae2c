// A document-like window built from a template: a window with a scroller
// and its two bars around a picture view, drawn on the virtual screen and
// compared with the golden image.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/controls/ControlSignatures.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/support/FailureTesting.h"
#include "tests/support/GoldenImage.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortServices.h"
#include "toolbox/Progress.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"

namespace {

// Bands of colour with a label, so that scrolling and clipping show.
struct TTestPicture : TView {
  // Ignores the rectangle it is given and draws the whole picture, leaving the clipping to the
  // port; wrong clipping would thus show in the image.
  void Draw(const LongRect&) override {
    // The extent in window coordinates moves with the scroll offset, and the bands and label are
    // placed from its top left corner, so they move along.
    const ShortRect all = GetExtentInWindow();
    // Eight bands of 40 fill the 320 rows that the template gives this view.
    for (int band = 0; band < 8; ++band) {
      ShortRect r = all;
      r.top = int16_t(all.top + band * 40);
      r.bottom = int16_t(r.top + 40);
      // The components stay within 16 bits: band 7 has red 0xE000 and green 0xFFFF - 0xA800 =
      // 0x57FF.
      SetPortForeRGB({uint16_t(band * 0x2000), uint16_t(0xFFFF - band * 0x1800), 0x8000});
      PaintRectWithForeColor(r);
    }
    SetPortForeRGB({0, 0, 0});
    FrameShortRect(all);
    const char* label = "Scrolled picture";
    DrawTextInShortRect(label, 16, {int16_t(all.top + 50), int16_t(all.left + 10), int16_t(all.top + 70),
                                    int16_t(all.left + 200)}, 0);
  }
};

// Notes what it draws under: the progress suspension and the tool-cursor
// calls made so far.
std::vector<std::string> gCalls;
// Makes the next drawing of a TRecordingView fail after it has noted the call. It is global, so
// the test that sets it must clear it.
bool gFailWhileDrawing = false;
struct TRecordingView : TView {
  void Draw(const LongRect&) override {
    gCalls.push_back("draw, progress suspended " + std::to_string(ProgressSuspensionCount()));
    if (gFailWhileDrawing) RaiseFailure(-108, 0);
  }
};

// The two system windows behind one TWindow: an outer frame with caption and borders, and a child
// that fills its client area and is drawn into.
struct TestPeer {
  HWND frame = nullptr;
  HWND content = nullptr;
};

// Leaves every message to the default handling, so the background comes from the class brush.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Fixture that gives the framework real system windows on a small virtual screen. The window
// services are replaced by functions that create, find and remove a TestPeer.
class WindowDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    VirtualScreen::Configure(360, 260);
    InitScreenDevice();
    RegisterFrameworkClasses();
    RegisterObjectClass<TTestPicture>("TTestPicture");
    RegisterObjectClass<TRecordingView>("TRecordingView");
    WNDCLASS wc{};
    wc.lpfnWndProc = QuietProc;
    // A system colour is given as a brush by its index plus one, so that index 0 is not taken for
    // no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = "TestFrame";
    RegisterClass(&wc);
    // RegisterClass copies the record, so it can be reused with another name.
    wc.lpszClassName = "TestContent";
    RegisterClass(&wc);
    WindowServices& s = GetWindowServices();
    // The services are shared by the whole process; the copy lets TearDown put them back for later
    // tests.
    saved_ = s;
    s.newPeer = [](const WindowPeerRecord& record, TWindow*) -> WindowPeerRef {
      auto* peer = new TestPeer;
      RECT outer = record.frame;
      const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
      // The record's frame is the client area, so it is enlarged by caption and borders before the
      // outer window is made.
      AdjustWindowRectEx(&outer, style, FALSE, 0);
      peer->frame = CreateWindowEx(0, "TestFrame", record.title, style, outer.left, outer.top,
                                   outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                   nullptr, nullptr);
      // Exactly the client size, at the client's corner. It is visible from the start but shows
      // only once its parent frame is shown.
      peer->content = CreateWindowEx(0, "TestContent", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                     record.frame.right - record.frame.left,
                                     record.frame.bottom - record.frame.top, peer->frame, nullptr, nullptr,
                                     nullptr);
      return peer;
    };
    s.peerWindow = [](WindowPeerRef peer) { return static_cast<TestPeer*>(peer)->content; };
    s.removeDocumentPeer = [](WindowPeerRef peer) {
      // Destroying the frame destroys its child as well; the peer itself was made with new in
      // newPeer and is deleted here.
      DestroyWindow(static_cast<TestPeer*>(peer)->frame);
      delete static_cast<TestPeer*>(peer);
    };
    // The inset is the way from the outer corner to the client corner, the extra the difference in
    // size. An outer width of 268 around a client of 260 gives an extra x of 8.
    s.getWindowFrameInsets = [](HWND frame, POINT* inset, POINT* extra) {
      RECT outer{}, client{};
      GetWindowRect(frame, &outer);
      GetClientRect(frame, &client);
      POINT origin{0, 0};
      ClientToScreen(frame, &origin);
      *inset = {origin.x - outer.left, origin.y - outer.top};
      *extra = {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom};
    };
  }
  void TearDown() override {
    GetWindowServices() = saved_;
    ResetWindowSystem();
    ShutdownDrawingPortCore();
  }
  WindowServices saved_;
};

TEST_F(WindowDrawingTest, DocumentWindowWithScroller) {
  ViewTemplateWriter t;
  // Window option 5: the window owns its port and peer.
  t.Add({.id = FourCC("wind"), .v = 40, .h = 30, .height = 180, .width = 260, .signature = FourCC("wind"),
         .className = "TWindow"})
      .WindowFields(0, 1 << (15 - 5), kNoFourCC, "C:\\Photos\\Sea && Sky.kqd");
  // Both bars are asked for, with a scroll unit of 16 each way.
  t.Add({.superview = FourCC("wind"), .id = FourCC("scrl"), .v = 4, .h = 4, .height = 156, .width = 236,
         .signature = FourCC("scrl"), .className = "TScroller"})
      .ScrollerFields(true, true, 16, 16);
  t.Add({.superview = FourCC("scrl"), .id = FourCC("pict"), .height = 320, .width = 300,
         .signature = FourCC("view"), .className = "TTestPicture"});
  MemoryHandle handle = nullptr;
  TStreamBase* stream = t.Stream(handle);
  TViewBuilder builder;
  auto* window = dynamic_cast<TWindow*>(builder.BuildFromStream(nullptr, nullptr, stream, {}));
  // The tree no longer needs the stream once it is built; the stream goes before its handle.
  stream->Free();
  DisposeMemoryHandle(handle);
  ASSERT_NE(window, nullptr);
  window->FinishBuildTree(nullptr);
  window->FitFrameToSizing();
  window->Open();
  auto* scroller = dynamic_cast<TScroller*>(window->FindSubView(FourCC("scrl")));
  ASSERT_NE(scroller, nullptr);
  // The picture of 320 by 300 less the scroller's 156 by 236 gives 164 and 64, so the scroll to
  // {30, 20} below is not cut.
  EXPECT_EQ(scroller->ScrollLimit(), (LongPoint{164, 64}));
  scroller->ScrollBy({30, 20}, false);
  EXPECT_EQ(scroller->GetScrollOffset(), (LongPoint{30, 20}));
  // The window system's ScrollWindow moves the child windows too: put the
  // bars back along the scroller.
  scroller->UpdateScrollBars(false);
  // The system windows are painted first, then the views are drawn over their background.
  PaintAllWindows();
  window->DrawExtentNow();
  // The bars are system windows of their own. Marking them again after the views were drawn makes
  // the second PaintAllWindows draw them last.
  InvalidateRect(static_cast<HWND>(scroller->ScrollBarView(0)->GetWindowHandle()), nullptr, TRUE);
  InvalidateRect(static_cast<HWND>(scroller->ScrollBarView(1)->GetWindowHandle()), nullptr, TRUE);
  PaintAllWindows();
  char title[64] = {};
  // The port window is the content child, so the caption is that of its parent. It shows the title
  // without path and with a single ampersand.
  GetWindowText(GetParent(window->PortWindow()), title, sizeof title);
  EXPECT_STREQ(title, "Sea & Sky.kqd");

  ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/framework/views/golden/document-window.png",
                            "document-window.png");
  window->Free();
}

// Drawing at once (update now) runs with progress suspended, and a failure
// while drawing passes on with the suspension undone; every focusing takes
// the software tool cursor away first and puts it back after.
TEST_F(WindowDrawingTest, UpdateNowSuspendsProgressAndFocusingRedrawsToolCursor) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("wind"), .v = 40, .h = 30, .height = 100, .width = 120, .signature = FourCC("wind"),
         .className = "TWindow"})
      .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Recorder");
  t.Add({.superview = FourCC("wind"), .id = FourCC("reco"), .v = 10, .h = 10, .height = 50, .width = 60,
         .signature = FourCC("view"), .className = "TRecordingView"});
  MemoryHandle handle = nullptr;
  TStreamBase* stream = t.Stream(handle);
  TViewBuilder builder;
  auto* window = dynamic_cast<TWindow*>(builder.BuildFromStream(nullptr, nullptr, stream, {}));
  stream->Free();
  DisposeMemoryHandle(handle);
  ASSERT_NE(window, nullptr);
  window->Open();
  // Gets the painting due after opening out of the way before calls are recorded.
  PaintAllWindows();
  TView* view = window->FindSubView(FourCC("reco"));
  ASSERT_NE(view, nullptr);

  PortServices& ports = DrawingPortServices();
  PixelTransferServices& transfer = ThePixelTransferServices();
  // Both services are shared by the process, so the old functions are kept and put back at the
  // end.
  const auto savedErase = ports.eraseToolCursor;
  const auto savedDraw = transfer.drawToolCursor;
  // A lambda without captures reaches only globals, which is why the log is one.
  ports.eraseToolCursor = [] { gCalls.push_back("erase cursor"); };
  transfer.drawToolCursor = [] { gCalls.push_back("draw cursor"); };

  gCalls.clear();
  // Without this the view might already have the focus, and the first FocusDrawing would record
  // nothing.
  ClearFocusView();
  ASSERT_TRUE(view->FocusDrawing());
  ASSERT_TRUE(view->FocusDrawing());  // already focused: no cursor work
  EXPECT_EQ(gCalls, (std::vector<std::string>{"erase cursor", "draw cursor"}));

  gCalls.clear();
  // Marks the view as needing to be drawn; UpdateNow then draws it at once instead of waiting for
  // a paint message.
  view->ForceRedraw();
  window->UpdateNow();
  EXPECT_EQ(ProgressSuspensionCount(), 0);
  ASSERT_FALSE(gCalls.empty());
  // Searched for rather than compared as a whole, since focusing puts cursor calls around the
  // drawing.
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "draw, progress suspended 1"), gCalls.end());
  // Each erase must be followed directly by a draw. A recorded drawing between the two would mean
  // the view was drawn while the cursor was away.
  for (size_t i = 0; i < gCalls.size(); ++i) {
    if (gCalls[i] != "erase cursor") continue;
    ASSERT_LT(i + 1, gCalls.size());
    EXPECT_EQ(gCalls[i + 1], "draw cursor");  // focusing brings the cursor back at once
  }

  gFailWhileDrawing = true;
  view->ForceRedraw();
  EXPECT_FAILURE(-108, window->UpdateNow());
  // Cleared at once, so that no later drawing fails as well.
  gFailWhileDrawing = false;
  // The count is back to 0 although UpdateNow was left by a failure.
  EXPECT_EQ(ProgressSuspensionCount(), 0);

  ports.eraseToolCursor = savedErase;
  transfer.drawToolCursor = savedDraw;
  window->Free();
}

}  // namespace
