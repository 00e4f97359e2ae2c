// Controls inside a document window: the scroll-bar controls of its
// scroller, driven by clicks on the window's own bars, and a cluster's frame.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <algorithm>
#include <string>

#include "framework/application/Application.h"
#include "framework/controls/Cluster.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/controls/ScrollBarControl.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/MainFrame.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/WindowParts.h"

namespace {

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class ControlsInWindowTest : public DocumentWindowFixture {
 protected:
  // A document window whose scroller shows a view taller and wider than
  // itself, or a window holding a cluster.
  void MakeDocumentWindow(bool cluster = false) {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 150, .h = 200, .height = 150, .width = 200, .signature = FourCC("wind"),
           .className = "TWindow"})
        .WindowFields(1000, 1 << (15 - 5), kNoFourCC, "Picture");
    if (cluster) {
      t.Add({.superview = FourCC("wind"), .id = FourCC("clus"), .v = 10, .h = 10, .height = 100, .width = 150,
             .signature = FourCC("clus"), .className = "TCluster"})
          .ControlFields({})
          .Text("Units");
    } else {
      t.Add({.superview = FourCC("wind"), .id = FourCC("scrl"), .height = 150, .width = 200,
             .signature = FourCC("scrl"), .className = "TScroller"})
          .ScrollerFields(true, true, 16, 10);
      t.Add({.superview = FourCC("scrl"), .id = FourCC("body"), .height = 600, .width = 500});
    }
    ASSERT_NE(OpenTemplateWindow(t), nullptr);
    if (cluster) return;
    scroller_ = dynamic_cast<TScroller*>(window_->FindSubView(FourCC("scrl")));
    ASSERT_NE(scroller_, nullptr);
    peer_ = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(GetParent(window_->PortWindow())));
    ASSERT_NE(peer_, nullptr);
  }

  TScroller* scroller_ = nullptr;
  FrameworkWindowPeer* peer_ = nullptr;
};

TEST_F(ControlsInWindowTest, ClicksOnTheWindowsBarsScrollTheScroller) {
  MakeDocumentWindow();
  if (HasFatalFailure()) return;
  // Peer index 1 is the vertical bar, the scroller's bar 0; and the other way round.
  struct Case {
    int peerIndex;
    int barIndex;
    LongPoint expected;
  };
  for (const Case& c : {Case{1, 0, {16, 0}}, Case{0, 1, {16, 10}}}) {
    auto* control = dynamic_cast<TScrollBarControl*>(scroller_->ScrollBarView(c.barIndex));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClassID(), FourCC("ssbr"));
    HWND bar = peer_->ScrollBarWindow(c.peerIndex);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(static_cast<HWND>(control->GetWindowHandle()), bar);
    ASSERT_TRUE(IsWindowVisible(bar));
    // A click on the far arrow scrolls by one unit.
    RECT r{};
    GetWindowRect(bar, &r);
    AdvanceVirtualClock(1000);
    InjectClick(r.right - 3, r.bottom - 3);
    Pump();
    EXPECT_EQ(scroller_->GetScrollOffset(), c.expected) << c.barIndex;
  }
  // Scrolling to the end of the vertical bar reaches the scroller's limit.
  SendMessage(peer_->Window(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0),
              reinterpret_cast<LPARAM>(peer_->ScrollBarWindow(1)));
  EXPECT_EQ(scroller_->GetScrollOffset().v, scroller_->ScrollLimit().v);
  EXPECT_GT(scroller_->ScrollLimit().v, 0);
}

TEST_F(ControlsInWindowTest, ClusterDrawsAnEtchedFrameBrokenByItsTitle) {
  MakeDocumentWindow(true);
  ASSERT_NE(window_, nullptr);
  InvalidateRect(window_->PortWindow(), nullptr, TRUE);
  Pump();
  PaintAllWindows();
  POINT origin{0, 0};
  ClientToScreen(window_->PortWindow(), &origin);
  const Bitmap& screen = VirtualScreen::Surface();
  auto at = [&](int x, int y) { return screen.Pixel(origin.x + 10 + x, origin.y + 10 + y) & 0xFFFFFF; };
  const uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
  const uint32_t highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  auto asPixel = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  // Left edge at x 1, a highlight beside it; the top edge at y 8 before the title.
  EXPECT_EQ(at(1, 50), asPixel(shadow));
  EXPECT_EQ(at(2, 50), asPixel(highlight));
  EXPECT_EQ(at(4, 8), asPixel(shadow));
  EXPECT_EQ(at(4, 9), asPixel(highlight));
  // Where the title stands the top edge is broken; it goes on near the right.
  EXPECT_NE(at(12, 8), asPixel(shadow));
  EXPECT_EQ(at(140, 8), asPixel(shadow));
  RECT r{};
  GetWindowRect(window_->PortWindow(), &r);
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  WritePng(std::string(LUMI_TEST_OUTPUT) + "/cluster-frame.png", picture.Row(0), picture.Width(),
           picture.Height(), size_t(picture.Width()));
}

}  // namespace
