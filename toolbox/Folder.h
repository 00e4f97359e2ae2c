#pragma once
// Folders by reference and by kind, catalog entries of folders, and the ways
// the program makes file names.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/Module.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileSpec.h"
#include "toolbox/FourCharCode.h"

class TFileObject;

// Path of a folder reference, with a trailing '\' (empty for 0). Other
// negative references raise 0x8001.
std::string GetFolderReferencePath(int16_t folderRef);

struct SpecialFolder {
  int16_t folderRef;
  int32_t folderId;
};
// 'extn' plug-ins, 'macs' Windows, 'pref' settings, 'temp' a temporary name on
// the volume; any other kind raises 0x8001.
SpecialFolder FindSpecialFolder(int16_t volume, FourCharCode kind, bool create = false);
inline SpecialFolder FindSpecialFolderAlt(int16_t volume, FourCharCode kind, bool create = false) {
  return FindSpecialFolder(volume, kind, create);
}

constexpr uint8_t kCatalogFile = 0;
constexpr uint8_t kCatalogFolder = 16;
constexpr FourCharCode kPlugInCreator = FourCC("8RUZ");

// One catalog query. For a folder other than the plug-in folder, `name` gives
// the folder's path on input.
struct CatalogRecord {
  std::string name;
  ErrorCode result = 0;
  int16_t folderRef = 0;
  int16_t index = 0;  // n > 0: the n-th entry; 0 or less: the folder itself
  uint8_t attributes = 0;
  FourCharCode fileType = 0;
  FourCharCode creator = 0;
  uint32_t modified = 0;  // DOS date in the high word, DOS time in the low
};
ErrorCode GetCatalogInfo(CatalogRecord& record);

// Plug-in file type by extension, four blanks when none applies.
FourCharCode PlugInTypeFromName(const std::string& name);
// ".KQD" '8BTG', ".JPG" 'JPEG', else four blanks (upper-cased name).
FourCharCode GetDocumentTypeFromName(const FileSpec& spec);
// ".KQD" or ".kqd": '8BTG', else four blanks.
FourCharCode GetTypeForNativeExtension(const std::string& name);

// The path without its extension, then '.' and a character of item 2 of list
// 1310 (the n+1-th), or n+1 in decimal when that text is shorter.
std::string MakeNumberedFileName(const std::string& path, int n);
// The path becomes its file name; drive, folder and extension come out.
void SplitCountedPath(std::string& path, std::string& drive, std::string& folder,
                      std::string& extension);
// The file name part becomes at most 8 letters, digits or '_' (up to the first
// '.'), then '.' and up to 3 characters after it.
void MakeShortFileName(std::string& path);
// 1 + the index of the last '\' or '/'; 0 when none.
size_t LastSeparatorPosition(const std::string& path);
// A ':' not followed by '\' becomes '\'; one in first position is dropped.
void ScanPathComponents(std::string& path);
// A file spec of the folder reference, folder id and name, the name's ':'
// separators converted as above (":sub:file" is sub\file in the folder).
// Answers 0, or -37 (and leaves the spec alone) for a name longer than 255.
int16_t MakeFileSpec(int16_t folderRef, int32_t folderId, std::string_view name, FileSpec& spec);
inline int16_t MakeFileSpecAlt(int16_t folderRef, int32_t folderId, std::string_view name, FileSpec& spec) {
  return MakeFileSpec(folderRef, folderId, name, spec);
}
// The folder of a module's file with a trailing '\'; folder reference and
// folder id -1.
FileSpec GetModuleFolderSpec(HMODULE module);

// Asks whether an existing file may be replaced (alert 997, ^0 the abbreviated
// path). A missing file: existed false, proceed true.
bool ConfirmReplaceFile(TFileObject& file, bool& existed);
// The alert runner, set by the alert layer: answers the item picked.
using AlertWithParameters = std::function<int(int16_t alertId, const std::array<std::string, 4>&)>;
void SetFolderAlertRunner(AlertWithParameters runner);
