// Feeds arbitrary bytes to the scratch file reader ('8BSR') over a 20 x 30
// RGB scratch image: the version word, then three planes that must match
// the image. Whatever was read is written back.
#include <cstdint>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "imageviews/palettes/ScratchImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (InitFailureHandling(), StartFuzzMemory(8388608), true);
  (void)started;
  if (size > (1 << 20)) return 0;
  FuzzDocumentFromBytes(
      FuzzBytes(data, size),
      [](TImageDocument& document, TStreamReader& reader) {
        document.InitializeImage(20, 30, kModeRGB, 8, 72 << 16, 3, true);
        ReadScratchFile(reader, document);
      },
      [](TImageDocument& document, TStreamWriter& writer) { WriteScratchFile(writer, document); });
  return 0;
}
