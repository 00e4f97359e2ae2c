#pragma once
// The host's registry of plug-in modules: every module it can offer, found
// once at start-up among the program's own resources and in the files of
// the plug-in folder. The property lists of the module files are cached in
// the preferences between runs with each file's identity and last-write
// time, so that a file whose time has not changed is not opened again.
//
// The module list is sorted by priority (lower first), then by name.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/prefs/PrefsUnit.h"
#include "plugins/discovery/FileEntry.h"
#include "plugins/modules/ModuleCreation.h"
#include "plugins/modules/OldStyleInfo.h"
#include "toolbox/CountedString.h"

class PlugInModule;
class TFileObject;

// At most this many folders are scanned in one pass.
constexpr size_t kMostScannedFolders = 250;
// The string list item that names the adapter file (in the program's
// folder) and the start-up status shown with each module's name.
constexpr uint16_t kFileNamesList = 1005;
constexpr uint16_t kAdapterFileItem = 5;
constexpr int16_t kLoadingPlugInsStatus = 53;

// A folder's identity in the cache: the drive of its path (1 = A) and a
// hash of the path without regard to letter case.
struct FolderKey {
  int16_t volume = 0;
  int32_t folderId = 0;
  friend bool operator==(const FolderKey&, const FolderKey&) = default;
};
FolderKey FolderKeyOf(const std::string& folderPath);

class PlugInList {
 public:
  PlugInList();
  ~PlugInList();
  PlugInList(const PlugInList&) = delete;
  PlugInList& operator=(const PlugInList&) = delete;

  // The discovery pass: the cached entries (when read), the program's own
  // modules, then the scan of the plug-in folder merged with the cache. A
  // failure outside the handling of single files ends the pass (modules
  // already made stay) and passes on.
  void Discover(ModuleProgress progress);

  // The cache: read from the bytes kept in the preferences (stored for the
  // next discovery and answered; none when damaged), written from the
  // modules of files.
  const std::optional<FileEntryList>& ReadCache(std::span<const uint8_t> bytes);
  std::vector<uint8_t> WriteCache() const;
  // The folder the preferences recorded (none: not set).
  void SetRecordedFolder(const std::string* folderPath);

  size_t Count() const { return modules_.size(); }
  PlugInModule* At(size_t i) const { return modules_[i].get(); }
  // Inserts in sorted order (after the modules that compare equal).
  void AddModule(std::unique_ptr<PlugInModule> module);

  // The steps of a pass (open for tests of each).
  void ScanPlugInFolder(const std::string& folderPath, std::vector<FolderKey>& folders, FileEntryList& entries);
  void MergeScannedEntries(FileEntryList& scanned, FileEntryList& cached);
  void BuildModulesForEntry(FileEntry& entry);
  // With a file: its property lists (none when it cannot be opened); without
  // one, the lists of the program's resources. Old-style information is
  // converted when there are no lists, for the kinds the type stands for.
  void ReadEntryPropertyLists(TFileObject* file, FourCharCode type, std::vector<PropertyList>& lists);
  void CollectBuiltInModules();

 private:
  const AdapterResources* Adapters();
  void MoveModulesIntoEntries(FileEntryList& entries);
  void RetireModules(FileEntryList& entries);

  std::vector<std::unique_ptr<PlugInModule>> modules_;
  std::vector<std::unique_ptr<PlugInModule>> retired_;  // no longer listed
  std::optional<FileEntryList> cachedEntries_;
  std::optional<std::string> recordedFolder_;
  std::optional<AdapterResources> adapters_;
  bool adaptersLoaded_ = false;
  ModuleProgress progress_;
};

// The program's list (the unit's).
PlugInList& ThePlugInList();
// Whether a module of the program's list has exactly this name (letter case
// counting).
bool HasPlugInNamed(const CountedString& name);

// Walks a module list from the start, all kinds or one kind.
class PlugInIterator {
 public:
  static constexpr int32_t kAllKinds = -1;
  explicit PlugInIterator(int32_t kindIndex = kAllKinds, const PlugInList& list = ThePlugInList())
      : list_(list), kind_(kindIndex) {}
  // The next module of the kind; none at the end.
  PlugInModule* Next();

 private:
  const PlugInList& list_;
  int32_t kind_;
  size_t position_ = 0;  // modules passed
};

// The unit (blank key, written version 1) whose Init runs the program's
// discovery with the start-up status, the cache taken from the preferences;
// the preferences ask it for the cache when they are written.
class PlugInListUnit final : public TInitTermPrefsUnit {
 public:
  PlugInListUnit();
  void Init() override;
  void Terminate() override;
};
PlugInListUnit& ThePlugInListUnit();
