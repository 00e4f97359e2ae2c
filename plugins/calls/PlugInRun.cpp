/*
 * Builds the progress title of a module run, keeps track of the current advance-state record and
 * repaints stale windows when a run ends. A record publishes itself through a file-wide pointer
 * when constructed and withdraws when destroyed. The title function reaches the progress layer as
 * a callback, so it has to be installed before that layer can show such titles.
 */
#include "plugins/calls/PlugInRun.h"

#include "framework/views/Window.h"
#include "framework/views/WindowIterator.h"
#include "platform/user/WindowPaint.h"
#include "plugins/host/HostRecord.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/ProgressServices.h"
#include "toolbox/StringList.h"

namespace {

const AdvanceStateRecord* gCurrentRecord = nullptr;

// The first of the two items that frame the name; 0 for the name alone.
uint16_t TitleItemOf(int32_t kindIndex) {
  switch (kindIndex) {
    case kAcquireKind:
    case kSecondScannerKind:
    case kThirdScannerKind:
      return 1;
    case kExportKind:
      return 3;
    case kFilterKind:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

CountedString ReportPlugInActivity(const PlugInModule& module) {
  CountedString name;
  module.GetName(name);
  StripKnownSuffix(name);
  const uint16_t item = TitleItemOf(module.KindIndex());
  if (item == 0) return name;
  // An export module gets item 3 before its name and item 4 after it, so the two texts of a kind
  // must stay adjacent in the list.
  CountedString title(IndexedString(kPlugInRunTitleList, item));
  title.Append(name);
  title.Append(IndexedString(kPlugInRunTitleList, uint16_t(item + 1)));
  return title;
}

AdvanceStateRecord::AdvanceStateRecord(AdvanceStateProcedure procedure, void* userData)
    : procedure_(procedure), userData_(userData) {
  gCurrentRecord = this;
}

AdvanceStateRecord::~AdvanceStateRecord() {
  // A record that a later one has displaced leaves the later one's pointer alone.
  if (gCurrentRecord == this) gCurrentRecord = nullptr;
}

const AdvanceStateRecord* CurrentAdvanceStateRecord() { return gCurrentRecord; }

int16_t CallAdvanceState(int16_t defaultResult, const AdvanceStateRecord* record) {
  if (record == nullptr) return defaultResult;
  if (record->Procedure() == nullptr) return HostErrorCode();
  return record->Procedure()(record->UserData());
}

PlugInRefreshGuard::~PlugInRefreshGuard() {
  for (TWindowIterator windows; windows.More(); windows.Advance()) {
    TWindow* window = windows.Current();
    if (window == nullptr || !window->IsShown()) continue;
    HWND handle = window->PortWindow();
    // GetUpdateRect with FALSE only asks whether something is stale; UpdateWindow then paints at
    // once instead of waiting for the message loop.
    if (handle != nullptr && GetUpdateRect(handle, nullptr, FALSE)) UpdateWindow(handle);
  }
}

void InstallPlugInRunTitles() {
  GetProgressServices().plugInActivityTitle = [](const void* module) {
    // The cast back from void is unchecked, so the pointer handed in must have been a PlugInModule
    // pointer.
    return module != nullptr ? ReportPlugInActivity(*static_cast<const PlugInModule*>(module)) : CountedString();
  };
}
