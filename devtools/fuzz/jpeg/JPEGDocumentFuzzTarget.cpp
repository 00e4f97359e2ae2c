// Feeds arbitrary bytes to the JPEG format as a file opened into a new image
// document: the header, the pixels into the document's memory, the
// resolution and the image resources of an APP13 segment.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/JPEGFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  ScratchFile scratch("input.jpg", FuzzBytes(data, size));
  TJPEGFormat format;
  ReadFuzzDocument(format, kJPEGFileType, scratch.ProgramPath());
  return 0;
}
