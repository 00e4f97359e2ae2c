#pragma once
// The thumbnail library: a resource module of ready-made thumbnail pictures
// ('PICT' resources named after the files they show, upper-cased), the path
// of data item 120. A picture found there is cheap; the grids make the
// others from the files.
#include <cstdint>
#include <string>

#include "toolbox/ErrorCodes.h"
#include "toolbox/FileSpec.h"
#include "toolbox/Memory.h"

constexpr int16_t kThumbnailLibraryItem = 120;

class TThumbnailLibrary {
 public:
  TThumbnailLibrary() = default;
  ~TThumbnailLibrary() { Close(); }
  TThumbnailLibrary(const TThumbnailLibrary&) = delete;
  TThumbnailLibrary& operator=(const TThumbnailLibrary&) = delete;

  // Opens the library of data item 120; answers the resource error (0 when
  // it opened).
  ErrorCode Open();
  ErrorCode OpenPath(const std::string& path);
  // The library's picture of the file, or none. The caller releases it as a
  // resource.
  MemoryHandle FindPicture(const FileSpec& file) const;
  // Made pictures are not kept.
  void StorePicture(const FileSpec&, MemoryHandle) {}
  void Close();
  int16_t Module() const { return module_; }

 private:
  int16_t module_ = 0;
};

// The library's name of a file: its name without its folders, upper-cased
// character by character.
std::string LibraryPictureName(const FileSpec& file);
