// Feeds arbitrary bytes to the readers of what other programs on the desktop
// hand the program: a BMP file or a PNG file from the clipboard, a list of
// dropped file URLs, and a dropped-files block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/ClipboardPictures.h"
#include "platform/display/X11DragDrop.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/shell32/DragDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> dib, file;
  // A BMP read is a packed DIB that is written back as a BMP file.
  if (BmpFileToDib(bytes, dib) && (dib.empty() || !DibToBmpFile(dib, file))) std::abort();
  // A PNG read is a 24-bit DIB: header, then rows of whole 4-byte units.
  if (PngToDib(bytes, dib)) {
    if (dib.size() < 40 || dib[14] != 24) std::abort();
    const uint64_t width = uint64_t(dib[4]) | uint64_t(dib[5]) << 8 | uint64_t(dib[6]) << 16;
    const uint64_t height = uint64_t(dib[8]) | uint64_t(dib[9]) << 8 | uint64_t(dib[10]) << 16;
    if (dib.size() != 40 + (width * 3 + 3) / 4 * 4 * height) std::abort();
  } else if (!dib.empty()) {
    std::abort();
  }
  // Dropped URLs: local absolute paths without zero bytes.
  for (const std::string& path : LocalPathsOfUriList(std::string(bytes.begin(), bytes.end()), "host"))
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
  // A dropped-files block: every name it answers fits what it says.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
    if (size != 0) std::memcpy(GlobalLock(block), data, size), GlobalUnlock(block);
    const UINT count = DragQueryFile(block, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char name[64];
      const UINT length = DragQueryFile(block, i, name, sizeof name);
      if (length >= sizeof name || name[length] != 0) std::abort();
    }
    GlobalFree(block);
  }
  return 0;
}
