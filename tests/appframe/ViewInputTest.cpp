// Mouse, cursor, paint, scroll-bar and activation plumbing acting on the
// views of real framework windows inside the MDI frame: input is injected
// through the window system and the results read back from the views, the
// scroller and the screen.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/controls/ControlSignatures.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/Scroller.h"
#include "framework/views/TrackingCommand.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowToolTip.h"
#include "appframe/CommandEntry.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/IdleTick.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/WindowParts.h"

namespace {

// Sends mouse, keyboard, scroll and activation events to real windows and checks what reaches
// their views. MakeDocumentWindow builds a window from a template that names its view class;
// injected input waits in the queue until Pump or the message loop dispatches it, and the test
// views note what they get in gClicks, which SetUp clears. Points in views are written vertical
// first, so (30, 25) on the screen reads {25, 30}. Several tests swap service callbacks for
// lambdas that capture locals and put the old ones back before they end. The last tests cover
// dialog mnemonics, counted strings and thumbnails.
struct TrackRecord {
  int phase;
  LongPoint current;
};

// downs and clickCounts grow together, one entry per mouse-down; steps collects the tracking calls
// of all commands since the last reset.
struct Clicks {
  std::vector<LongPoint> downs;
  std::vector<int16_t> clickCounts;
  std::vector<TrackRecord> steps;
};
// Global because the views are created by class name from a template, which leaves the test no way
// to hand them a recorder.
Clicks gClicks;

// Records each step of its tracking: the command the view's mouse-down made.
class TRecordingTracker : public TTrackingCommand {
 public:
  // Returning itself keeps this command as the tracker, so the later steps arrive here too.
  TTrackingCommand* TrackMove(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) override {
    gClicks.steps.push_back({phase, current});
    return this;
  }
};

// A view painted in one colour that records its clicks.
struct TTargetView : TView {
  void Draw(const LongRect&) override {
    // Colour components have 16 bits: 0xFFFF becomes 0xFF on the screen, the pure red that the
    // paint test looks for.
    SetPortForeRGB({0xFFFF, 0, 0});
    PaintRectWithForeColor(GetExtentInWindow());
  }
  // Records the click, then posts a tracking command that starts at the same point. The command is
  // handed over to PostCommand and not freed here.
  void MakeMouseCommand(LongPoint point, void* event, int32_t) override {
    gClicks.downs.push_back(point);
    gClicks.clickCounts.push_back(static_cast<EventRecord*>(event)->clicks);
    auto* command = new TRecordingTracker;
    command->InitTrackingCommand(kTrackingCommandNumber, this, false, false, nullptr, this, nullptr, point);
    PostCommand(command);
  }
};

// A view whose click closes its window.
struct TClosingView : TView {
  // The view belongs to the window it closes, so nothing may touch the view after this call.
  void MakeMouseCommand(LongPoint, void*, int32_t) override { GetWindow()->CloseAndFree(); }
};

// A view whose clicks and keys fail, and whose idle time fails once asked to.
constexpr MessageNumber kFailureMessage = 0x00820006;
struct TFailingView : TView {
  void MakeMouseCommand(LongPoint, void*, int32_t) override { RaiseFailure(kMemFullErr, kFailureMessage); }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override {
    // Only key-down events fail; the others take the normal path through TView.
    if (code == kKeyDownEventCode) RaiseFailure(-43, kFailureMessage);
    return TView::DoEvent(code, source, data);
  }
  // Raising leaves the function at once, so there is no result to return. It runs only after a
  // test lowers the view's idle frequency value.
  bool DoIdle(int) override { RaiseFailure(-36, kFailureMessage); }
};

// The scroll-bar control of the controls layer, as far as the scroller needs it.
struct TTestScrollBar : TView {
  // The scroll code goes by this class ID to know a bar it can drive.
  FourCharCode GetClassID() const override { return FourCC("ssbr"); }
};

// Empties the queue and returns without waiting. Input injected beforehand has no effect on the
// views until this runs.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class ViewInputTest : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    // Templates name their view classes as text, so each class must be registered before a window
    // that uses it is opened.
    RegisterObjectClass<TTargetView>("TTargetView");
    RegisterObjectClass<TClosingView>("TClosingView");
    RegisterObjectClass<TFailingView>("TFailingView");
    // Set anew for each test, which also undoes the test that clears the maker.
    GetScrollBarViewMaker().make = [] { return static_cast<TView*>(new TTestScrollBar); };
    gClicks = {};
  }

  // A document window (kind 1000) at the screen point with a view, or a
  // scroller around a tall view.
  TWindow* MakeDocumentWindow(bool withScroller, const char* viewClass = "TTargetView", int16_t kind = 1000) {
    ViewTemplateWriter t;
    // The flag 1 << (15 - 5) is bit 5 counted from the top of a 16-bit word. The test of freed
    // windows uses the same bit to make a window own its port.
    t.Add({.id = FourCC("wind"), .v = 200, .h = 250, .height = 150, .width = 200, .signature = FourCC("wind"),
           .className = "TWindow"})
        .WindowFields(kind, 1 << (15 - 5), kNoFourCC, "Picture");
    if (withScroller) {
      // The scroller fills the window, 150 high, and moves 16 per line.
      t.Add({.superview = FourCC("wind"), .id = FourCC("scrl"), .height = 150, .width = 200,
             .signature = FourCC("scrl"), .className = "TScroller"})
          .ScrollerFields(true, false, 16, 16);
      // 600 high inside 150 gives a scroll limit of 450. The scrolled view is a TTargetView
      // whatever viewClass says.
      t.Add({.superview = FourCC("scrl"), .id = FourCC("tgt "), .height = 600, .width = 200,
             .signature = FourCC("view"), .className = "TTargetView"});
    } else {
      // Within the window's content the view spans 20 to 100 across and 10 to 70 down. The tests
      // aim by these numbers: (40, 30) lies inside, (150, 120) outside.
      t.Add({.superview = FourCC("wind"), .id = FourCC("tgt "), .v = 10, .h = 20, .height = 60, .width = 80,
             .signature = FourCC("view"), .className = viewClass});
    }
    return OpenTemplateWindow(t);
  }

  // Gives the screen position of the content's top left corner, since input is injected in screen
  // coordinates.
  POINT ContentOrigin() const {
    POINT p{0, 0};
    ClientToScreen(window_->PortWindow(), &p);
    return p;
  }
};

TEST_F(ViewInputTest, ClickInDocumentViewReachesItsMouseCommandAndTracking) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  const POINT origin = ContentOrigin();
  // Press at (30, 25) of the view, drag, release at (50, 45).
  AdvanceVirtualClock(1000);
  // The whole drag is queued before Pump, so the tracking loop that starts at the press has to
  // fetch the move and the release itself.
  InjectMouseMove(origin.x + 20 + 30, origin.y + 10 + 25);
  InjectMouseButton(VK_LBUTTON, true);
  InjectMouseMove(origin.x + 20 + 50, origin.y + 10 + 45);
  InjectMouseButton(VK_LBUTTON, false);
  Pump();
  ASSERT_EQ(gClicks.downs.size(), 1u);
  // The press is at 50 across and 35 down in the content; less the view's offset of 20 and 10 that
  // is 30 and 25, stored vertical first.
  EXPECT_EQ(gClicks.downs[0], (LongPoint{25, 30}));
  EXPECT_EQ(gClicks.clickCounts[0], 1);
  // The tracking loop began at the press and ended where the button went up.
  ASSERT_GE(gClicks.steps.size(), 2u);
  EXPECT_EQ(gClicks.steps.front().phase, kTrackBegin);
  EXPECT_EQ(gClicks.steps.front().current, (LongPoint{25, 30}));
  EXPECT_EQ(gClicks.steps.back().phase, kTrackEnd);
  EXPECT_EQ(gClicks.steps.back().current, (LongPoint{45, 50}));
  // A capture left behind would keep sending the mouse to this window after the button went up.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(LastMousePosition().x, origin.x + 70);

  // A click without a move tracks the first pass and the end only.
  gClicks = {};
  // Moves time on so that this press, at the same spot as the first, does not count as the second
  // half of a double click.
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 20 + 30, origin.y + 10 + 25);
  Pump();
  ASSERT_EQ(gClicks.steps.size(), 2u);
  EXPECT_EQ(gClicks.steps[0].phase, kTrackBegin);
  EXPECT_EQ(gClicks.steps[1].phase, kTrackEnd);
  EXPECT_EQ(gClicks.steps[1].current, (LongPoint{25, 30}));

  // A click outside the view reaches no view; a double click counts two.
  gClicks = {};
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 150, origin.y + 120);
  Pump();
  EXPECT_TRUE(gClicks.downs.empty());
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 40, origin.y + 40);
  // No time passes between the two clicks and the mouse stays put, so the second one counts 2.
  InjectClick(origin.x + 40, origin.y + 40);
  Pump();
  ASSERT_EQ(gClicks.clickCounts.size(), 2u);
  EXPECT_EQ(gClicks.clickCounts[1], 2);
}

TEST_F(ViewInputTest, ClickInAPaletteReachesItsViewThroughTheApplication) {
  ASSERT_NE(MakeDocumentWindow(false, "TTargetView", 2000), nullptr);
  // Kind 2000 gets another kind of peer than document windows, so the click takes a different
  // route to the same view.
  EXPECT_EQ(window_->PeerKind(), 2);
  const POINT origin = ContentOrigin();
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 20 + 5, origin.y + 10 + 7);
  Pump();
  ASSERT_EQ(gClicks.downs.size(), 1u);
  EXPECT_EQ(gClicks.downs[0], (LongPoint{7, 5}));
}

TEST_F(ViewInputTest, AWindowClosedByItsOwnClickIsNotTouchedAfterwards) {
  ASSERT_NE(MakeDocumentWindow(false, "TClosingView"), nullptr);
  const POINT origin = ContentOrigin();
  // The handle is taken now because the window object is gone after the click, and the test still
  // has to ask whether its window exists.
  HWND content = window_->PortWindow();
  window_->SetFreeOnClose(true);
  window_ = nullptr;  // the click frees it
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 40, origin.y + 30);
  Pump();
  EXPECT_FALSE(IsWindow(content));
  // A focus left on the freed view would be a dangling pointer for the next drawing or event.
  EXPECT_EQ(CurrentFocusView(), nullptr);
}

// A failure raised while a click, a key or the idle time is handled ends at
// that event: the application shows it once, and the message loop goes on.
TEST_F(ViewInputTest, AFailingEventIsShownOnceAndTheProgramGoesOn) {
  ASSERT_NE(MakeDocumentWindow(false, "TFailingView"), nullptr);
  TView* view = window_->FindSubView(FourCC("tgt "));
  ASSERT_NE(view, nullptr);
  // The application's alert, or the bare one a failure gets when nobody
  // shows it.
  enum Alert { kApplication, kBare };
  // Holds every alert in order, so comparing with a one-element list checks both who showed the
  // failure and that it was shown once.
  std::vector<Alert> alerts;
  auto& services = GetApplicationServices();
  const auto savedAlert = services.showAlert;
  // The lambdas refer to the local list, so the saved callbacks must be back in place before the
  // test returns.
  services.showAlert = [&](int16_t, const std::array<std::string, 4>&) { alerts.push_back(kApplication); };
  FailureAlertServices& failures = FailureServices();
  const auto savedFailureAlert = failures.showAlert;
  failures.showAlert = [&](int16_t, const std::array<std::string, 4>&, ErrorCode) { alerts.push_back(kBare); };
  auto runLoop = [] {
    // The hook runs when the loop has nothing left to handle. It posts the quit message and
    // removes itself, so the loop ends after the injected events are done and later runs start
    // without a hook.
    SetMessageWaitHook([] {
      PostQuitMessage(0);
      SetMessageWaitHook(nullptr);
      return true;
    });
    RunMessageLoop();
  };
  const POINT origin = ContentOrigin();
  AdvanceVirtualClock(1000);
  InjectClick(origin.x + 40, origin.y + 30);
  runLoop();
  EXPECT_EQ(alerts, std::vector<Alert>{kApplication}) << "the click's failure";
  // The failure cut the click short, yet neither the capture nor the pressed button may outlast
  // it.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(MouseButtonIsDown());

  alerts.clear();
  // Keys go to the application's target, so the failing view has to be the target to receive this
  // one.
  application_.SetTarget(view);
  InjectKeyStroke('A');
  runLoop();
  EXPECT_EQ(alerts, std::vector<Alert>{kApplication}) << "the key's failure";

  alerts.clear();
  // Frequency 0 makes the view due at once; INT_MAX, below, puts its idle time out of reach again
  // so that later passes do not fail.
  view->SetIdleFrequency(0);
  application_.SetTarget(view);
  IdleTick();
  EXPECT_EQ(alerts, std::vector<Alert>{kApplication}) << "the idle pass's failure";
  // The mark that an idle pass is running must be cleared on the failure path too.
  EXPECT_FALSE(InsideIdleTick());
  view->SetIdleFrequency(INT_MAX);
  // The view goes with its window, so the application must not keep it as target.
  application_.SetTarget(nullptr);
  services.showAlert = savedAlert;
  failures.showAlert = savedFailureAlert;
}

TEST_F(ViewInputTest, CentringPutsTheWindowsFrameMidwayOverTheMainFrame) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  // The port window holds only the content; its parent is the frame with caption and borders, and
  // that is what gets centred.
  HWND frame = GetParent(window_->PortWindow());
  RECT before{}, main{}, own{};
  GetWindowRect(frame, &before);
  CenterWindowOnFrame(window_);
  GetWindowRect(frame_->Window(), &main);
  GetWindowRect(frame, &own);
  // An odd amount of spare room cannot be split evenly: 101 pixels give margins of 50 and 51,
  // hence the tolerance of 1.
  EXPECT_LE(std::abs((own.left - main.left) - (main.right - own.right)), 1);
  EXPECT_LE(std::abs((own.top - main.top) - (main.bottom - own.bottom)), 1);
  EXPECT_EQ(own.right - own.left, before.right - before.left);
  EXPECT_EQ(own.bottom - own.top, before.bottom - before.top);
}

TEST_F(ViewInputTest, DraggingADocumentCaptionMovesTheWindowAndItsViewFollows) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  HWND frame = GetParent(window_->PortWindow());
  RECT before{};
  GetWindowRect(frame, &before);
  const POINT origin = ContentOrigin();
  AdvanceVirtualClock(1000);
  // Aims just below the top border, 4 pixels into the caption, where a press starts a move and not
  // a resize.
  InjectMouseMove(before.left + 40, before.top + GetSystemMetrics(SM_CYFRAME) + 4);
  InjectMouseButton(VK_LBUTTON, true);
  // From +40 to +10 across and from +4 to -16 down: the window should move 30 left and 20 up.
  InjectMouseMove(before.left + 10, before.top + GetSystemMetrics(SM_CYFRAME) - 16);
  InjectMouseButton(VK_LBUTTON, false);
  Pump();
  RECT after{};
  GetWindowRect(frame, &after);
  EXPECT_EQ(after.left, before.left - 30);
  EXPECT_EQ(after.top, before.top - 20);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // The framework's own idea of the location must follow the system's move. It names the content's
  // corner, not the frame's, so it is compared with the old content origin.
  EXPECT_EQ(window_->GetLocation(), (LongPoint{origin.y - 20, origin.x - 30}));
}

TEST_F(ViewInputTest, WhileModalAClickOutsideTheActiveWindowOnlyBeeps) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  const POINT origin = ContentOrigin();
  application_.RaiseModalLevel();
  // With no active window reported, the clicked window counts as one outside the modal window.
  GetWindowServices().activeWindowObject = [] { return static_cast<TWindow*>(nullptr); };
  ViewMouseDown(window_, 40, 40, 1);
  EXPECT_TRUE(gClicks.downs.empty());
  // The active window itself takes the click through the application.
  TWindow* active = window_;
  GetWindowServices().activeWindowObject = [active] { return active; };
  // ViewMouseDown is called directly, without injected input, so the cursor is placed by hand at
  // the point the call names.
  SetCursorPos(origin.x + 40, origin.y + 40);
  ViewMouseDown(window_, 40, 40, 1);
  // Lowered before the checks, since a failed ASSERT returns at once and would leave the modal
  // level raised.
  application_.LowerModalLevel();
  ASSERT_EQ(gClicks.downs.size(), 1u);
  // 40 less the view's offsets: 30 down and 20 across.
  EXPECT_EQ(gClicks.downs[0], (LongPoint{30, 20}));
}

TEST_F(ViewInputTest, CursorOverAViewIsTheViewsCursorAndTheArrowElsewhere) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  window_->FindSubView(FourCC("tgt "))->SetCursorId(kIBeamCursorId);
  // The view's cursor counts only while its window is active, as the end of this test shows.
  HandleWindowActivation(window_, true);
  ASSERT_TRUE(window_->IsActive());
  const POINT origin = ContentOrigin();
  InjectMouseMove(origin.x + 40, origin.y + 30);
  Pump();
  EXPECT_EQ(LastCursorId(), kIBeamCursorId);
  InjectMouseMove(origin.x + 150, origin.y + 120);
  Pump();
  EXPECT_EQ(LastCursorId(), kArrowCursorId);
  // After commands ran the cursor is set again for where the mouse is.
  SetCursorPos(origin.x + 40, origin.y + 30);
  auto* command = new TCommandBase;
  // Command number 0 does no work of its own; it only gives ProcessPendingCommands something to
  // run.
  command->InitCommand(0, &application_, &application_);
  application_.PostCommand(command);
  // There is no Pump after the cursor was moved, so the I-beam below must come from the command
  // processing itself.
  EXPECT_TRUE(ProcessPendingCommands());
  EXPECT_EQ(LastCursorId(), kIBeamCursorId);
  // An inactive window leaves the choice to the arrow.
  HandleWindowActivation(window_, false);
  EXPECT_FALSE(window_->IsActive());
  UpdateCursorForMouse();
  EXPECT_EQ(LastCursorId(), kArrowCursorId);
}

TEST_F(ViewInputTest, PaintDrawsTheViewsThroughThePaintContext) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  const POINT origin = ContentOrigin();
  InvalidateRect(window_->PortWindow(), nullptr, TRUE);
  Pump();
  PaintAllWindows();
  const Bitmap& screen = VirtualScreen::Surface();
  // The middle of the 80 by 60 view.
  const uint32_t inside = screen.Pixel(origin.x + 20 + 40, origin.y + 10 + 30);
  const uint32_t outside = screen.Pixel(origin.x + 150, origin.y + 120);
  // The mask drops the top byte, which is not part of the colour.
  EXPECT_EQ(inside & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(outside & 0xFFFFFF, 0xFF0000u);
  // Nothing is left to paint, and the port holds no paint context.
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(window_->PortWindow(), &update, FALSE));
  // A device context still kept here would outlive the paint it was lent for.
  EXPECT_EQ(window_->GetDrawingPort()->pixels->dcKept, 0);
}

TEST_F(ViewInputTest, DocumentScrollBarDrivesTheScroller) {
  ASSERT_NE(MakeDocumentWindow(true), nullptr);
  auto* scroller = dynamic_cast<TScroller*>(window_->FindSubView(FourCC("scrl")));
  ASSERT_NE(scroller, nullptr);
  // The peer belongs to the frame, so it is looked up through the parent of the port window.
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(GetParent(window_->PortWindow())));
  ASSERT_NE(peer, nullptr);
  HWND bar = peer->ScrollBarWindow(1);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(IsWindowVisible(bar));
  // A click on the lower arrow scrolls by one line.
  RECT r{};
  GetWindowRect(bar, &r);
  AdvanceVirtualClock(1000);
  // Three pixels in from the bar's lower left corner falls on its lower arrow.
  InjectClick(r.left + 3, r.bottom - 3);
  Pump();
  // One line is the 16 given in the template.
  EXPECT_EQ(scroller->GetScrollOffset().v, 16);
  const HWND frame = peer->Window();
  // Sends the notification a scroll bar would send, with the code in the low word and the position
  // in the high word, and returns the new offset. Each call goes on from where the last one left
  // the scroller.
  auto notify = [&](int code, int position = 0) {
    SendMessage(frame, WM_VSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar));
    return scroller->GetScrollOffset().v;
  };
  const int32_t limit = scroller->ScrollLimit().v;
  EXPECT_EQ(notify(SB_BOTTOM), limit);
  EXPECT_EQ(notify(SB_LINEDOWN), limit);  // held at the end
  // A page is the visible height less one line, 150 - 16 = 134, so that one line stays in view.
  // From the limit of 450 this lands on 316.
  EXPECT_EQ(notify(SB_PAGEUP), limit - (150 - 16));
  EXPECT_EQ(notify(SB_TOP), 0);
  EXPECT_EQ(notify(SB_LINEUP), 0);
  EXPECT_EQ(notify(SB_THUMBPOSITION, 100), 100);
  EXPECT_EQ(notify(SB_ENDSCROLL), 100);
  // The bar's thumb must agree with the scroller, whichever of them started the change.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
}

TEST_F(ViewInputTest, ThumbPositionsOfHalvedRangesAreDoubledBack) {
  ASSERT_NE(MakeDocumentWindow(true), nullptr);
  auto* scroller = dynamic_cast<TScroller*>(window_->FindSubView(FourCC("scrl")));
  TView* content = window_->FindSubView(FourCC("tgt "));
  // Vertical first: 100150 high, less the 150 visible, leaves a limit of 100000.
  content->ResizeTo({100150, 200}, false);
  scroller->UpdateScrollBars(false);
  ASSERT_EQ(scroller->ScrollLimit().v, 100000);
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(GetParent(window_->PortWindow())));
  HWND bar = peer->ScrollBarWindow(1);
  int minimum = 0, maximum = 0;
  GetScrollRange(bar, SB_CTL, &minimum, &maximum);
  // The range is halved until it fits a signed 16-bit value: 100000, 50000, 25000. Two halvings
  // mean that a thumb position stands for four times its value.
  EXPECT_EQ(maximum, 25000);
  // 12500 doubled back twice is 50000. The position travels in the high word of wParam, which is
  // why the range has to stay small.
  SendMessage(peer->Window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 12500), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(scroller->GetScrollOffset().v, 50000);
}

TEST_F(ViewInputTest, BarOfAnotherKindOfViewIsUnimplemented) {
  // Cleared before the window is built, so the scroller gets a bar that lacks the class ID the
  // scroll code knows.
  GetScrollBarViewMaker() = {};
  ASSERT_NE(MakeDocumentWindow(true), nullptr);
  auto* scroller = dynamic_cast<TScroller*>(window_->FindSubView(FourCC("scrl")));
  HWND bar = static_cast<HWND>(scroller->ScrollBarView(0)->GetWindowHandle());
  ErrorCode error = 0;
  FailureFrame frame;
  // Try returns false when the body raised a failure. The error is read, Catch marks it handled,
  // and the frame is popped on both paths.
  if (!frame.Try([&] { ScrollBarToScroller(window_, SB_LINEDOWN, bar); })) {
    error = frame.Error();
    frame.Catch();
  }
  frame.Pop();
  EXPECT_EQ(error, kUnimplemented);
  EXPECT_EQ(scroller->GetScrollOffset().v, 0);
}

TEST_F(ViewInputTest, ActivationMovesBetweenWindowsAndTheToolTipGetsItsCalls) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  TWindow* first = window_;
  // window_ holds a single window, so the first is kept apart and freed by hand at the end.
  window_ = nullptr;
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  TWindow* second = window_;
  HandleWindowActivation(first, true);
  EXPECT_TRUE(first->IsActive());
  // Nobody deactivates the first window here; activating the second has to do it.
  HandleWindowActivation(second, true);
  EXPECT_FALSE(first->IsActive());
  EXPECT_TRUE(second->IsActive());
  EXPECT_EQ(ActiveFrameworkWindow(), second);
  EXPECT_EQ(application_.GetTarget(), second);
  // Activating a document window through the MDI client tells both windows
  // and puts its port at the head of the port list.
  SendMessage(GetMdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(first->PortWindow())), 0);
  EXPECT_TRUE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  // Checks that the port list follows the activation, which changing the active flags alone would
  // not do.
  EXPECT_EQ(FirstPortInList(), first->GetDrawingPort());
  SendMessage(GetMdiClientWindow(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(second->PortWindow())), 0);
  EXPECT_TRUE(second->IsActive());
  EXPECT_EQ(FirstPortInList(), second->GetDrawingPort());
  // The caption's tool tip of a document window gets its text and the mouse.
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(GetParent(second->PortWindow())));
  ASSERT_NE(peer->ToolTipWindow(), nullptr);
  // Switched on before the text is set and off again below, since the flag is shared by the whole
  // program.
  AppFrameState().windows95 = true;
  peer->SetToolTip("Picture");
  char text[32] = {};
  GetWindowText(peer->ToolTipWindow(), text, sizeof text);
  EXPECT_STREQ(text, "Picture");
  const POINT origin = ContentOrigin();
  InjectMouseMove(origin.x + 5, origin.y + 5);
  Pump();
  // The property on the tool tip's window shows that the mouse move over the content was passed on
  // to it.
  EXPECT_NE(GetProp(peer->ToolTipWindow(), "relayed"), nullptr);
  AppFrameState().windows95 = false;
  first->Free();
}

// A window that goes is forgotten wherever it was recorded, whether it owns
// its peer or not: the next activation never reaches it.
TEST_F(ViewInputTest, AFreedWindowIsNeitherTheActiveWindowNorItsPeersView) {
  struct Case {
    int16_t kind;
    const char* className;
    bool ownsPort;
  };
  // Runs document and floating windows, each once owning its port and once not, because freeing
  // takes a different path for each.
  for (const Case& c : {Case{1000, "TWindow", true}, Case{1000, "TWindow", false}, Case{2000, "TFloatWindow", true},
                        Case{2000, "TFloatWindow", false}}) {
    SCOPED_TRACE(std::string(c.className) + (c.ownsPort ? " owning its port" : ""));
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 120, .h = 200, .height = 120, .width = 160, .signature = FourCC("wind"),
           .className = c.className})
        .WindowFields(c.kind, c.ownsPort ? 1 << (15 - 5) : 0, kNoFourCC, "Going");
    TWindow* going = OpenTemplateWindow(t);
    window_ = nullptr;
    ASSERT_NE(going, nullptr);
    HandleWindowActivation(going, true);
    ASSERT_EQ(ActiveFrameworkWindow(), going);
    // Frame, port and peer are read now; once the window is freed it can no longer be asked for
    // them.
    HWND frame = GetParent(going->PortWindow());
    DrawingPort* port = going->GetDrawingPort();
    WindowPeerRef peer = going->Peer();
    going->Free();
    EXPECT_EQ(ActiveFrameworkWindow(), nullptr);
    if (!c.ownsPort) {
      // The peer and the port stay for their owner (here the test), and the
      // peer no longer shows the window.
      ASSERT_TRUE(IsWindow(frame));
      EXPECT_EQ(dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(frame))->View(), nullptr);
      // The frame outlives its window, so it still gets activation messages; with its view
      // cleared, this one must not reach the freed object.
      SendMessage(frame, WM_NCACTIVATE, TRUE, 0);
      // Having kept the peer and the port alive, the test now plays their owner and disposes of
      // both.
      GetWindowServices().removeDocumentPeer(peer);
      DisposePort(port);
    }
    // The next window's activation deactivates nothing that is gone.
    ASSERT_NE(MakeDocumentWindow(false), nullptr);
    // Activation first deactivates the window recorded as active, so a record of the freed one
    // would be followed here.
    HandleWindowActivation(window_, true);
    EXPECT_EQ(ActiveFrameworkWindow(), window_);
    window_->Free();
    window_ = nullptr;
  }
}

// A popup menu control with its label window.
struct TTestPopup : TView {
  // The window that shows the title and receives the mark; the popup's own window has no text in
  // this test.
  HWND label = nullptr;
  FourCharCode GetClassID() const override { return FourCC("popp"); }
  WindowHandle LabelWindow() const override { return label; }
};

TEST(DialogMnemonicTest, PopupsTakeTheFirstLetterNoOtherControlUses) {
  // Windows from earlier tests would otherwise remain, and the label windows made here belong to
  // no view; hence the reset at both ends.
  ResetWindowSystem();
  // A built-in class needs no registration, and only the window's text matters to this test.
  auto window = [](const char* text) {
    return CreateWindowEx(0, "SCROLLBAR", text, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  };
  // Buttons hold the letters already used. With &Open and &Paste the P is taken, so Print is
  // marked at its r. When P, R, I, N and T are all taken the title stays unmarked.
  struct Case {
    std::vector<const char*> buttons;
    std::vector<const char*> popups;
    std::vector<const char*> expected;
  } cases[] = {
      {{"&Open"}, {"Print"}, {"&Print"}},
      {{"&Open", "&Paste"}, {"Print"}, {"P&rint"}},
      {{"&p"}, {"Print"}, {"P&rint"}},         // either case of a used letter is taken
      {{}, {"Print", "Paint"}, {"&Print", "&Paint"}},  // popups do not mark their letters
      {{"&P", "&R", "&I", "&N", "&T"}, {"Print"}, {"Print"}},  // nothing left
      {{"No mnemonic"}, {"Size"}, {"&Size"}},
      {{"&Open"}, {"&Print"}, {"&Print"}},  // a dialog run again keeps its marks
      {{}, {"Black && White"}, {"&Black && White"}},  // "&&" is an ampersand, not a mark
  };
  for (const Case& c : cases) {
    auto* dialog = new TView;
    for (const char* text : c.buttons) {
      auto* button = new TView;
      button->SetWindowHandle(window(text));
      dialog->AddSubview(button);
    }
    std::vector<TTestPopup*> popups;
    for (const char* title : c.popups) {
      auto* popup = new TTestPopup;
      popup->SetWindowHandle(window(""));
      popup->label = window(title);
      dialog->AddSubview(popup);
      popups.push_back(popup);
    }
    // Runs once all controls are in the dialog, because the letters in use are gathered from their
    // window texts.
    AssignDialogMnemonics(dialog);
    for (size_t i = 0; i < popups.size(); ++i) {
      char text[64] = {};
      GetWindowText(popups[i]->label, text, sizeof text);
      EXPECT_STREQ(text, c.expected[i]) << c.popups[i];
    }
    dialog->Free();
  }
  ResetWindowSystem();
}

TEST(CountedStringCopyTest, CopiesAreCutToTheirRoom) {
  CountedString counted;
  CopyToCountedString(std::string(300, 'x').c_str(), counted);
  // A counted string keeps its length in one byte, so 300 characters are cut to 255.
  EXPECT_EQ(counted.Length(), 255);
  CopyToCountedString(nullptr, counted);
  EXPECT_EQ(counted.Length(), 0);
  CopyToCountedString("Layer 1", counted);
  // Room for five characters and the terminator, so "Layer 1" loses its last two.
  char out[6];
  CopyFromCountedString(counted, out, sizeof out);
  EXPECT_STREQ(out, "Layer");
}

TEST(ThumbnailTest, ZoomFactorFitsTheShorterSide) {
  // A positive factor enlarges and a negative one divides. 10 times 4 is 40 and covers 36; 100
  // halved is 50, while a quarter would be only 25; 1000 over 16 still covers 36, over 32 it would
  // not. A side of 3 stops at 16 times, though 48 falls short of 100.
  const struct {
    int side, target, factor;
  } cases[] = {{10, 36, 4}, {36, 36, -1}, {100, 36, -2}, {1000, 36, -16}, {3, 100, 16}, {35, 36, 2}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailZoomFactor(c.side, c.target), c.factor) << c.side;
}

TEST_F(ViewInputTest, MinimisedDocumentShowsAThumbnailUnlessTheImageIsTiny) {
  ASSERT_NE(MakeDocumentWindow(false), nullptr);
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(GetParent(window_->PortWindow())));
  ThumbnailServices& services = GetThumbnailServices();
  // A full copy, put back at the end, because the callbacks below refer to locals of this test.
  const ThumbnailServices saved = services;
  int imageHeight = 200;
  std::vector<int> zooms;
  // Reads imageHeight at the time of the call, so changing the variable later changes the image
  // for the next minimise.
  services.imageSize = [&](TWindow*, int& width, int& height) {
    width = 400;
    height = imageHeight;
    return true;
  };
  services.drawImage = [&](TWindow*, int width, int height, int zoom) {
    zooms.push_back(zoom);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return bitmap;
  };
  const int size = GetSystemMetrics(SM_CXICON) + 4;
  ShowWindow(peer->Window(), SW_MINIMIZE);
  ASSERT_NE(peer->Thumbnail(), nullptr);
  // The image is 400 by 200 and the factor comes from the shorter side. A single entry means it
  // was drawn just once.
  EXPECT_EQ(zooms, std::vector<int>{ThumbnailZoomFactor(200, size)});
  PaintAllWindows();  // the minimised window paints its thumbnail
  // The window must be restored first, or the second minimise would change nothing.
  ShowWindow(peer->Window(), SW_RESTORE);
  imageHeight = 2;
  ShowWindow(peer->Window(), SW_MINIMIZE);
  EXPECT_EQ(peer->Thumbnail(), nullptr);
  // The tiny image is turned down by its size alone, without asking for a drawing.
  EXPECT_EQ(zooms.size(), 1u);
  ShowWindow(peer->Window(), SW_RESTORE);
  services = saved;
}

}  // namespace
