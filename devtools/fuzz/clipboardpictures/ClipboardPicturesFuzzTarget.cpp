// Feeds arbitrary bytes to the wrappers that turn what other programs put on
// the desktop's clipboard as "image/tiff" or "image/jpeg" into a packed DIB
// (the input's first byte chooses which). A picture read is a DIB with a
// whole header, which the same wrapper writes back and reads again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/clipboard/DesktopPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  FuzzBytes input(data, size);
  const bool jpeg = FuzzChoice(input, 2) == 1;
  const PictureBytes bytes(input.begin(), input.end());
  PictureBytes dib;
  if (!(jpeg ? JPEGToDib(bytes, dib) : TIFFToDib(bytes, dib))) return 0;
  if (dib.size() < 40) std::abort();
  PictureBytes file, again;
  if (!(jpeg ? DibToJPEG(dib, file) : DibToTIFF(dib, file))) std::abort();
  if (!(jpeg ? JPEGToDib(file, again) : TIFFToDib(file, again))) std::abort();
  // The header's width and height survive.
  for (size_t i = 4; i < 12; ++i)
    if (again[i] != dib[i]) std::abort();
  return 0;
}
