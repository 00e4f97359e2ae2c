/*
 * Keeps a short list of document paths in globals, carries it to and from the INI file and into
 * menu items, and finds the format index of a file on disk. Entries are filled from the front, and
 * FilledCount stops at the first empty one, so the menu code depends on there being no gaps. The
 * menu and the format lookup work through callbacks that have to be set beforehand: without them a
 * rebuild does nothing and no format is found.
 */
#include "toolbox/RecentFiles.h"

#include <strings.h>

#include <optional>

#include "platform/kernel/File.h"
#include "toolbox/FileObject.h"
#include "toolbox/IniFile.h"

namespace {

std::array<std::string, kRecentFileCount> gEntries;
bool gChanged = false;
// Empty until a rebuild gets past its checks, so the first one runs whatever the disabled state
// is.
std::optional<bool> gLastDisabled;
// Items counted at the first rebuild, before any recent entry is inserted; -1 means not counted
// yet.
int gOwnItemCount = -1;
RecentFilesMenuHost gHost;
FileFormatIdentifier gIdentifier;
std::function<std::string(int)> gListedPath;

std::string KeyOf(int i) { return "FILE" + std::to_string(i + 1); }

int FilledCount() {
  int n = 0;
  while (n < kRecentFileCount && !gEntries[n].empty()) ++n;
  return n;
}

}  // namespace

const std::array<std::string, kRecentFileCount>& RecentFileEntries() { return gEntries; }
bool RecentFilesChanged() { return gChanged; }

void ResetRecentFiles() {
  gEntries.fill({});
  gChanged = false;
  gLastDisabled.reset();
  gOwnItemCount = -1;
}

void LoadRecentFiles() {
  gEntries.fill({});
  for (int i = 0; i < kRecentFileCount; ++i) {
    std::string value = GetIniString(KeyOf(i).c_str(), "", 256);
    // The first value of two characters or fewer ends the list, even if later keys hold paths, so
    // no gap can arise.
    if (value.size() <= 2) break;
    gEntries[i] = value;
  }
}

void SaveRecentFiles() {
  for (int i = 0; i < kRecentFileCount; ++i)
    PutIniString(KeyOf(i).c_str(), gEntries[i].empty() ? nullptr : gEntries[i].c_str());
}

void AddRecentFile(const std::string& path) {
  for (const auto& entry : gEntries)
    if (!entry.empty() && strcasecmp(entry.c_str(), path.c_str()) == 0) return;
  // Shifting from the end moves each entry on before it is overwritten; the oldest drops out.
  for (int i = kRecentFileCount - 1; i > 0; --i) gEntries[i] = std::move(gEntries[i - 1]);
  gEntries[0] = path;
  gChanged = true;
}

std::string AbbreviatePath(const std::string& path) {
  if (path.size() <= 30) return path;
  // "C:\Documents\Pictures\Holiday\beach.pcx" has 39 characters: the first stop is the colon at 1,
  // the last backslash is at 29, and the result is "C:\...\beach.pcx".
  size_t firstStop = path.find_first_of(":\\");
  std::string result = path.substr(0, firstStop);
  if (firstStop != std::string::npos && path[firstStop] == ':') result += ':';
  size_t lastSlash = path.find_last_of('\\');
  if (lastSlash != std::string::npos) {
    if (lastSlash > firstStop) result += "\\...";
    result += path.substr(lastSlash);
  }
  if (result.size() > 33) result = result.substr(0, 30) + "...";
  return result;
}

std::string RecentFileMenuLabel(int index, const std::string& path) {
  std::string label = std::string("&").append(std::to_string(index + 1)).append(" ");
  for (char c : AbbreviatePath(path)) {
    label += c;
    if (c == '&') label += '&';
  }
  return label;
}

void SetRecentFilesMenuHost(RecentFilesMenuHost host) { gHost = std::move(host); }

void RebuildRecentFilesMenu() {
  if (!gHost.fileMenuItemCount || !gHost.setItem || !gHost.insertItem) return;
  bool disabled = gHost.itemsDisabled && gHost.itemsDisabled();
  if (gLastDisabled && *gLastDisabled == disabled && !gChanged) return;
  gLastDisabled = disabled;
  int count = gHost.fileMenuItemCount();
  if (gOwnItemCount < 0) gOwnItemCount = count;
  // The 1 is the separator. With 10 own items and 3 entries shown the count is 14, so 14 - 10 - 1
  // = 3 items are reused, starting at position 9.
  int existing = std::max(0, count - gOwnItemCount - 1);
  int filled = FilledCount();
  int i = 0;
  for (; i < existing && i < filled; ++i)
    gHost.setItem(gOwnItemCount - 1 + i, RecentFileMenuLabel(i, gEntries[i]), !disabled,
                  int16_t(kFirstRecentFileCommand + i));
  int firstInserted = -1;
  for (; i < filled; ++i) {
    // Keeps the menu's last two items last. From 10 items the first entry goes in at 8 and the
    // next at 9; the separator then goes in at 8 and pushes them to 9 and 10.
    int before = gHost.fileMenuItemCount() - 2;
    if (firstInserted < 0) firstInserted = before;
    gHost.insertItem(before, RecentFileMenuLabel(i, gEntries[i]), !disabled,
                     int16_t(kFirstRecentFileCommand + i));
  }
  if (existing == 0 && firstInserted >= 0 && gHost.insertSeparator)
    gHost.insertSeparator(firstInserted);
}

void SetFileFormatIdentifier(FileFormatIdentifier identifier) {
  gIdentifier = std::move(identifier);
}

void SetListedDocumentPathProvider(std::function<std::string(int)> provider) {
  gListedPath = std::move(provider);
}

FileFormatResult IdentifyFileFormat(const std::string& path) {
  FileFormatResult result;
  WIN32_FIND_DATA data;
  // A path with wildcards is refused here, since FindFirstFile would answer with some other file
  // that matches the pattern.
  HANDLE find = path.find_first_of("*?") == std::string::npos
                    ? FindFirstFile(path.c_str(), &data)
                    : INVALID_HANDLE_VALUE;
  if (find == INVALID_HANDLE_VALUE || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    result.error = kFileNotFoundErr;
    return result;
  }
  FindClose(find);
  // Fewer than 10 bytes hold no image of any format the program reads.
  if (data.nFileSizeHigh == 0 && data.nFileSizeLow < 10) {
    result.error = kNoFileFormatErr;
    return result;
  }
  FILETIME local;
  WORD date = 0, clock = 0;
  uint32_t stamp = 0;
  // The date goes in the high word and the time in the low word, so later stamps are larger
  // numbers; a failed conversion leaves 0.
  if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
      FileTimeToDosDateTime(&local, &date, &clock))
    stamp = (uint32_t(date) << 16) | clock;
  const int64_t size = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  int16_t index = gIdentifier ? gIdentifier(FileSpec{0, 0, path}, stamp, size) : int16_t(-1);
  if (index < 0)
    result.error = kNoFileFormatErr;
  else
    result.formatIndex = index;
  return result;
}

FileFormatResult IdentifyListedFileFormat(int index, std::string& path, size_t size) {
  std::string listed = gListedPath ? gListedPath(index) : std::string();
  // The path is cut to at most size characters, and the caller gets it back even when
  // identification fails.
  path = size == 0 ? std::string() : listed.substr(0, size);
  return IdentifyFileFormat(path);
}
