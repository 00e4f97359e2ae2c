/*
 * Starts the extension modules when the application comes up and stops them when it ends. Starting
 * loads a module, passes it a record of suite addresses and, if it accepts, puts it at the front
 * of a linked list. Stopping walks that list, so modules stop in the reverse of their starting
 * order. The noise table and the memory alignment are set up after the starts, when modules have
 * had their chance to replace suite routines.
 */
#include "plugins/extensions/ExtensionModule.h"

#include <algorithm>
#include <array>

#include "framework/application/Application.h"
#include "imagedata/MemoryAlignment.h"
#include "pixels/CoreSuite.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/RoutineTable.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/modules/PlugInKinds.h"
#include "appframe/AboutWindow.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kStartSelector = 1;
constexpr int16_t kStopSelector = 2;
// This order is also the order of the suites in the record that modules receive.
constexpr Suite kExtensionSuiteList[kExtensionSuites] = {Suite::kCore, Suite::kPressure, Suite::kVideo,
                                                         Suite::kMemory, Suite::kDisplay};

ExtensionModule* gFirstStarted = nullptr;

CountedString NameOf(const PlugInModule& module) {
  CountedString name;
  module.GetName(name);
  return name;
}

// The application's alert for a failure of the module; without a message
// of its own, the item of list 1001 with the module's name.
void ShowExtensionFailure(const PlugInModule& module, ErrorCode error, MessageNumber message, uint16_t item) {
  if (message == 0) {
    message = MakeMessage(kWhatFailedList, item);
    SetFailureContextText(NameOf(module).ToString());
  }
  if (gApplication != nullptr)
    gApplication->ShowError(error, message);
  else
    ShowFailureAlert(error, message);
}

}  // namespace

// Two leading fields, then four for each suite: code, version, slot count and table address. The
// third suite (i = 2) takes fields 10 to 13.
void WriteExtensionSuitesRecord(void* record) {
  RecordView r(kExtensionSuitesLayout, record);
  r.Set(0, 0);
  r.Set(1, kExtensionSuites);
  for (size_t i = 0; i < kExtensionSuites; ++i) {
    const SuiteInfo& info = InfoOf(kExtensionSuiteList[i]);
    r.Set(2 + 4 * i, int64_t(info.code));
    r.Set(3 + 4 * i, info.version);
    r.Set(4 + 4 * i, info.slotCount);
    // The address of the table's first cell, not a copy, so a module that writes to a slot changes
    // the table itself.
    r.Set(5 + 4 * i, int64_t(reinterpret_cast<uintptr_t>(&CellAt(kExtensionSuiteList[i], 0))));
  }
}

void ExtensionModule::Start() {
  ShowStartupStatusFromList(kStartingExtensionStatus, NameOf(*this).ToString());
  // One record for every module: a module may keep its address.
  static std::array<uint8_t, kExtensionSuitesLayout.size> record{};
  // Tells a failed load from a failed start call: only in the second case is there something to
  // unload.
  bool loaded = false;
  FailureFrame frame;
  if (!frame.Try([&] {
        Load();
        loaded = true;
        WriteExtensionSuitesRecord(record.data());
        PlugInCallContext context(*this);
        CallEntry(kStartSelector, record.data(), true);
        // Linked in after the start call has succeeded, so a module that refused to start is not
        // in the list to be stopped.
        next_ = gFirstStarted;
        gFirstStarted = this;
      })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (loaded) Unload();
    // A positive result unloads the module without an alert. Stop differs: there any nonzero code
    // is shown.
    if (error < 0) ShowExtensionFailure(*this, error, message, kStartExtensionItem);
  }
  frame.Pop();
}

void ExtensionModule::Stop() {
  if (!IsLoaded()) return;
  FailureFrame frame;
  if (!frame.Try([&] { CallEntry(kStopSelector, nullptr, true); })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (error != 0) ShowExtensionFailure(*this, error, message, kStopExtensionItem);
  }
  frame.Pop();
  // Reached after a failed stop call as well, so the module is unloaded either way.
  Unload();
}

void StartAllExtensions(const PlugInList& list) {
  PlugInIterator modules(kExtensionKind, list);
  while (PlugInModule* module = modules.Next())
    if (auto* extension = dynamic_cast<ExtensionModule*>(module)) extension->Start();
  // The noise table, through 'core' slot 3 (which a module may have
  // replaced).
  InstallNoiseBuffer();
  PropertyValue alignment = 0;
  // A failed query or a value of 0 or less leaves the alignment alone. Larger values are capped
  // before the cast to 32 bits.
  if (core::QueryEngineProperty::Call(FourCC("8RUZ"), FourCC("mema"), &alignment) && alignment > 0)
    RaiseMemoryAlignment(int32_t(std::min<PropertyValue>(alignment, 0x7FFFFFFF)));
}

void StopAllExtensions() {
  ExtensionModule* extension = gFirstStarted;
  // The head is cleared first, so a second call finds nothing to stop. Each link is saved and cut
  // before Stop runs.
  gFirstStarted = nullptr;
  while (extension != nullptr) {
    ExtensionModule* next = extension->next_;
    extension->next_ = nullptr;
    extension->Stop();
    extension = next;
  }
}

ExtensionModule* FirstStartedExtension() { return gFirstStarted; }

ExtensionsUnit::ExtensionsUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "plugin-extensions") {}

void ExtensionsUnit::Init() {
  TInitTermPrefsUnit::Init();
  StartAllExtensions(ThePlugInList());
}

// The reverse of Init: modules stop before the base unit terminates.
void ExtensionsUnit::Terminate() {
  StopAllExtensions();
  TInitTermPrefsUnit::Terminate();
}

ExtensionsUnit& TheExtensionsUnit() {
  static ExtensionsUnit unit;
  return unit;
}

void InstallExtensionKind() {
  SetPlugInModuleFactory(FourCC("8BXM"), [] { return std::unique_ptr<PlugInModule>(new ExtensionModule); });
}
