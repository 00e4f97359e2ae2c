/*
 * Holds the procedures a running module calls back for events, cancelling, progress and the next
 * piece of data. Their work runs inside RunGuarded, which turns a failure into an error code
 * instead of letting it unwind through the module. Only ModuleAdvanceState hands that code on; the
 * others have no error result and drop it. FillRunCallbacks publishes the addresses.
 */
#include "plugins/host/RunCallbacks.h"

#include "framework/application/Application.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/host/HostRecord.h"
#include "toolbox/FloatingPoint.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// These index the layout's fields, so their order must stay that of kEventRecordFields.
enum EventField : uint8_t { kKind, kWindow, kMessage, kFirstParameter, kSecondParameter };

// One more modal level of the application for its scope.
class TModalLevel : public TStackObject {
 public:
  TModalLevel() {
    if (gApplication != nullptr) gApplication->RaiseModalLevel();
  }
  ~TModalLevel() override {
    if (gApplication != nullptr) gApplication->LowerModalLevel();
  }
};

void HandleEvent(void* event) {
  RecordView r(kEventRecordLayout, event);
  const auto kind = int16_t(r.Get(kKind));
  // Handled before the window is read, since a null event needs none.
  if (kind == kNullEvent) {
    if (gApplication != nullptr) gApplication->RunIdlePass(gApplication->IdlePhase());
    return;
  }
  if (kind != kUpdateEvent && kind != kActivateEvent && kind != kSystemEvent) return;
  HWND window = r.Pointer<HWND__>(kWindow);
  if (window == nullptr || !IsWindow(window)) return;
  // Both parameters are pointer fields, so they keep their full 8 bytes; the message number is a
  // 4-byte field.
  const auto first = WPARAM(r.Address(kFirstParameter));
  const auto second = LPARAM(r.Address(kSecondParameter));
  switch (kind) {
    case kUpdateEvent:
      UpdateWindow(window);
      break;
    case kActivateEvent:
      SendMessage(window, WM_ACTIVATE, first, second);
      break;
    // Only kSystemEvent gets here, as other kinds returned above. The message goes straight to the
    // window's procedure without passing through the queue, and its time and point stay zero.
    default: {
      MSG message{};
      message.hwnd = window;
      message.message = UINT(r.Get(kMessage));
      message.wParam = first;
      message.lParam = second;
      DispatchMessage(&message);
      break;
    }
  }
}

}  // namespace

void ProcessModuleEvent(void* event) {
  PlugInCallbackGuard guard;
  if (event == nullptr) return;
  // Both objects stand outside the guarded call, so they are undone on return even when handling
  // the event fails.
  TCancelBlocker noCancel;
  TModalLevel modal;
  RunGuarded([&] { HandleEvent(event); });
}

uint8_t ModuleAbort() {
  PlugInCallbackGuard guard;
  // Stays false when polling fails, so a failure reads as "not cancelled".
  bool cancelled = false;
  RunGuarded([&] { cancelled = PollAndReportCancel(); });
  return cancelled ? 1 : 0;
}

void ModuleProgress(int32_t done, int32_t total) {
  HostCodeScope hostCode;
  PortSaver port;
  // Restored on entry, so the host does not run with the state the module left, and once more
  // before going back, even after a failed update.
  RestoreFloatingPointState();
  RunGuarded([&] { UpdateProgress(done, total); });
  RestoreFloatingPointState();
}

int16_t ModuleAdvanceState() {
  PlugInCallbackGuard guard;
  int16_t result = 0;
  const int16_t error = RunGuarded([&] { result = CallAdvanceState(HostErrorCode(), CurrentAdvanceStateRecord()); });
  // A failure in the call itself wins over the step's own result.
  return error != 0 ? error : result;
}

void FillRunCallbacks() {
  HostServiceAddresses& services = HostServices();
  services.words[kProcessEventWord] = AddressOf(&ProcessModuleEvent);
  services.words[kAdvanceStateWord] = AddressOf(&ModuleAdvanceState);
  services.abortProcedure = AddressOf(&ModuleAbort);
  services.progressProcedure = AddressOf(&ModuleProgress);
}
