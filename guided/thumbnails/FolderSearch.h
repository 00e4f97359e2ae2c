#pragma once
// Listing a folder's files or subfolders for the thumbnail grids, and the
// names shown under the thumbnails.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/File.h"
#include "toolbox/FileSpec.h"

// Kinds of entry: 0 never listed (a name beginning with '.'), 1 a file, 2 a
// folder. A kind mask of 1 lists files, 2 folders, 3 both.
enum : uint16_t { kListFiles = 1, kListFolders = 2 };
uint16_t FolderEntryKind(const WIN32_FIND_DATA& entry);

// A search through one folder; a stack object.
class TFolderSearch {
 public:
  TFolderSearch() = default;
  ~TFolderSearch() { End(); }
  TFolderSearch(const TFolderSearch&) = delete;
  TFolderSearch& operator=(const TFolderSearch&) = delete;

  // Readies a search of the folder for the entries of the kinds. False when
  // the pattern (the folder's path, then "*.*") would pass 260 characters:
  // the search then finds nothing rather than a shortened folder's entries.
  bool Begin(const FileSpec& folder, uint16_t kindMask);
  // True when another entry of a kind in the mask was found.
  bool Next();
  // The entry found, as a full path in the folder; empty after the end.
  void Entry(FileSpec& spec) const;
  // Closes the search; true when there was nothing to close or it closed.
  bool End();

  const std::string& Pattern() const { return pattern_; }

 private:
  uint16_t mask_ = 0;
  HANDLE handle_ = nullptr;  // none before the first Next
  bool ended_ = false;
  WIN32_FIND_DATA found_{};
  std::string pattern_;
};

// Every entry of the kinds in the folder, in the order the search gives them.
std::vector<FileSpec> ListFolder(const FileSpec& folder, uint16_t kindMask);

// Whether the grids list the file: its name says it is a native layered
// document (".KQD") or a JPEG file (".JPG"), in any case.
bool IsListedPhotoFile(const FileSpec& spec);
// The name shown for a file: its last path part without its extension.
std::string DisplayName(const FileSpec& spec);
// The name the thumbnail library knows a file by: its last path part.
std::string LibraryName(const FileSpec& spec);
