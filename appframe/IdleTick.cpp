#include "appframe/IdleTick.h"

#include "framework/application/Application.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/EditorApplication.h"
#include "appframe/EventFailures.h"
#include "appframe/MessageLoop.h"
#include "appframe/StatusText.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

bool gInsideIdle = false;
bool gErrorAlertPending = false;
bool gSystemDialogUp = false;

bool TickHeldOff() {
  auto& services = GetIdleTickServices();
  return gErrorAlertPending || gSystemDialogUp || MouseButtonIsDown() || GetAsyncKeyState(VK_LBUTTON) < 0 ||
         GetCapture() != nullptr || gInsideIdle || (services.printJobOpen && services.printJobOpen());
}

}  // namespace

IdleTickServices& GetIdleTickServices() {
  static IdleTickServices services;
  return services;
}

void SetErrorAlertPending(bool on) { gErrorAlertPending = on; }
bool ErrorAlertPending() { return gErrorAlertPending; }
void SetSystemDialogUp(bool on) { gSystemDialogUp = on; }
bool SystemDialogUp() { return gSystemDialogUp; }
bool InsideIdleTick() { return gInsideIdle; }

bool FirstDrawingWaits() {
  const EditorViewHooks& hooks = GetEditorViewHooks();
  return hooks.firstDrawingPending && hooks.firstDrawingPending();
}

NestedIdleTicks::NestedIdleTicks() : saved_(gInsideIdle) { gInsideIdle = false; }
NestedIdleTicks::~NestedIdleTicks() { gInsideIdle = saved_; }

bool IdleTick() {
  if (TickHeldOff()) {
    // An alert up on its own holds off the idle pass, not the drawing of
    // the windows behind it: a photo uncovered or drawn anew meanwhile
    // (the frame restored by a later start's hand-over) shows its pixels,
    // as behind any other dialog. A failure of that drawing shows nothing
    // over the alert: the idle pass after it draws again and reports.
    if (gErrorAlertPending && AlertIsUp() && !gInsideIdle && !gSystemDialogUp && !MouseButtonIsDown() &&
        GetCapture() == nullptr) {
      gInsideIdle = true;
      struct Clear {
        ~Clear() { gInsideIdle = false; }
      } clear;
      const EditorViewHooks& hooks = GetEditorViewHooks();
      if (hooks.incrementalRedraw) {
        FailureFrame frame;
        if (!frame.Try([&] { hooks.incrementalRedraw(); })) frame.Catch();
        frame.Pop();
      }
    }
    return false;
  }
  gInsideIdle = true;
  struct Clear {
    ~Clear() { gInsideIdle = false; }
  } clear;
  const TProgressSuspension suspension;
  // A failure of the tick is shown once and ends the tick; the next one runs.
  RunReportingFailures([&] {
    ProcessPendingCommands();
    EndLongOperation();
    if (gApplication != nullptr) {
      // A window's first whole drawing goes before the idle pass's
      // background work (thumbnails, page write-back, panel refreshes).
      const EditorViewHooks& hooks = GetEditorViewHooks();
      if (FirstDrawingWaits() && hooks.incrementalRedraw) {
        hooks.incrementalRedraw();
      } else {
        gApplication->RunIdlePass(gApplication->IdlePhase());
        gApplication->SetIdlePhase(1);
      }
    }
    StatusSources& status = GetStatusSources();
    UpdateStatusBarInfo(status.currentImageWindow ? status.currentImageWindow() : nullptr);
  });
  return true;
}
