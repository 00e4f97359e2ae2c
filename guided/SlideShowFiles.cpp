/*
 * Reads files into memory under a size limit and matches catalog entries with the bitmap files of
 * a folder. SlideFilesOfCatalog lists the folder once, gives out exact names first and then uses
 * the remaining files for names that may have been cut. Failed reads are told by false plus the
 * system's last error, which ReadFileBytes sets itself where the system reports none.
 */
#include "guided/SlideShowFiles.h"

#include <algorithm>
#include <set>

#include "guided/SlideShowCatalog.h"
#include "platform/kernel/File.h"
#include "platform/kernel/ErrorNumbers.h"

namespace {

// Owns the handle and closes it on every way out of the reading function; copying is barred
// because two owners would close it twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool EndsWithBmp(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return end == ".bmp";
}

// The ".bmp" files of the folder, sorted by name.
std::vector<std::string> BitmapFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + "\\*.bmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // The system's pattern can also match a longer extension through a file's short name, so the
    // ending is tested again.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && EndsWithBmp(found.cFileName))
      names.emplace_back(found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
  // The order matters to the caller, which searches the list by halves and takes the first match
  // by name.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool ReadFileBytes(const std::string& path, DWORD limit, std::vector<uint8_t>& bytes, bool wholeFile) {
  FileHandle file(
      CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE) return false;
  // The system reports no error for a large or an empty file, so a code is set for both.
  if (wholeFile && size > limit) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  bytes.resize(std::min(size, limit));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), DWORD(bytes.size()), &read, nullptr)) return false;
  bytes.resize(read);
  if (read == 0) SetLastError(ERROR_HANDLE_EOF);
  return read > 0;
}

std::vector<std::string> SlideFilesOfCatalog(const std::vector<std::string>& entries, const std::string& folder) {
  const std::vector<std::string> files = BitmapFiles(folder);
  std::set<std::string> taken;
  std::vector<std::string> slides;
  // Whole names first, so that a cut name never takes the file another
  // entry names whole.
  std::vector<std::string> chosen(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (std::binary_search(files.begin(), files.end(), entries[i]) && taken.insert(entries[i]).second)
      chosen[i] = entries[i];
  for (size_t i = 0; i < entries.size(); ++i) {
    // A name under 13 bytes was not cut, so if its file is gone the entry is dropped. Two entries
    // "Beachsunset01" get "Beachsunset01.bmp" and then "Beachsunset012.bmp", as a taken file is
    // not given out again.
    if (!chosen[i].empty() || entries[i].size() < slide_show::kEntryNameBytes) continue;
    for (const std::string& file : files)
      if (file.compare(0, entries[i].size(), entries[i]) == 0 && taken.insert(file).second) {
        chosen[i] = file;
        break;
      }
  }
  for (const std::string& name : chosen)
    if (!name.empty()) slides.push_back(folder + "\\" + name);
  return slides;
}
