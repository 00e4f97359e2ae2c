/*
 * Translates between folder references, paths and file names, and describes folder entries as
 * catalog records. GetCatalogInfo lists a folder, picks an entry or the folder itself, and fills
 * in its time, kind and a type taken from its name. The name helpers share LastSeparatorPosition
 * to part folder from file name. The one piece of shared state is the alert runner: until
 * SetFolderAlertRunner has supplied it, ConfirmReplaceFile refuses to replace an existing file.
 */
#include "toolbox/Folder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "platform/kernel/File.h"
#include "platform/kernel/Profile.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/StringList.h"

namespace {

AlertWithParameters gAlertRunner;

// The cast matters: toupper is undefined for negative values, which accented characters have where
// char is signed.
std::string Upper(std::string text) {
  for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An empty path stays empty, so it does not turn into the root of the current drive.
std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// Packed DOS date and time of a file time, in local time.
bool DosStamp(const FILETIME& time, uint32_t& stamp) {
  FILETIME local;
  WORD date = 0, clock = 0;
  // DOS dates cover 1980 to 2107; a time outside them fails here and leaves the stamp untouched.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToDosDateTime(&local, &date, &clock))
    return false;
  // With the date in the high half, stamps compare in time order as plain numbers.
  stamp = (uint32_t(date) << 16) | clock;
  return true;
}

// A listing of a folder, without its leading "." and ".." entries unless asked.
struct Listing {
  std::vector<WIN32_FIND_DATA> entries;
  bool found = false;
};

// The entries keep "." and "..": GetCatalogInfo reads the folder's own time from "." and skips
// both through FirstRealEntry when it counts by index. When the search cannot start, found stays
// false.
Listing ListFolder(const std::string& folder) {
  Listing listing;
  WIN32_FIND_DATA data;
  std::string pattern = WithSeparator(folder) + "*.*";
  HANDLE find = FindFirstFile(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return listing;
  listing.found = true;
  do {
    listing.entries.push_back(data);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return listing;
}

// Skips dot entries only at the front. A drive root has none, so the answer there is 0; a listing
// of nothing else gives its size.
size_t FirstRealEntry(const Listing& listing) {
  size_t i = 0;
  while (i < listing.entries.size() && (std::strcmp(listing.entries[i].cFileName, ".") == 0 ||
                                        std::strcmp(listing.entries[i].cFileName, "..") == 0))
    ++i;
  return i;
}

// Letters, digits and underscore of Windows-1252. 0xD7 and 0xF7 are the multiplication and
// division signs among the accented letters.
bool IsLetter1252(unsigned char c) {
  if (std::isalnum(c) || c == '_') return true;
  if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return true;
  return c == 0x83 || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C ||
         c == 0x9E || c == 0x9F;
}

}  // namespace

// Paths come back ending in a backslash, so a name can be appended directly: 3 gives "C:\". No
// folder gives an empty string, and an unknown reference raises.
std::string GetFolderReferencePath(int16_t folderRef) {
  if (folderRef == kNoFolder) return {};
  if (folderRef >= 1 && folderRef <= 26) return std::string(1, char('A' + folderRef - 1)) + ":\\";
  switch (folderRef) {
    case kSettingsFolder: return WithSeparator(GetSettingsFolder());
    case kPlugInFolder: return WithSeparator(CurrentPlugInFolder());
    case kWindowsFolder: {
      char buffer[MAX_PATH];
      UINT n = GetWindowsDirectory(buffer, sizeof buffer);
      // When the buffer is too small the call answers the size it needs, so the length is clamped
      // to stay inside the buffer.
      return WithSeparator(std::string(buffer, std::min<UINT>(n, MAX_PATH - 1)));
    }
    case kTemporaryFolder: {
      char buffer[MAX_PATH];
      DWORD n = GetTempPath(sizeof buffer, buffer);
      // GetTempPath already ends its path with a backslash.
      return std::string(buffer, std::min<DWORD>(n, MAX_PATH - 1));
    }
    default: FailUnimplemented();
  }
}

// For "temp" the id asks for a temporary name on the given volume; the other kinds ignore the
// volume. The unnamed flag has no effect.
SpecialFolder FindSpecialFolder(int16_t volume, FourCharCode kind, bool) {
  if (kind == FourCC("extn")) return {kPlugInFolder, kPlugInFolder};
  if (kind == FourCC("macs")) return {kWindowsFolder, kWindowsFolder};
  if (kind == FourCC("pref")) return {kSettingsFolder, kSettingsFolder};
  if (kind == FourCC("temp")) return {volume, kTemporaryNameFolderId};
  FailUnimplemented();
}

// The extension may stand anywhere in the name, in either case, and the first table row that
// matches wins: "a.8bi.8bf" gives 8BFM, as .8BF comes before .8BI.
FourCharCode PlugInTypeFromName(const std::string& name) {
  static const std::pair<const char*, FourCharCode> kTable[] = {
      {".8BP", FourCC("8BPI")}, {".8BX", FourCC("8BXM")}, {".8BA", FourCC("8BAM")},
      {".8BE", FourCC("8BEM")}, {".8BF", FourCC("8BFM")}, {".EFF", FourCC("8BFM")},
      {".8BI", FourCC("8BIF")}, {".8BY", FourCC("8BYM")}};
  std::string upper = Upper(name);
  for (const auto& [extension, type] : kTable)
    if (upper.find(extension) != std::string::npos) return type;
  return kNoFourCC;
}

FourCharCode GetDocumentTypeFromName(const FileSpec& spec) {
  std::string upper = Upper(spec.name);
  if (upper.find(".KQD") != std::string::npos) return FourCC("8BTG");
  if (upper.find(".JPG") != std::string::npos) return FourCC("JPEG");
  return kNoFourCC;
}

// Unlike GetDocumentTypeFromName, this matches just the all-upper and all-lower spellings.
FourCharCode GetTypeForNativeExtension(const std::string& name) {
  if (name.find(".KQD") != std::string::npos || name.find(".kqd") != std::string::npos)
    return FourCC("8BTG");
  return kNoFourCC;
}

// A positive index asks for that entry, counted from 1; anything else asks for the folder itself.
// Outside the plug-in folder record.name is the folder on entry and is overwritten with the
// result, so a caller stepping through a folder must set it again before each call.
ErrorCode GetCatalogInfo(CatalogRecord& record) {
  bool plugIns = record.folderRef == kPlugInFolder;
  std::string folder = plugIns ? CurrentPlugInFolder() : record.name;
  record.creator = kPlugInCreator;
  if (record.index > 0) {
    Listing listing = ListFolder(folder);
    // The folder is listed afresh on each call, so files added or removed in between can shift the
    // numbering. With "." and ".." in front, index 1 is entry 2.
    size_t at = FirstRealEntry(listing) + size_t(record.index - 1);
    if (!listing.found || at >= listing.entries.size()) return -1;
    const WIN32_FIND_DATA& entry = listing.entries[at];
    uint32_t stamp = 0;
    if (!DosStamp(entry.ftLastWriteTime, stamp)) return -1;
    record.modified = stamp;
    const bool folderEntry = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    record.attributes = folderEntry ? kCatalogFolder : kCatalogFile;
    if (plugIns) {
      // Plug-in entries keep the bare name, since their folder reference supplies the path; others
      // get the full path.
      record.name = entry.cFileName;
      record.fileType = folderEntry ? FourCC("fldr") : PlugInTypeFromName(entry.cFileName);
    } else {
      record.name = WithSeparator(folder) + entry.cFileName;
      record.fileType = folderEntry ? FourCC("fldr") : GetTypeForNativeExtension(entry.cFileName);
    }
    return 0;
  }

  record.fileType = FourCC("fldr");
  record.attributes = kCatalogFolder;
  if (plugIns) {
    // Trailing separators must go first, or the part after the last separator would be empty.
    std::string trimmed = folder;
    while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
    record.name = trimmed.substr(LastSeparatorPosition(trimmed));
    Listing listing = ListFolder(folder);
    FILETIME time;
    auto dot = std::find_if(listing.entries.begin(), listing.entries.end(),
                            [](const WIN32_FIND_DATA& e) { return std::strcmp(e.cFileName, ".") == 0; });
    // The "." entry carries the folder's own write time; without it the current time is used.
    if (dot != listing.entries.end())
      time = dot->ftLastWriteTime;
    else
      GetSystemTimeAsFileTime(&time);
    uint32_t stamp = 0;
    if (!DosStamp(time, stamp)) return -1;
    record.modified = stamp;
    return 0;
  }
  std::string path = folder;
  // A name that is not an existing folder is cut back to the folder holding it: "C:\Docs\a.kqd"
  // becomes "C:\Docs\".
  DWORD attributes = GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    path = path.substr(0, LastSeparatorPosition(path));
  Listing listing = ListFolder(path);
  if (!listing.found || listing.entries.empty()) return -1;
  uint32_t stamp = 0;
  // The first entry is normally "."; in a drive root, which has none, it is whatever the listing
  // begins with.
  if (!DosStamp(listing.entries[0].ftLastWriteTime, stamp)) return -1;
  record.modified = stamp;
  record.name = WithSeparator(path);
  return 0;
}

std::string MakeNumberedFileName(const std::string& path, int n) {
  size_t separator = LastSeparatorPosition(path);
  size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: in "C:\a.b\file" the dot is at 4 and the
  // name starts at 7, so nothing is cut.
  std::string stem = (dot != std::string::npos && dot >= separator) ? path.substr(0, dot) : path;
  std::string characters = IndexedString(1310, 2);
  // An n beyond the character list falls back to its number plus one, so 40 gives ".41" when the
  // list is shorter than that.
  std::string suffix = n >= 0 && size_t(n) < characters.size() ? std::string(1, characters[size_t(n)])
                                                                 : std::to_string(n + 1);
  return stem + "." + suffix;
}

void SplitCountedPath(std::string& path, std::string& drive, std::string& folder,
                      std::string& extension) {
  // A separate string receives the name, so path is not written while SplitPath reads it.
  std::string name;
  SplitPath(path, &drive, &folder, &name, &extension);
  path = name;
}

// Keeps up to eight word characters of the name and three characters of what follows its first
// dot: "my pic.jpeg" becomes "mypic.jpe". The folder part is unchanged.
void MakeShortFileName(std::string& path) {
  size_t start = LastSeparatorPosition(path);
  std::string name = path.substr(start);
  std::string shortName;
  size_t i = 0;
  for (; i < name.size() && name[i] != '.' && shortName.size() < 8; ++i)
    if (IsLetter1252(static_cast<unsigned char>(name[i]))) shortName += name[i];
  // Eight characters reached before the '.' leave no room for an extension.
  if (shortName.size() < 8 && i < name.size() && name[i] == '.')
    shortName.append(".").append(name, i + 1, 3);
  path = path.substr(0, start) + shortName;
}

// Answers the index just after the last separator of either kind, or 0 without one, so substr(0,
// at) is the folder with its separator and substr(at) the name.
size_t LastSeparatorPosition(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? 0 : at + 1;
}

// Turns colon-separated paths into backslash ones: ":Disk:Folder:a" becomes "Disk\Folder\a". A
// colon followed by a backslash stays, which preserves "C:\a". The text never grows, so the length
// MakeFileSpec checked beforehand still holds.
void ScanPathComponents(std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != ':') {
      out += path[i];
    } else if (i == 0) {
      continue;
    } else if (i + 1 < path.size() && path[i + 1] == '\\') {
      out += ':';
    } else {
      out += '\\';
    }
  }
  path = out;
}

int16_t MakeFileSpec(int16_t folderRef, int32_t folderId, std::string_view name, FileSpec& spec) {
  // A name a file record cannot hold is refused, never cut to another's.
  if (name.size() > kLongestFileName) return kBadNameErr;
  spec.folderRef = folderRef;
  spec.folderId = folderId;
  spec.name.assign(name);
  ScanPathComponents(spec.name);
  return 0;
}

FileSpec GetModuleFolderSpec(HMODULE module) {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
  std::string path(buffer, n);
  // The name is a full path with its trailing backslash, so FileSpecToPath copies it without
  // looking up the folder reference.
  return FileSpec{-1, -1, path.substr(0, LastSeparatorPosition(path))};
}

void SetFolderAlertRunner(AlertWithParameters runner) { gAlertRunner = std::move(runner); }

// True means the caller may write. A path that does not exist needs no question; otherwise only
// the answer 1 to the alert agrees. A folder of that name counts as existing too.
bool ConfirmReplaceFile(TFileObject& file, bool& existed) {
  std::string path = FileSpecToPath(file.GetSpec());
  existed = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!existed) return true;
  std::array<std::string, 4> params{AbbreviatePath(path), "", "", ""};
  // Without a way to ask, an existing file is never replaced.
  return gAlertRunner && gAlertRunner(997, params) == 1;
}
