#pragma once
// Extension modules (kind "8BXM", files ".8BX"): started once when the
// program starts and stopped when it ends. At start a module gets the
// addresses of five suites of the engine's routine table, so that it can
// call or replace the engine's low-level routines; afterwards the host asks
// the property query for the memory alignment the modules need.
//
// Suites record (offsets on the 32-bit system; 88 bytes here): 0 zero,
// 4 number of suites (5), then per suite: identifier, 16-bit version,
// 16-bit number of cells, address of the suite's first cell. The suites, in
// order: "core" (14 cells), "prss" (5), "vide" (16), "memo" (46),
// "disp" (44), version 1 each.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "plugins/host/RecordLayout.h"
#include "plugins/modules/PlugInModule.h"

class PlugInList;

constexpr int kExtensionSuites = 5;

inline constexpr RecordField kExtensionSuitesFields[] = {
    {"zero", FieldKind::kLong, 0},
    {"count", FieldKind::kLong, 4},
    {"identifier 1", FieldKind::kLong, 8}, {"version 1", FieldKind::kShort, 12},
    {"cells 1", FieldKind::kShort, 14},     {"first cell 1", FieldKind::kPointer, 16},
    {"identifier 2", FieldKind::kLong, 20}, {"version 2", FieldKind::kShort, 24},
    {"cells 2", FieldKind::kShort, 26},     {"first cell 2", FieldKind::kPointer, 28},
    {"identifier 3", FieldKind::kLong, 32}, {"version 3", FieldKind::kShort, 36},
    {"cells 3", FieldKind::kShort, 38},     {"first cell 3", FieldKind::kPointer, 40},
    {"identifier 4", FieldKind::kLong, 44}, {"version 4", FieldKind::kShort, 48},
    {"cells 4", FieldKind::kShort, 50},     {"first cell 4", FieldKind::kPointer, 52},
    {"identifier 5", FieldKind::kLong, 56}, {"version 5", FieldKind::kShort, 60},
    {"cells 5", FieldKind::kShort, 62},     {"first cell 5", FieldKind::kPointer, 64},
};
inline constexpr auto kExtensionSuitesLayout = MakeRecordLayout(kExtensionSuitesFields);

// Start-up status item shown with each extension's name, and the texts of
// what could not be done (list 1001).
constexpr int16_t kStartingExtensionStatus = 54;
constexpr uint16_t kWhatFailedList = 1001;
constexpr uint16_t kStartExtensionItem = 5;
constexpr uint16_t kStopExtensionItem = 6;

// Fills a record of kExtensionSuitesLayout.size bytes.
void WriteExtensionSuitesRecord(void* record);

class ExtensionModule final : public PlugInModule {
 public:
  // Loads the module and calls it with selector 1 and the suites record; a
  // module that starts stays loaded and joins the started ones. A failure
  // unloads it again and shows an alert when its code is negative.
  void Start();
  // Calls a loaded module with selector 2 (an alert for any non-zero code)
  // and unloads it.
  void Stop();

  ExtensionModule* NextStarted() const { return next_; }

 private:
  friend void StopAllExtensions();
  ExtensionModule* next_ = nullptr;
};

// Every extension of the plug-in list in the list's order; then the
// engine's noise table, and the memory alignment raised to what the
// property query answers for ("8RUZ", "mema") (a power of two, at most
// 256).
void StartAllExtensions(const PlugInList& list);
// The started ones, the last started first.
void StopAllExtensions();
// The head of the chain of started extensions.
ExtensionModule* FirstStartedExtension();

// The unit (blank key, written version 1) whose Init starts the extensions
// and whose Terminate stops them.
class ExtensionsUnit final : public TInitTermPrefsUnit {
 public:
  ExtensionsUnit();
  void Init() override;
  void Terminate() override;
};
ExtensionsUnit& TheExtensionsUnit();

// The kind table's factory for "8BXM".
void InstallExtensionKind();
