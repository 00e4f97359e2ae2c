/*
 * Looks up ready-made thumbnails by upper-cased file name in a resource module that stays open
 * between Open and Close. Failures come back as error codes or a null picture instead of being
 * raised, so a caller can go on without the library.
 */
#include "guided/thumbnails/ThumbnailLibrary.h"

#include "guided/GuideStrings.h"
#include "guided/thumbnails/FolderSearch.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/ResourceManager.h"

// Only the letters a to z change: "Photo1.jpg" becomes "PHOTO1.JPG", and accented bytes stay as
// they are.
std::string LibraryPictureName(const FileSpec& file) {
  std::string name = LibraryName(file);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

ErrorCode TThumbnailLibrary::Open() {
  FileSpec spec;
  if (GetDataFolderPath(kThumbnailLibraryItem, spec)) return kFileNotFoundErr;
  std::string path;
  if (!IgnoreFailure([&] { path = FileSpecToPath(spec); })) return kBadNameErr;
  return OpenPath(path);
}

ErrorCode TThumbnailLibrary::OpenPath(const std::string& path) {
  // An earlier module is closed first, so a failed open leaves the library closed instead of on
  // the old file.
  Close();
  const int16_t module = OpenResourceModule(path);
  if (module > 0) {
    module_ = module;
    return 0;
  }
  const ErrorCode error = GetResourceError();
  // A failed open that left no resource error still answers non-zero, since 0 means opened.
  return error != 0 ? error : kResFileNotOpen;
}

MemoryHandle TThumbnailLibrary::FindPicture(const FileSpec& file) const {
  if (module_ <= 0) return nullptr;
  const std::string name = LibraryPictureName(file);
  MemoryHandle picture = nullptr;
  // The current module comes back also when the look-up fails.
  IgnoreFailure([&] {
    TSavedResourceModule saved;
    UseResourceModule(module_);
    picture = GetNamedResource(FourCC("PICT"), name);
  });
  return picture;
}

void TThumbnailLibrary::Close() {
  // Zeroing the number afterwards makes a second Close, such as the destructor's, do nothing.
  if (module_ > 0) CloseResourceModule(module_);
  module_ = 0;
}
