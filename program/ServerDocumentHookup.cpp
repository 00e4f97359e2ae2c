/*
 * Connects the document server to the image document through two hooks, one answering a document's
 * bounds and one its picture as a device-independent bitmap in global memory. Both take the
 * framework's base document and cast it, so a document of another kind gets false or null. The
 * picture goes from the document's preview, through the colour table if indexed, into a memory
 * block that is handed on to the caller.
 */
#include "program/ServerDocumentHookup.h"

#include <cstring>
#include <utility>

#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/GlobalMemory.h"
#include "appframe/ServerGlue.h"

namespace {

bool DocumentBounds(TBaseDocument* document, LongRect& bounds) {
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) return false;
  bounds = image->BoundsRef();
  return true;
}

// The document's composite at its full size as a bottom-up 24-bit DIB (an
// indexed document through its colour table). The document's own preview
// picture is left as it was.
HANDLE RenderDocumentDib(TBaseDocument* document) {
  // A null document also ends here, since dynamic_cast of null gives null.
  auto* image = dynamic_cast<TImageDocument*>(document);
  if (image == nullptr) return nullptr;
  const LongRect bounds = image->BoundsRef();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return nullptr;
  // Kept because RenderRGB leaves its result in the document's preview, from where it is read back
  // below.
  DocumentPreview kept = image->Preview();
  if (!image->RenderRGB(width, height)) return nullptr;
  // Has to be fetched before the kept preview is put back, which replaces it.
  DocumentPreview picture = image->Preview();
  image->SetPreview(std::move(kept));
  if (picture.width != width || picture.height != height) return nullptr;
  const bool indexed = image->Mode() == kModeIndexed;
  const auto& table = image->ColorTable();
  // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
  constexpr size_t kHeaderBytes = 40;
  // Zero-filled, so the header fields not set below and the row padding are 0; a compression field
  // of 0 means uncompressed.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeaderBytes + rowBytes * size_t(height));
  auto* bytes = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  if (bytes == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  auto put32 = [&](size_t at, uint32_t v) {
    // Writes the low byte first, as the header needs, whatever the alignment of the offset.
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, kHeaderBytes);
  put32(4, uint32_t(width));
  // A positive height marks the rows as bottom-up.
  put32(8, uint32_t(height));
  bytes[12] = 1;
  bytes[14] = 24;
  put32(20, uint32_t(rowBytes * size_t(height)));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = picture.rgb.data() + size_t(y) * size_t(width) * 3;
    // The rows are flipped: with a height of 3, source row 0 lands in DIB row 2.
    uint8_t* to = bytes + kHeaderBytes + size_t(height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = from + size_t(x) * 3;
      // The colour table holds 256 reds, then 256 greens, then 256 blues; index 5 reads entries 5,
      // 261 and 517.
      const uint8_t r = indexed ? table[pixel[0]] : pixel[0];
      const uint8_t g = indexed ? table[256 + pixel[0]] : pixel[1];
      const uint8_t b = indexed ? table[512 + pixel[0]] : pixel[2];
      // A 24-bit DIB stores blue first.
      to[size_t(x) * 3] = b;
      to[size_t(x) * 3 + 1] = g;
      to[size_t(x) * 3 + 2] = r;
    }
  }
  GlobalUnlock(block);
  // Returned unlocked and not freed here, so it passes to the caller.
  return block;
}

}  // namespace

void InstallServerDocumentHooks() {
  ServerDocumentServices& services = GetServerDocumentServices();
  services.documentBounds = DocumentBounds;
  services.renderDocumentDib = RenderDocumentDib;
}
