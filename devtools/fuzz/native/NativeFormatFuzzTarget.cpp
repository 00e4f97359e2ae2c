// Feeds arbitrary bytes to the native format's reader as a file opened into
// a new image document, then reports damaged data as the document would. The
// virtual memory keeps its pages in memory, limited so that large images and
// layers fail as a full scratch disk does.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/NativeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  ScratchFile scratch("input.kqd", FuzzBytes(data, size));
  TNativeFormat format(TNativeFormat::Kind::kProduct);
  ReadFuzzDocument(format, kNativeFileType, scratch.ProgramPath());
  return 0;
}
