// Feeds arbitrary bytes to the TIFF reader as a file opened into a new
// document, and writes what it read back out; refused files are expected.
#include <cstdint>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (InitFailureHandling(), StartFuzzMemory(33554432), InstallTIFFStripRoutines(), true);
  (void)started;
  FuzzDocumentFromBytes(
      FuzzBytes(data, size),
      [](TImageDocument& document, TStreamReader& reader) {
        TTIFFFormat format;
        ReadTIFF(document, reader, &format, true);
        format.ReleaseWorkData();
      },
      [](TImageDocument& document, TStreamWriter& writer) {
        WriteTIFF(document, writer, TIFFWriteParameters{true, true, 0, nullptr, 0});
      });
  return 0;
}
