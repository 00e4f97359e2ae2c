// Feeds arbitrary bytes to the reader of packed DIBs (the clipboard's
// CF_DIB: a BITMAPINFOHEADER, its colour table and the rows) read into a new
// document, and renders what it read as a packed DIB again; refused bitmaps
// are expected.
#include <cstdint>

#include "devtools/fuzz/support/FuzzMemory.h"
#include "formats/clipboard/ClipboardRendering.h"
#include "formats/clipboard/DIBReader.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Clipboard.h"
#include "toolbox/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (InitFailureHandling(), StartFuzzMemory(33554432), true);
  (void)started;
  FuzzDocumentFromBytes(
      FuzzBytes(data, size), [](TImageDocument& document, TStreamReader& reader) { ReadDIB(document, reader); },
      [](TImageDocument& document, TStreamWriter&) {
        ClipboardRenderer renderer;
        if (HANDLE dib = RenderImageForClipboard(renderer, document, CF_DIB)) GlobalFree(dib);
      });
  return 0;
}
