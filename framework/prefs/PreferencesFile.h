#pragma once
// The preferences file: a header ("winL", version 24, a byte-order flag), an
// index of 14-byte entries and the units' blocks, each on a 4-byte boundary.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/prefs/PrefsUnit.h"
#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kDamagedSettingsError = ErrorCode(uint16_t(40486));
constexpr ErrorCode kPreferencesDeletedError = ErrorCode(uint16_t(40206));
constexpr int16_t kPreferencesFormatVersion = 24;
constexpr FourCharCode kPreferencesFileType = FourCC("8BPF");
constexpr FourCharCode kPreferencesFileCreator = FourCC("VXUT");

// The steps of loading and saving that belong to other layers; each fills its
// own in at start-up, and each does nothing until then.
struct PreferencesServices {
  std::function<void()> openStartupStatus;
  std::function<void(int16_t status)> showStartupStatus;  // item of string list 1002
  std::function<void()> pollProgress;
  std::function<void()> beginUncancellable;  // progress guards and one more cancel suppression
  std::function<void()> endUncancellable;
  std::function<void()> initGuidedUnits;
  std::function<void()> initSharedBufferPool;
  std::function<void()> disposeSharedBufferPool;
  std::function<void(int flag)> resetPaletteLocations;
  std::function<void()> fillScratchPlanes;
  std::function<void()> releaseScratchPlanes;
  std::function<void()> cleanUpVirtualMemory;
  std::function<bool()> mainWindowVisible;
  std::function<void()> restoreResourceModule;
};
PreferencesServices& GetPreferencesServices();

// The order in which the init/terminate units start, by order name (a unit's
// key text, or its owner's name when it has no key). Units whose name is not
// listed start after these, newest first.
const char* const* PrefsUnitInitOrder(int* count);

// Where the file lives: item 1 of string list 1005 in the preferences folder,
// unless a path was set (tests, or a settings folder given at start).
std::string PreferencesFilePath();
void SetPreferencesFilePath(const std::string& path);

// Gives every unit its block or its defaults and starts the init/terminate
// units. A damaged block gives its unit the defaults, deletes the file and
// answers 40206 (the caller shows the alert); other failures pass on.
ErrorCode LoadPreferences();
bool PreferencesLoaded();
// Writes every unit's block to a new file that replaces the old one only when
// it is complete. Never reports a failure.
void SavePreferencesFile();
void TerminateAllPrefsUnits();
bool PrefsUnitsTerminating();

// Used by the per-unit steps.
void ReadPrefsBlock(TPrefsUnit* unit, TStreamReader& fileReader);
void WritePrefsBlock(TPrefsUnit* unit, TStreamWriter& writer, uint32_t& offset, uint32_t& length);
void RestoreApplicationResourceModule();
// Reads the header and the index into the units; a wrong signature or version
// raises the silent failure.
void ReadPrefsIndex(TStreamReader& reader);
void WritePrefsFile(TStreamWriter& writer);
