// A press in the image view starts the tool's tracker, and the tracking loop
// drives it from the press to the release: nothing moves until the pointer
// has gone 4 pixels, feedback begins once, and the loop always gives back
// the capture and the double-click time, also when the tracker fails.
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "platform/user/Input.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/Failure.h"
#include "editing/MouseTracker.h"
#include "editing/Tool.h"

namespace {

using namespace program_script;

using Log = std::vector<std::string>;

// Notes every operation the loop calls; optionally fails in TrackMove.
struct TRecordingTracker : TMouseTracker {
  TRecordingTracker(Log& log, bool failInMove) : log(log), failInMove(failInMove) {}
  // Each tracking override writes its log entry and then returns what the base class returns, so
  // the log shows the loop's calls without changing which tracker carries on.
  TMouseTracker* TrackBegin(MouseSample& s) override {
    log.push_back("begin");
    return TMouseTracker::TrackBegin(s);
  }
  TMouseTracker* HysteresisPassed(MouseSample& first, MouseSample& s) override {
    log.push_back("hysteresis at " + std::to_string(s.screenPoint.h - first.screenPoint.h));
    return TMouseTracker::HysteresisPassed(first, s);
  }
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override {
    // Fails before the entry is written, so a failing move leaves no "move to" in the log and does
    // not set doubleClickTime.
    if (failInMove) RaiseFailure(0, 0);
    // The offset is taken from the press, not from the previous sample: moves of 4 and then 10 are
    // noted as 4 and 10, not 4 and 6.
    log.push_back("move to " + std::to_string(s.screenPoint.h - a.screenPoint.h));
    doubleClickTime = GetDoubleClickTime();
    return TMouseTracker::TrackMove(a, p, s, moved);
  }
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override {
    log.push_back("release");
    return TMouseTracker::TrackRelease(a, p);
  }
  // The feedback methods only take notes and do not call the base class.
  void BeginFeedback(MouseSample&) override { log.push_back("begin feedback"); }
  void ShowFeedback(MouseSample&, MouseSample&) override { log.push_back("show"); }
  void UpdateFeedback(MouseSample&, MouseSample&, MouseSample&) override { log.push_back("update"); }
  void Done() override {
    log.push_back("done");
    TMouseTracker::Done();
  }
  // Refers to the log of the DragScript, which must outlive the tracker; the entries can still be
  // read once the drag is over.
  Log& log;
  bool failInMove;
  // Static because the tests hold no pointer to the tracker. It keeps the value of the last
  // successful move and is not reset between runs.
  static inline UINT doubleClickTime = 0;
};

// Makes a new recording tracker for every press, starts it in the view and posts it to the
// application as a command, keeping no pointer to it.
struct TTrackingTool : TTool {
  TTrackingTool(Log& log, bool failInMove) : TTool(ToolDescription{}), log(log), failInMove(failInMove) {}
  void MouseDown(TRasterView* view, const EventRecord* event, void*) override {
    auto* tracker = new TRecordingTracker(log, failInMove);
    tracker->StartInView(view, *event, 0);
    gApplication->PostCommand(tracker);
  }
  Log& log;
  bool failInMove;
};

// Presses at (40, 30) of the view, then feeds one input a pass of the loop.
struct DragScript {
  std::vector<int> moves;  // horizontal offsets from the press; the release follows
  bool failInMove = false;
  Log log;
  // This and the next field start with values that the tests reject, so a script that stops early
  // cannot pass by default.
  bool capturedAfter = true;
  UINT doubleClickTimeAfter = 0;

  void Run() {
    AnswerNewImage(200, 300);
    // The tool lives on the stack, so the script has to deselect it before Run returns.
    TTrackingTool tool(log, failInMove);
    EXPECT_EQ(RunScript("tracking-loop", {NewDocument(),
                                          [&] {
                                            DrawAtIdle();
                                            TRasterView* view = FirstView();
                                            ASSERT_NE(view, nullptr);
                                            SelectTool(&tool);
                                            const POINT at = ViewOnScreen(view);
                                            const int x = at.x + 40, y = at.y + 30;
                                            InjectMouseMove(x, y);
                                            PumpMessages();
                                            size_t next = 0;
                                            // Each call feeds one input. With moves {3, 4, 10},
                                            // calls one to three move the pointer, the fourth
                                            // releases the button and later calls do nothing.
                                            SetTrackingLoopStep([&] {
                                              if (next < moves.size())
                                                InjectMouseMove(x + moves[next], y);
                                              else if (next == moves.size())
                                                InjectMouseButton(VK_LBUTTON, false);
                                              ++next;
                                            });
                                            InjectMouseButton(VK_LBUTTON, true);
                                            // The whole drag has to run inside this call, because
                                            // the step is removed right after it; the step refers
                                            // to locals of this lambda.
                                            PumpMessages();
                                            SetTrackingLoopStep(nullptr);
                                            // A tracker that fails ends the loop before the step
                                            // has fed the release. The button would then stay down
                                            // for whatever runs next, so it is let go here.
                                            if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
                                              InjectMouseButton(VK_LBUTTON, false);
                                              PumpMessages();
                                            }
                                            capturedAfter = GetCapture() != nullptr;
                                            doubleClickTimeAfter = GetDoubleClickTime();
                                            SelectTool(nullptr);
                                            ResetCurrentTools();
                                          }}),
              0);
  }
};

// The move to 3 leaves no entry because it is below the threshold. The first move past it brings
// "show", the next one "update".
TEST(TrackingLoopTest, ADragPassesTheHysteresisAtFourPixelsAndEndsAtTheRelease) {
  DragScript drag;
  drag.moves = {3, 4, 10};
  drag.Run();
  // The release's own sample ends the moves; it is where the last one was.
  EXPECT_EQ(drag.log, (Log{"begin", "begin feedback", "hysteresis at 4", "move to 4", "show", "move to 10", "update",
                           "move to 10", "release", "done"}));
  EXPECT_EQ(TRecordingTracker::doubleClickTime, 1u);  // no double clicks during the drag
  EXPECT_EQ(drag.doubleClickTimeAfter, 500u);
  EXPECT_FALSE(drag.capturedAfter);
}

// Offsets 1, -3 and 0 stay under 4 pixels on both sides of the press, so even the release brings
// no "move to" entry.
TEST(TrackingLoopTest, AClickWithoutMovementNeverMoves) {
  DragScript click;
  click.moves = {1, -3, 0};
  click.Run();
  EXPECT_EQ(click.log, (Log{"begin", "begin feedback", "release", "done"}));
}

// A single jump of 8 passes the hysteresis and the move that follows fails: "release" is missing
// from the log, but "done" is still there.
TEST(TrackingLoopTest, AFailingTrackerIsDoneAndTheLoopGivesEverythingBack) {
  DragScript drag;
  drag.moves = {8};
  drag.failInMove = true;
  drag.Run();
  EXPECT_EQ(drag.log, (Log{"begin", "begin feedback", "hysteresis at 8", "done"}));
  EXPECT_EQ(drag.doubleClickTimeAfter, 500u);
  EXPECT_FALSE(drag.capturedAfter);
}

}  // namespace
