#include "plugins/discovery/PlugInList.h"

#include <algorithm>
#include <cctype>

#include "framework/prefs/GeneralPreferences.h"
#include "plugins/discovery/PlugInCache.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInModule.h"
#include "appframe/AboutWindow.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "platform/kernel/File.h"

FolderKey FolderKeyOf(const std::string& folderPath) {
  std::string path = folderPath;
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  FolderKey key;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    key.volume = int16_t(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
  uint32_t hash = 2166136261u;  // FNV-1a over the path, letter case not counting
  for (char c : path) {
    hash ^= uint8_t(std::toupper(static_cast<unsigned char>(c)));
    hash *= 16777619u;
  }
  key.folderId = int32_t(hash);
  return key;
}

PlugInList::PlugInList() = default;
PlugInList::~PlugInList() = default;

void PlugInList::AddModule(std::unique_ptr<PlugInModule> module) {
  auto at = std::upper_bound(modules_.begin(), modules_.end(), module,
                             [](const std::unique_ptr<PlugInModule>& a, const std::unique_ptr<PlugInModule>& b) {
                               return ComparePlugInModules(*a, *b, true) < 0;
                             });
  modules_.insert(at, std::move(module));
}

const std::optional<FileEntryList>& PlugInList::ReadCache(std::span<const uint8_t> bytes) {
  cachedEntries_ = ReadPlugInCache(bytes);
  return cachedEntries_;
}

void PlugInList::SetRecordedFolder(const std::string* folderPath) {
  if (folderPath != nullptr)
    recordedFolder_ = *folderPath;
  else
    recordedFolder_.reset();
}

void PlugInList::MoveModulesIntoEntries(FileEntryList& entries) {
  auto moving = [](const std::unique_ptr<PlugInModule>& m) {
    return m->File() != nullptr && m->File()->File() != nullptr;
  };
  for (auto& module : modules_) {
    if (!moving(module)) continue;
    const PlugInFile& file = *module->File();
    FileEntry* entry = entries.Find(file.Spec());
    if (entry == nullptr) {
      FileEntry made;
      made.spec = file.Spec();
      made.lastWrite = file.LastWriteTime();
      made.type = file.File()->GetFileType();
      made.creator = file.File()->GetCreator();
      entry = &entries.Insert(std::move(made));
    } else if (entry->modules.empty()) {
      // The modules made from the file speak for it: a cached entry's lists
      // are the same lists again (the cache was written from these modules),
      // and the file's time is the one they were made at.
      entry->lists.clear();
      entry->lastWrite = file.LastWriteTime();
    }
    entry->lists.push_back(module->Properties());
    entry->modules.push_back(std::move(module));
  }
  std::erase_if(modules_, [](const std::unique_ptr<PlugInModule>& m) { return m == nullptr; });
}

void PlugInList::RetireModules(FileEntryList& entries) {
  for (FileEntry& entry : entries.Entries()) {
    for (auto& module : entry.modules) retired_.push_back(std::move(module));
    entry.modules.clear();
  }
}

std::vector<uint8_t> PlugInList::WriteCache() const {
  // The modules stay in the list: only their files and lists are written.
  FileEntryList entries;
  for (const auto& module : modules_) {
    const PlugInFile* file = module->File();
    if (file == nullptr || file->File() == nullptr) continue;
    FileEntry* entry = entries.Find(file->Spec());
    if (entry == nullptr) {
      FileEntry made;
      made.spec = file->Spec();
      made.lastWrite = file->LastWriteTime();
      made.type = file->File()->GetFileType();
      made.creator = file->File()->GetCreator();
      entry = &entries.Insert(std::move(made));
    }
    entry->lists.push_back(module->Properties());
  }
  return WritePlugInCache(entries);
}

void PlugInList::Discover(ModuleProgress progress) {
  progress_ = std::move(progress);
  FileEntryList cached = cachedEntries_ ? std::move(*cachedEntries_) : FileEntryList();
  cachedEntries_.reset();
  IgnoreFailure([&] { MoveModulesIntoEntries(cached); });
  FileEntryList scanned;
  FailureFrame frame;
  frame.Try([&] {
    CollectBuiltInModules();
    std::vector<FolderKey> folders;
    const std::string current = CurrentPlugInFolder();
    const bool sameAsRecorded = recordedFolder_ && FolderKeyOf(*recordedFolder_) == FolderKeyOf(current);
    if (!sameAsRecorded && !current.empty()) ScanPlugInFolder(current, folders, scanned);
    if (recordedFolder_ && !recordedFolder_->empty()) ScanPlugInFolder(*recordedFolder_, folders, scanned);
    // The modules the program comes with are read whatever folder the
    // settings name: that folder adds to them.
    if (const std::string bundled = BundledPlugInFolder(); !bundled.empty()) {
      const DWORD attributes = GetFileAttributes(bundled.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        ScanPlugInFolder(bundled, folders, scanned);
    }
    MergeScannedEntries(scanned, cached);
  });
  // Whatever happened: the entries go, and the adapter resources are let
  // go. Modules of an earlier start in this process that were not taken
  // again (their file changed or went) leave the list but stay alive for
  // whatever still refers to them.
  IgnoreFailure([&] {
    RetireModules(cached);
    RetireModules(scanned);
  });
  scanned = FileEntryList();
  cached = FileEntryList();
  adapters_.reset();
  adaptersLoaded_ = false;
  progress_ = nullptr;
  frame.Pop();
}

PlugInModule* PlugInIterator::Next() {
  while (position_ < list_.Count()) {
    PlugInModule* module = list_.At(position_++);
    if (kind_ == kAllKinds || module->KindIndex() == kind_) return module;
  }
  return nullptr;
}

PlugInList& ThePlugInList() {
  static PlugInList* list = new PlugInList;  // lives to the end of the program
  return *list;
}

bool HasPlugInNamed(const CountedString& name) {
  PlugInIterator modules;
  while (PlugInModule* module = modules.Next()) {
    CountedString own;
    if (module->GetName(own) && own == name) return true;
  }
  return false;
}

PlugInListUnit::PlugInListUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "plugin-modules") {}

void PlugInListUnit::Init() {
  TInitTermPrefsUnit::Init();
  PlugInList& list = ThePlugInList();
  // The preferences recorded the plug-in folder as it was when they were
  // read: the current one.
  const std::string current = CurrentPlugInFolder();
  list.SetRecordedFolder(&current);
  if (!CachedPlugInList().empty()) list.ReadCache(CachedPlugInList());
  SetPlugInCacheWriter([] { return ThePlugInList().WriteCache(); });
  list.Discover([](const CountedString& name) { ShowStartupStatusFromList(kLoadingPlugInsStatus, name.ToString()); });
}

void PlugInListUnit::Terminate() {
  // The modules stay for whatever still refers to them; a later save of the
  // preferences writes the cache as it is now.
  SetCachedPlugInList(ThePlugInList().WriteCache());
  SetPlugInCacheWriter(nullptr);
  TInitTermPrefsUnit::Terminate();
}

PlugInListUnit& ThePlugInListUnit() {
  static PlugInListUnit unit;
  return unit;
}
