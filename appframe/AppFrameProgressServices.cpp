/*
 * Fills the hook tables through which the progress, preferences, dialog, alert and engine code
 * call the application. InstallProgressServices assigns the hooks, short ones as lambdas and
 * longer ones as the routines of the unnamed namespace. The application, the busy-cursor source
 * and the focus view are looked up when a hook runs, not when it is installed. Loading or saving
 * the preferences is bracketed by BeginUncancellable and EndUncancellable, which have to be called
 * in pairs.
 */
#include "appframe/AppFrameProgressServices.h"

#include "framework/application/Application.h"
#include "framework/application/BusyCursorSource.h"
#include "framework/objects/RowBuffer.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/View.h"
#include "appframe/Alerts.h"
#include "appframe/EditorApplication.h"
#include "appframe/EventRecords.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StatusBar.h"
#include "appframe/StatusText.h"
#include "appframe/UserAbortKey.h"
#include "toolbox/CursorState.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

constexpr int32_t kBackgroundIdleEvent = 30000;

// The progress module's preference unit: no block of its own; its start-up
// readies the service.
class TProgressPrefsUnit : public TInitTermPrefsUnit {
 public:
  TProgressPrefsUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "progress") {}
  void Init() override { InitProgressService(); }
};

// File-wide, so that BeginUncancellable can ask whether its start-up has run.
TProgressPrefsUnit gProgressUnit;

// Loading and saving the preferences cannot be cancelled: progress is
// suspended and cancel counted off twice for the whole of it.
void BeginUncancellable() {
  // The preferences may be loaded before this unit has had its start-up. InitProgressService must
  // run before the service is suspended, so the unit is started here when needed.
  if (!gProgressUnit.IsInitialised()) InitPrefsUnit(&gProgressUnit);
  SuspendProgress();
  BlockCancel();
  BlockCancel();
}

void EndUncancellable() {
  // Undoes BeginUncancellable in reverse order. The number of UnblockCancel calls must match the
  // BlockCancel calls there, or cancel stays counted off.
  UnblockCancel();
  UnblockCancel();
  ResumeProgress();
}

// Lets only mouse presses through and drops other events. The press is copied into the record that
// MouseEventRecord answers, so what stood there before is overwritten, and clicks is 1 whatever
// the event was.
void DispatchToApplication(const InputEvent& event) {
  if (gApplication == nullptr || event.kind != kMouseDownEvent) return;
  EventRecord& record = MouseEventRecord();
  record.kind = kMouseDownEvent;
  record.keyData = 0;
  record.where = POINT{event.where.h, event.where.v};
  record.ticks = event.time;
  record.modifiers = uint8_t(event.modifiers);
  record.clicks = 1;
  gApplication->HandleMouseDown(record.where, &record);
}

void RunBackgroundIdle() {
  if (gApplication == nullptr) return;
  if (THandlerNode* target = gApplication->GetTarget()) target->HandleEvent(kBackgroundIdleEvent, nullptr, nullptr);
  const EditorViewHooks& hooks = GetEditorViewHooks();
  // The outlines are moved on here only while the application's idle frequency is kNeverIdle and
  // the hook has been set.
  if (gApplication->IdleFrequency() == kNeverIdle && hooks.advanceSelectionOutlines) hooks.advanceSelectionOutlines();
}

}  // namespace

void InstallProgressServices() {
  ProgressServices& progress = GetProgressServices();
  progress.applicationActive = [] { return ApplicationIsActiveFlag(); };
  progress.inModalState = [] { return IsExternalCallRunning(); };
  progress.checkUserAbortKey = [] { return CheckUserAbortKey(); };
  progress.dispatchEvent = DispatchToApplication;
  progress.makeBusyCursorRing = [] {
    if (TBusyCursorSource* source = GetBusyCursorSource()) source->MakeCursorRing();
  };
  progress.showBusyCursor = [] {
    if (TBusyCursorSource* source = GetBusyCursorSource()) source->ShowCurrentCursor();
  };
  progress.advanceBusyCursor = [] {
    TBusyCursorSource* source = GetBusyCursorSource();
    // Without a source, or when the ring answers no next slot, the cursor stays as it is.
    if (source == nullptr || RingBufferNextSlot(source->Ring()) == nullptr) return;
    source->ShowCurrentCursor();
  };
  progress.showStatusTitle = [](const CountedString* title) { SetStatusTextNow(title); };
  progress.setStatusProgress = [](int16_t percent) { SetStatusProgress(percent); };
  progress.refreshStatusProgress = [](int16_t percent) { StatusTextAgeOrRefresh(percent); };
  progress.resetStatusProgress = [] { SetStatusProgress(0); };
  progress.commandText = [](int32_t command) {
    // GetCommandText fills a local counted string; the std::string made from it outlives this
    // call.
    CountedString text;
    GetCommandText(command, text);
    return text.ToString();
  };
  progress.backgroundIdleBlocked = [] { return IsRowBufferBusy(); };
  progress.runBackgroundIdle = RunBackgroundIdle;
  progress.saveDrawingFocus = [] { return static_cast<void*>(CurrentFocusView()); };
  // Gets back the pointer that saveDrawingFocus answered, so the view must still exist by then.
  // Null means that no view had the focus, and nothing is restored.
  progress.restoreDrawingFocus = [](void* view) {
    if (view != nullptr) static_cast<TView*>(view)->FocusDrawing();
  };

  PreferencesServices& preferences = GetPreferencesServices();
  preferences.pollProgress = [] { PollEventsAndCheckCancel(true); };
  preferences.beginUncancellable = BeginUncancellable;
  preferences.endUncancellable = EndUncancellable;
  GetModalDialogServices().endLongOperation = [] { EndLongOperation(); };
  GetAlertServices().endBusyPeriod = [] {
    // Outside a busy period the alert must leave the cursor alone, so the arrow is set only after
    // one has really been ended.
    if (!IsBusyPeriodOpen()) return;
    EndLongOperation();
    SetCursorFromRecord(kArrowCursorRecord);
  };
  EngineServiceHooks& engine = GetEngineServiceHooks();
  engine.endBusyPeriod = [] { StopBusyTimer(); };
  engine.resumeLongOperationPolling = [] {
    if (IsBusyPeriodOpen()) PollEventsAndCheckCancel(false);
  };
}
