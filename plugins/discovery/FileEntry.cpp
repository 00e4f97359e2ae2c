/*
 * Orders module files by volume, folder and caseless name, and keeps entry lists in that order so
 * that lookups can use binary search.
 */
#include "plugins/discovery/FileEntry.h"

#include <algorithm>
#include <cctype>

#include "plugins/modules/PlugInModule.h"

// Defined here, where PlugInModule is complete, because the entry's unique pointers need the full
// type to destroy modules.
FileEntry::FileEntry() = default;
FileEntry::~FileEntry() = default;
FileEntry::FileEntry(FileEntry&&) noexcept = default;
FileEntry& FileEntry::operator=(FileEntry&&) noexcept = default;

int CompareFileSpecs(const PlugInFileSpec& a, const PlugInFileSpec& b) {
  if (a.volume != b.volume) return a.volume < b.volume ? -1 : 1;
  if (a.folderId != b.folderId) return a.folderId < b.folderId ? -1 : 1;
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a.name[i]));
    const int y = std::tolower(static_cast<unsigned char>(b.name[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size() ? -1 : 1;
  return 0;
}

// The returned reference lasts only until the next insertion, which may move the vector's
// elements.
FileEntry& FileEntryList::Insert(FileEntry entry) {
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, [](const FileEntry& x, const FileEntry& y) {
    return CompareFileSpecs(x.spec, y.spec) < 0;
  });
  return *entries_.insert(at, std::move(entry));
}

FileEntry* FileEntryList::Find(const PlugInFileSpec& spec) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), spec, [](const FileEntry& x, const PlugInFileSpec& s) {
    return CompareFileSpecs(x.spec, s) < 0;
  });
  // The lower bound is the first entry not below spec, which may be another file, hence the
  // equality test.
  return at != entries_.end() && CompareFileSpecs(at->spec, spec) == 0 ? &*at : nullptr;
}
