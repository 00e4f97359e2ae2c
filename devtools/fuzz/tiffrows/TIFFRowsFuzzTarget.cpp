// Opens arbitrary bytes as a TIFF file to be written out as a JPEG, as
// kqconvert does: an image that can stay in its file gives its rows from
// there. Its preview and its first rows are read through the row source;
// refused files are expected.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/kqconvert/DocumentFiles.h"
#include "formats/TIFFFormat.h"
#include "imagedata/document/DocumentRowSource.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  RenewFuzzFormatRegistry();
  ScratchFile scratch("input.tif", FuzzBytes(data, size));
  TTIFFFormat::SetRowsFromFile(true);
  IgnoreFailure([&] {
    ImageDocumentHolder document = OpenDocumentFile(scratch.ProgramPath());
    TDocumentRowSource* source = document->RowSource();
    if (source == nullptr) return;
    document->RenderPreview(48, 64);
    const LongRect bounds = document->BoundsRef();
    const int32_t rowBytes = (bounds.right - bounds.left) * document->ColorChannelCount();
    const int32_t rows = std::min(bounds.bottom - bounds.top, 16);
    std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(rows));
    source->ReadRows(0, rows, pixels.data(), rowBytes);
  });
  TTIFFFormat::SetRowsFromFile(false);
  return 0;
}
