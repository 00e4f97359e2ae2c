/*
 * Walks a folder with the Win32 find functions and derives display and library names from paths. A
 * search runs as Begin, then Next until it answers false, with Entry read after each success;
 * ListFolder does the whole round and returns the paths. The find handle is opened by the first
 * Next and closed by End, which the destructor also calls.
 */
#include "guided/thumbnails/FolderSearch.h"

#include "platform/kernel/Path.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"

namespace {

constexpr const char* kEveryName = "*.*";
constexpr size_t kLongestPattern = MAX_PATH;

std::string LastPart(const std::string& path) {
  const size_t separator = path.find_last_of('\\');
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The dot test also drops the "." and ".." entries that Windows reports. Kind 0 shares no bit with
// a mask, so such entries are passed over.
uint16_t FolderEntryKind(const WIN32_FIND_DATA& entry) {
  if (entry.cFileName[0] == '.') return 0;
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kListFolders : kListFiles;
}

bool TFolderSearch::Begin(const FileSpec& folder, uint16_t kindMask) {
  // Closes a search still open, so that one object can be used for several folders.
  End();
  mask_ = kindMask;
  ended_ = false;
  found_ = WIN32_FIND_DATA{};
  pattern_.clear();
  std::string path;
  // A folder path that does not fit is refused whole, never shortened.
  if (!IgnoreFailure([&] { path = FileSpecToPath(folder, kLongestPattern * 4); })) {
    ended_ = true;
    return false;
  }
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += kEveryName;
  if (path.size() > kLongestPattern) {
    ended_ = true;
    return false;
  }
  pattern_ = path;
  return true;
}

bool TFolderSearch::Next() {
  if (ended_ || pattern_.empty()) return false;
  for (;;) {
    bool found = false;
    if (handle_ == nullptr) {
      handle_ = FindFirstFile(pattern_.c_str(), &found_);
      found = handle_ != INVALID_HANDLE_VALUE;
      // Windows marks failure with INVALID_HANDLE_VALUE, but this class uses null for no handle,
      // and End must not close an invalid one.
      if (!found) handle_ = nullptr;
    } else {
      found = FindNextFile(handle_, &found_) != 0;
    }
    if (!found) {
      End();
      // End has set the handle to null, so without this flag another Next would start the folder
      // from the beginning.
      ended_ = true;
      return false;
    }
    if ((FolderEntryKind(found_) & mask_) != 0) return true;
  }
}

void TFolderSearch::Entry(FileSpec& spec) const {
  spec = FileSpec{};
  if (ended_ || pattern_.empty()) return;
  // Takes off the three characters of "*.*": "C:\Hold\*.*" and the found name "a.jpg" give
  // "C:\Hold\a.jpg".
  spec.name = pattern_.substr(0, pattern_.size() - 3) + found_.cFileName;
}

bool TFolderSearch::End() {
  if (handle_ == nullptr) return true;
  const bool closed = FindClose(handle_) != 0;
  handle_ = nullptr;
  return closed;
}

std::vector<FileSpec> ListFolder(const FileSpec& folder, uint16_t kindMask) {
  std::vector<FileSpec> entries;
  TFolderSearch search;
  if (!search.Begin(folder, kindMask)) return entries;
  while (search.Next()) {
    FileSpec entry;
    search.Entry(entry);
    // A path the program could not name whole is left out.
    if (entry.name.size() <= 255) entries.push_back(entry);
  }
  search.End();
  return entries;
}

bool IsListedPhotoFile(const FileSpec& spec) {
  const FourCharCode type = GetDocumentTypeFromName(FileSpec{0, 0, LastPart(spec.name)});
  return type == FourCC("8BTG") || type == FourCC("JPEG");
}

std::string DisplayName(const FileSpec& spec) {
  std::string name = LastPart(spec.name);
  // Only the last extension goes: "a.b.jpg" shows as "a.b", and a name without a dot stays whole.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string LibraryName(const FileSpec& spec) { return LastPart(spec.name); }
