// Feeds arbitrary bytes to the JPEG format as a file opened into a new image
// document: the header, the pixels into the document's memory, the
// resolution and the image resources of an APP13 segment.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/JPEGFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/FileObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  ScratchFile scratch("input.jpg", FuzzBytes(data, size));
  auto file = NewOpenFileObject(kJPEGFileType, 0, true, kResourceUnused, false, false);
  file->SetName(scratch.ProgramPath());
  if (file->Open() != 0) return 0;
  auto* document = new TImageDocument;
  RunCaught([&] {
    document->Initialize(nullptr, -1);
    TJPEGFormat format;
    format.ReadFile(document, file.get());
    format.AfterRead();
  });
  file->CloseAll();
  document->Free();
  return 0;
}
