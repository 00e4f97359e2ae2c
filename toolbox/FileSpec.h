#pragma once
// A file spec: folder reference, folder id and name. The name is a
// file name in the folder, or a full path.
#include <cstdint>
#include <string>

// Folder references: 1-26 a drive (A = 1), 0 none, and the special folders.
constexpr int16_t kNoFolder = 0;
constexpr int16_t kWindowsFolder = -1;
constexpr int16_t kTemporaryFolder = -2;
constexpr int16_t kPlugInFolder = -3;
constexpr int16_t kSettingsFolder = -4;
// A folder id that asks for a temporary name.
constexpr int32_t kTemporaryNameFolderId = -2;

struct FileSpec {
  int16_t folderRef = kNoFolder;
  int32_t folderId = 0;
  std::string name;  // at most 255 characters
};

// Full path of a file spec, at most size - 1 characters. A name that is
// already a full path ("X:..." or two leading separators) is copied; otherwise
// the folder's path comes first. A result that does not fit raises error 1:
// a path is never cut, which would name another file.
std::string FileSpecToPath(const FileSpec& spec, size_t size = 260);
