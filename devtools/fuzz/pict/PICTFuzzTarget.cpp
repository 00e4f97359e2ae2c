// Feeds arbitrary bytes to the PICT reader as a picture (without the file's
// 512-byte header) read into a new document, and writes what it read back
// out as a picture; refused pictures are expected.
#include <cstdint>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "formats/pict/PICTReader.h"
#include "formats/pict/PICTWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (InitFailureHandling(), StartFuzzMemory(33554432), true);
  (void)started;
  FuzzDocumentFromBytes(
      FuzzBytes(data, size),
      [](TImageDocument& document, TStreamReader& reader) {
        PICTReadResult result;
        ReadPICT(result, document, reader);
      },
      [](TImageDocument& document, TStreamWriter& writer) {
        PICTWriterState state;
        state.Initialize();
        WritePICT(state, document, writer);
      });
  return 0;
}
