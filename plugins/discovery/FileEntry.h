#pragma once
// One module file as discovery sees it: which file it is, when it was last
// written, its type (from its extension) and creator, the modules made from
// it and its property lists. Entry lists are kept sorted by volume, then
// folder id, then name without regard to letter case; two names that differ
// only in case are one entry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PropertyList.h"
#include "toolbox/FourCharCode.h"

class PlugInModule;

struct FileEntry {
  PlugInFileSpec spec;
  std::string folderPath;  // where a scanned file lies (not cached)
  uint32_t lastWrite = 0;  // DOS date in the high half, DOS time in the low
  FourCharCode type = 0;
  FourCharCode creator = 0;
  std::vector<std::unique_ptr<PlugInModule>> modules;
  std::vector<PropertyList> lists;

  FileEntry();
  ~FileEntry();
  FileEntry(FileEntry&&) noexcept;
  FileEntry& operator=(FileEntry&&) noexcept;
};

// -1, 0 or 1 in the order of entry lists.
int CompareFileSpecs(const PlugInFileSpec& a, const PlugInFileSpec& b);

class FileEntryList {
 public:
  // Inserts in order (after the entries that compare equal).
  FileEntry& Insert(FileEntry entry);
  FileEntry* Find(const PlugInFileSpec& spec);
  bool Holds(const PlugInFileSpec& spec) { return Find(spec) != nullptr; }
  size_t Count() const { return entries_.size(); }
  FileEntry& At(size_t i) { return entries_[i]; }
  const FileEntry& At(size_t i) const { return entries_[i]; }
  std::vector<FileEntry>& Entries() { return entries_; }

 private:
  std::vector<FileEntry> entries_;
};
