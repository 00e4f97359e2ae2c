// The steps of a discovery pass: the folder scan, the merge of the scanned
// files with the cached ones, making the modules of a file, reading a file's
// property lists (or converting its old-style information) and the
// program's own modules.
#include <algorithm>
#include <cstring>

#include "platform/kernel/File.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/discovery/RefusedModules.h"
#include "plugins/modules/ModuleCreation.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

constexpr FourCharCode kPropertyListType = FourCC("PiPL");
constexpr FourCharCode kOldStyleInfoType = FourCC("PiMI");
constexpr FourCharCode kAdapterIndexType = FourCC("AdIn");
constexpr FourCharCode kAdapterPropertiesType = FourCC("AdPr");
constexpr FourCharCode kFolderType = FourCC("fldr");
constexpr FourCharCode kAdapterFileType = FourCC("8BPF");

// An empty path stays empty instead of turning into the root of the current drive.
std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

bool IsModuleFileType(FourCharCode type) { return type == kAnyKindFileType || FindPlugInKind(type) != nullptr; }

// The resources property lists are read from: an open file, or the
// program's resource chain.
class ResourceSource {
 public:
  explicit ResourceSource(TFileObject* file) : file_(file) {}
  int16_t Count(FourCharCode type) const {
    if (file_ == nullptr) return CountModuleResourcesOfType(type);
    int16_t count = 0;
    file_->CountResources(type, count);
    return count;
  }
  // Raises the resource error; the caller disposes the handle.
  MemoryHandle Indexed(FourCharCode type, int16_t n) const {
    MemoryHandle handle = nullptr;
    if (file_ == nullptr) {
      handle = GetIndexedModuleResourceOfType(type, n);
      return FailIfNullResource(handle);
    }
    FailIfErrorCode(file_->GetIndexedResource(type, n, handle));
    return FailIfNullResource(handle);
  }
  MemoryHandle ById(FourCharCode type, int16_t id) const {
    MemoryHandle handle = nullptr;
    if (file_ == nullptr) return FailIfNullResource(GetResourceByTypeAndId(type, id));
    FailIfErrorCode(file_->GetResource(type, id, handle));
    return FailIfNullResource(handle);
  }

 private:
  TFileObject* file_;
};

// A resource's bytes, the handle let go.
std::vector<uint8_t> TakeBytes(MemoryHandle handle) {
  std::vector<uint8_t> bytes;
  const int32_t size = GetHandleLogicalSize(handle);
  // The bytes are copied before the handle is disposed; a resource of size zero gives an empty
  // vector.
  if (size > 0 && handle->data != nullptr) bytes.assign(HandleData(handle), HandleData(handle) + size);
  DisposeResourceHandle(handle);
  return bytes;
}

// A list from a module file is kept only when it is valid and its "host",
// when there is one, names this host or none. Why not, when it is not.
std::string ListRefusal(const PropertyList& list) {
  // An empty answer means the list is accepted. Validation comes first so that the property search
  // works on a well-formed list.
  if (!ValidatePiPL(list)) return "its property list is damaged";
  const auto host = FindPiPLProperty(list, kHostVendor, FourCC("host"), 0);
  if (!host) return {};
  // The size must be exactly four before a 32-bit value is read from the data.
  if (host->data.size() != 4) return "its property list's host is damaged";
  const auto value = FourCharCode(ReadLittle32(host->data.data()));
  if (value == kHostVendor || value == kNoFourCC) return {};
  return "its property list names another host program";
}

// The name is a full path here, because BuildModulesForEntry sets the spec with no folder and the
// path as its name.
std::string PathOf(const TFileObject& file) { return file.GetSpec().name; }

}  // namespace

void PlugInList::ScanPlugInFolder(const std::string& folderPath, std::vector<FolderKey>& folders,
                                  FileEntryList& entries) {
  // Spellings of one path share a key: "C:\Plug" and "c:\plug\" both give volume 3 and the same
  // hash, so the second one is skipped.
  const FolderKey key = FolderKeyOf(folderPath);
  if (folders.size() >= kMostScannedFolders || std::find(folders.begin(), folders.end(), key) != folders.end()) return;
  const DWORD attributes = GetFileAttributes(folderPath.c_str());
  // Raised before the key is recorded, so a missing folder does not count as scanned. Under
  // Discover's frame this also skips the remaining scans and the merge.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    RaiseFailure(kFileNotFoundErr, 0);
  auto at = std::upper_bound(folders.begin(), folders.end(), key, [](const FolderKey& a, const FolderKey& b) {
    return a.volume != b.volume ? a.volume < b.volume : a.folderId < b.folderId;
  });
  folders.insert(at, key);

  const std::string folder = WithSeparator(folderPath);
  // Catalog indexes start at 1. After 32767 the increment wraps to a negative number, so the
  // condition ends the loop even if GetCatalogInfo never reports an end.
  for (int16_t index = 1; index > 0; ++index) {
    CatalogRecord record;
    record.folderRef = kNoFolder;
    record.name = folder;
    record.index = index;
    if (GetCatalogInfo(record) != 0) break;
    // Cuts the folder off the front: with "C:\Plug\" (8 characters), "C:\Plug\Blur.8bf" leaves
    // "Blur.8bf". The minimum keeps substr from throwing when the name is shorter than the folder;
    // the result is then empty and gets skipped below.
    std::string name = record.name.substr(std::min(record.name.size(), folder.size()));
    // A folder gets a type of its own, so one whose name ends like a module file's is not taken
    // for a module.
    const FourCharCode type = record.attributes == kCatalogFolder ? kFolderType : PlugInTypeFromName(name);
    if (!IsModuleFileType(type) || name.empty() || name.size() > kLongestFileName) continue;
    FileEntry entry;
    entry.spec = {key.volume, key.folderId, std::move(name)};
    // Of two names that differ only in case, the first one listed wins.
    if (entries.Holds(entry.spec)) continue;
    entry.folderPath = folder;
    entry.lastWrite = record.modified;
    entry.type = type;
    entry.creator = kPlugInCreator;
    entries.Insert(std::move(entry));
  }
}

// Walks both lists side by side, which works only because both are sorted by CompareFileSpecs.
// With files A and C scanned and A and B cached, A is matched, B is passed over as gone, and C is
// built by the last loop.
void PlugInList::MergeScannedEntries(FileEntryList& scanned, FileEntryList& cached) {
  // Only a hint that saves reallocations: a file may give no module or several.
  modules_.reserve(modules_.size() + scanned.Count());
  size_t s = 0, c = 0;
  while (s < scanned.Count() && c < cached.Count()) {
    FileEntry& file = scanned.At(s);
    FileEntry& memory = cached.At(c);
    const int order = CompareFileSpecs(file.spec, memory.spec);
    if (order < 0) {
      BuildModulesForEntry(file);
      ++s;
    } else if (order == 0) {
      // An equal time lets the cached lists stand in for reading the file. After a change the
      // lists stay empty, which makes BuildModulesForEntry read them from the file again; the old
      // modules stay behind in the cached entry, for Discover to retire.
      if (file.lastWrite == memory.lastWrite) {
        file.lists = std::move(memory.lists);
        memory.lists.clear();
        // Modules an earlier start in this process made from the unchanged
        // file are taken again rather than made twice.
        file.modules = std::move(memory.modules);
        memory.modules.clear();
      }
      BuildModulesForEntry(file);
      ++s;
      ++c;
    } else {
      ++c;  // the file is gone, or was moved
    }
  }
  for (; s < scanned.Count(); ++s) BuildModulesForEntry(scanned.At(s));
}

// Turns an entry into listed modules. Modules taken over from an earlier start skip the making and
// are only added; otherwise one file object is shared by all modules made from the entry's lists.
// A failure ends the work on this file alone, and modules made before it are still added below.
void PlugInList::BuildModulesForEntry(FileEntry& entry) {
  std::shared_ptr<PlugInFile> shared;
  if (entry.modules.empty()) IgnoreFailure([&] {
    std::unique_ptr<TFileObject> file =
        NewOpenFileObject(entry.type, entry.creator, false, kResourceRequired, false, false);
    file->SetSpec(FileSpec{kNoFolder, 0, entry.folderPath + entry.spec.name});
    // Cached lists spare the file from being opened at this point.
    if (entry.lists.empty()) ReadEntryPropertyLists(file.get(), entry.type, entry.lists);
    // This only leaves the body, since IgnoreFailure drops the failure; the reader has already
    // reported the reason.
    if (entry.lists.empty()) RaiseFailure(kMemFullErr, 0);
    shared = std::make_shared<PlugInFile>(std::move(file), entry.lastWrite, entry.spec);
    for (auto list = entry.lists.begin(); list != entry.lists.end();) {
      if (auto module = CreateModuleFromPiPL(progress_, shared, *list)) {
        // Inserting at the front reverses the order: lists 1, 2, 3 leave modules 3, 2, 1.
        // AddModule puts equals behind one another, so modules that compare equal are listed in
        // that reversed order.
        entry.modules.insert(entry.modules.begin(), std::move(module));
        // Erasing already yields the next list, so the iterator is advanced by hand only for a
        // refused one, which stays in the entry.
        list = entry.lists.erase(list);
      } else {
        const std::string why = PropertyListRefusal(*list);
        ReportRefusedModule(entry.folderPath + entry.spec.name, why.empty() ? "the module could not be made" : why);
        ++list;
      }
    }
  });
  // Without a module the file goes with the last reference to it.
  for (auto& module : entry.modules) AddModule(std::move(module));
  // The pointers are null after the moves; left in place, they would be put among the retired
  // modules by Discover.
  entry.modules.clear();
}

// Appends the accepted lists to lists. A null file means the program's own resources, which are
// neither opened nor closed and whose refusals are not reported.
void PlugInList::ReadEntryPropertyLists(TFileObject* file, FourCharCode type, std::vector<PropertyList>& lists) {
  if (file != nullptr) {
    if (const int16_t error = file->Open(); error != 0) {
      ReportRefusedModule(PathOf(*file), "it cannot be opened as a module (a shared object with its property lists "
                                         "attached), error " + std::to_string(error));
      return;
    }
  }
  const ResourceSource source(file);
  bool refused = false;
  FailureFrame frame;
  // The frame holds a failure back until the file has been closed and the reason reported; lists
  // appended before the failure remain.
  const bool read = frame.Try([&] {
    const int16_t count = source.Count(kPropertyListType);
    for (int16_t n = 1; n <= count; ++n) {
      PropertyList list = TakeBytes(source.Indexed(kPropertyListType, n));
      const std::string why = ListRefusal(list);
      if (why.empty()) {
        lists.push_back(std::move(list));
      } else if (file != nullptr) {
        ReportRefusedModule(PathOf(*file), why);
        // Keeps the message about a missing property list from following this more exact one.
        refused = true;
      }
    }
    // Even a refused list counts: old-style information is consulted only when the file has no
    // property list resource at all.
    if (count > 0) return;
    // Old-style information, for the kinds the file's type stands for.
    for (const PlugInKind& kind : kPlugInKindTable) {
      // A file of the general type is searched for every kind, any other file only for the kind of
      // its own type.
      if (type != kAnyKindFileType && type != kind.code) continue;
      const int16_t codes = source.Count(kind.code);
      for (int16_t n = 1; n <= codes; ++n) {
        // One unreadable pair of resources is passed over and the next one is still tried.
        IgnoreFailure([&] {
          // The code resource is loaded just to learn its id and name. The id leads to the
          // information that belongs to it: code 16 goes with information 16.
          MemoryHandle code = source.Indexed(kind.code, n);
          int16_t id = 0;
          FourCharCode codeType = 0;
          std::string codeName;
          GetResourceInfoChecked(code, &id, &codeType, &codeName);
          DisposeResourceHandle(code);
          MemoryHandle info = source.ById(kOldStyleInfoType, id);
          std::string infoName;
          // The name has to be asked for before TakeBytes, which disposes the handle.
          GetResourceInfoChecked(info, nullptr, nullptr, &infoName);
          const std::vector<uint8_t> block = TakeBytes(info);
          const bool sixteenBit = file != nullptr && file->IsThunkFile();
          // The adapters are requested for filters only, so other kinds never cause the adapter
          // file to be opened.
          if (auto list = ConvertPiMIToPiPL(kind.code, id, block, infoName, codeName, sixteenBit,
                                            kind.index == kFilterKind ? Adapters() : nullptr))
            lists.push_back(std::move(*list));
        });
      }
    }
  });
  if (file != nullptr) file->CloseFileReportingFirstError();
  if (file != nullptr && !read)
    ReportRefusedModule(PathOf(*file), "its property lists cannot be read, error " + std::to_string(frame.Error()));
  else if (file != nullptr && lists.empty() && !refused)
    ReportRefusedModule(PathOf(*file), "it has no property list");
  frame.Pop();
}

void PlugInList::CollectBuiltInModules() {
  std::vector<PropertyList> lists;
  ReadEntryPropertyLists(nullptr, kAnyKindFileType, lists);
  // The missing file object marks these modules as built in: MoveModulesIntoEntries and WriteCache
  // pass over them, so they stay listed through a restart and never enter the cache.
  auto shared = std::make_shared<PlugInFile>(nullptr, 0);
  for (PropertyList& list : lists) {
    // A restart in the same process finds its built-in modules still listed.
    const bool listed = std::any_of(modules_.begin(), modules_.end(), [&](const std::unique_ptr<PlugInModule>& m) {
      // A module from a folder with the same properties does not count as the built-in one,
      // because it has a file object.
      return m->File() != nullptr && m->File()->File() == nullptr && m->Properties() == list;
    });
    if (listed) continue;
    if (auto module = CreateModuleFromPiPL(progress_, shared, list)) AddModule(std::move(module));
  }
}

// Loads the adapter resources at the first request of a pass. The pointer is good until Discover
// resets them at the end of the pass.
const AdapterResources* PlugInList::Adapters() {
  if (!adaptersLoaded_) {
    // Set before the attempt, so that a failed load is not repeated for each further filter.
    adaptersLoaded_ = true;
    IgnoreFailure([&] {
      AdapterResources adapters;
      const std::string name = IndexedString(kFileNamesList, kAdapterFileItem);
      std::unique_ptr<TFileObject> file;
      if (!name.empty()) {
        file = NewOpenFileObject(kAdapterFileType, kPlugInCreator, false, kResourceRequired, false, false);
        file->SetSpec(FileSpec{kNoFolder, 0, ProgramFolder() + name});
        // Without an open file, the source below reads the program's own resources instead.
        if (file->Open() != 0) file.reset();
      }
      const ResourceSource source(file.get());
      FailureFrame frame;
      // The frame lets the file be closed after a failed read too.
      frame.Try([&] {
        adapters.index = TakeBytes(source.ById(kAdapterIndexType, 1));
        adapters.properties = TakeBytes(source.ById(kAdapterPropertiesType, 1));
      });
      if (file != nullptr) file->CloseFileReportingFirstError();
      frame.Pop();
      if (ValidatePiPL(adapters.properties)) adapters_ = std::move(adapters);
    });
  }
  return adapters_ ? &*adapters_ : nullptr;
}
