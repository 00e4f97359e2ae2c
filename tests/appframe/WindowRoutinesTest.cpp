// Window routines over real window peers: which ports draw into document
// windows, and how shown windows are brought forward in the z-order.
#include <gtest/gtest.h>

#include "framework/views/WindowRoutines.h"
#include "platform/user/Mdi.h"
#include "platform/user/Menu.h"
#include "tests/appframe/DocumentWindowFixture.h"
#include "appframe/AboutWindow.h"
#include "appframe/MenuManager.h"
#include "appframe/PaletteCaption.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/PortRegion.h"
#include "toolbox/WindowParts.h"
#include "tests/appframe/ResourceDialogFixture.h"

namespace {

class WindowRoutinesTest : public DocumentWindowFixture {
 protected:
  // A window of the kind (1000 a document window, 2000 a palette); windows
  // after the first are freed by the test.
  TWindow* MakeWindow(int16_t kind, const char* windowClass) {
    TWindow* kept = window_;
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 120, .h = 200, .height = 120, .width = 160, .shown = true,
           .signature = FourCC("wind"), .className = windowClass})
        .WindowFields(kind, 1 << (15 - 5), kNoFourCC, "Window");  // option 5: it owns its port
    TWindow* made = OpenTemplateWindow(t);
    if (kept != nullptr) window_ = kept;
    return made;
  }
  static HWND FrameOf(TWindow* window) { return GetParent(window->PortWindow()); }
  static HWND ActiveChild() {
    return reinterpret_cast<HWND>(SendMessage(GetMdiClientWindow(), WM_MDIGETACTIVE, 0, 0));
  }
};

TEST_F(WindowRoutinesTest, OnlyListedPortsOfDocumentWindowsAreDocumentWindowPorts) {
  TWindow* document = MakeWindow(1000, "TWindow");
  TWindow* palette = MakeWindow(2000, "TFloatWindow");
  ASSERT_NE(document, nullptr);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(IsDocumentWindowPort(document->GetDrawingPort()));
  EXPECT_FALSE(IsDocumentWindowPort(palette->GetDrawingPort()));
  EXPECT_FALSE(IsDocumentWindowPort(nullptr));
  // A port kept out of the port list never counts, whatever window owns it.
  DrawingPort* unlisted = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, kUnlistedPortKind);
  unlisted->ownerWindow = document;
  EXPECT_FALSE(IsDocumentWindowPort(unlisted));
  unlisted->ownerWindow = nullptr;
  DisposePort(unlisted);
  palette->Free();
}

TEST_F(WindowRoutinesTest, BringingAWindowForwardRaisesItsFrameWithoutActivatingIt) {
  TWindow* first = MakeWindow(1000, "TWindow");
  TWindow* second = MakeWindow(1000, "TWindow");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  HWND client = GetMdiClientWindow();
  ASSERT_EQ(GetTopWindow(client), FrameOf(second));
  const HWND active = ActiveChild();
  BringFrameWindowForward(first);
  EXPECT_EQ(GetTopWindow(client), FrameOf(first));
  EXPECT_EQ(ActiveChild(), active);
  BringFrameWindowForward(nullptr);  // no view: nothing happens
  second->Free();
}

TEST_F(WindowRoutinesTest, ShownWindowsStayBehindARunningModalDialog) {
  TWindow* palette = MakeWindow(2000, "TFloatWindow");
  ASSERT_NE(palette, nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TestModalDialogStandIn";
  RegisterClass(&wc);
  HWND dialog = CreateWindowEx(0, "TestModalDialogStandIn", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame_->Window(), nullptr,
                               nullptr, nullptr);
  WindowServices& services = GetWindowServices();
  bool clueCard = false;
  services.modalLevel = [] { return 2; };
  services.modalDialogWindow = [&] { return dialog; };
  services.clueCardOpen = [&] { return clueCard; };
  SetWindowPos(FrameOf(palette), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RaisePaletteWindowIfNeeded(palette);
  EXPECT_EQ(GetTopWindow(nullptr), dialog);
  clueCard = true;  // an open clue card lets the window itself come forward
  RaisePaletteWindowIfNeeded(palette);
  EXPECT_EQ(GetTopWindow(nullptr), FrameOf(palette));
  clueCard = false;
  services.modalDialogWindow = [this] { return frame_->Window(); };  // no dialog but the frame
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RaisePaletteWindowIfNeeded(palette);
  EXPECT_EQ(GetTopWindow(nullptr), FrameOf(palette));
  DestroyWindow(dialog);
}

// Moving a palette's port window brings the port's window region (the
// frame's rectangle on the screen) along.
TEST_F(WindowRoutinesTest, MovingAPortWindowMovesItsWindowRegion) {
  TWindow* palette = MakeWindow(2000, "TFloatWindow");
  ASSERT_NE(palette, nullptr);
  DrawingPort* port = palette->GetDrawingPort();
  ASSERT_NE(port->firstExtraRegion, nullptr);
  MovePortWindowTo(port, 40, 30);
  RECT moved{};
  GetWindowRect(palette->PortWindow(), &moved);
  POINT origin{0, 0};
  ClientToScreen(palette->PortWindow(), &origin);
  EXPECT_EQ(origin.x, 40);
  EXPECT_EQ(origin.y, 30);
  const ShortRect region = port->firstExtraRegion->box;
  EXPECT_EQ(region, (ShortRect{int16_t(moved.top), int16_t(moved.left), int16_t(moved.bottom), int16_t(moved.right)}));
}

// A window made in code over a peer whose window shows: the peer's window is
// hidden as the framework window is, until the window opens.
TEST_F(WindowRoutinesTest, AWindowMadeInCodeShowsOnlyOnceItOpens) {
  const WindowServices& services = GetWindowServices();
  WindowPeerRecord record;
  record.frame = {60, 50, 260, 170};
  record.kind = 2000;
  WindowPeerRef peer = services.newPeer(record, nullptr);
  ASSERT_NE(peer, nullptr);
  HWND frame = GetParent(services.peerWindow(peer));
  ShowWindow(frame, SW_SHOWNA);
  ASSERT_TRUE(IsWindowVisible(frame));
  DrawingPort* port = NewPortForWindow(nullptr, {0, 0, 120, 200}, "", 0, 2000);
  port->pixels->window = services.peerWindow(peer);
  auto* window = new TWindow;
  window->InitWindow(nullptr, port, peer, false, 0, true);
  EXPECT_FALSE(window->IsShown());
  EXPECT_FALSE(IsWindowVisible(frame));
  window->Open();
  EXPECT_TRUE(IsWindowVisible(frame));
  window->Free();
}

// Only the guide window's menu box has a menu of its own; any other window
// answers the program's window menu, whatever it holds.
TEST_F(WindowRoutinesTest, OnlyTheGuideWindowAnswersItsOwnMenu) {
  TWindow* guide = MakeWindow(2000, "TFloatWindow");
  TWindow* other = MakeWindow(2000, "TFloatWindow");
  ASSERT_NE(guide, nullptr);
  ASSERT_NE(other, nullptr);
  SetGuideWindow(FrameOf(guide));
  HMENU guideMenu = CreatePopupMenu(), otherMenu = CreatePopupMenu();
  SendMessage(FrameOf(guide), kSetPaletteMenuMessage, reinterpret_cast<WPARAM>(guideMenu), 1);
  SendMessage(FrameOf(other), kSetPaletteMenuMessage, reinterpret_cast<WPARAM>(otherMenu), 1);
  EXPECT_EQ(MenuOfWindow(FrameOf(guide)), guideMenu);
  EXPECT_NE(MenuOfWindow(FrameOf(other)), otherMenu);
  other->Free();
  DestroyMenu(guideMenu);
  DestroyMenu(otherMenu);
  SetGuideWindow(nullptr);
}

// Windows built from the program's templates, not shown yet: a newer
// window's frame stays in front of an older one's, and each window's own
// Win32 window is the bottom one inside its frame.
using TemplateWindowOrderTest = ResourceDialogFixture;

TEST_F(TemplateWindowOrderTest, ANewerFrameStaysInFrontAndTheWindowAtTheBottomOfItsFrame) {
  TViewBuilder builder;
  TWindow* older = builder.CreateWindowFromTemplate(kAboutWindowTemplate, nullptr);
  TWindow* newer = builder.CreateWindowFromTemplate(kAboutWindowTemplate, nullptr);
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  HWND olderFrame = GetParent(older->PortWindow()), newerFrame = GetParent(newer->PortWindow());
  ASSERT_NE(olderFrame, nullptr);
  ASSERT_NE(newerFrame, nullptr);
  bool olderBehind = false;
  for (HWND w = GetWindow(newerFrame, GW_HWNDNEXT); w != nullptr && !olderBehind; w = GetWindow(w, GW_HWNDNEXT))
    olderBehind = w == olderFrame;
  EXPECT_TRUE(olderBehind);
  for (TWindow* w : {older, newer}) EXPECT_EQ(GetWindow(w->PortWindow(), GW_HWNDNEXT), nullptr);
  newer->Free();
  older->Free();
}

}  // namespace
