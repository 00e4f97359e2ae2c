/*
 * Carries a document's pseudo-resources into and out of image-resource blocks. Apply rebuilds the
 * list from the blocks, Estimate announces their sizes, and Write makes them by walking types and
 * handles in the same order. Estimate and Write must agree on the size of a block, and Write and
 * Apply on its layout.
 */
#include "plugins/resources/PseudoResourceLink.h"

#include <cstring>

#include "imagedata/document/ImageDocument.h"
#include "plugins/modules/PropertyList.h"
#include "plugins/resources/PseudoResourceList.h"
#include "toolbox/Failure.h"

namespace {

constexpr int32_t kTypeBytes = 4;

// Null for a document of another kind; the three methods then do nothing.
TImageDocument* ImageDocumentOf(TBaseDocument* document) { return dynamic_cast<TImageDocument*>(document); }

}  // namespace

void TPseudoResourceLink::Apply(TBaseDocument* base, TFileFormat& format) {
  TImageDocument* document = ImageDocumentOf(base);
  if (document == nullptr) return;
  SetFormat(&format);
  // The new list is set before any block is read, so a file without such blocks leaves the
  // document with an empty list, not its former one.
  SetDocumentPseudoResources(*document, std::make_unique<PseudoResourceList>());
  PseudoResourceList& list = *document->PseudoResources();
  for (int16_t id = kFirstPseudoResourceBlock; id <= kLastPseudoResourceBlock; ++id) {
    ResourceData block = ImportResources(kImageResourceSignature, id, nullptr);
    if (block == nullptr) break;
    const std::span<const uint8_t> bytes = ResourceBytes(block);
    // Too short to hold a type, but the id is present, so reading goes on. A block of exactly 4
    // bytes gives an empty resource.
    if (bytes.size() <= 3) continue;
    const auto type = FourCharCode(ReadLittle32(bytes.data()));
    ResourceData resource = ResourceDataFromBytes(bytes.subspan(kTypeBytes));
    // Add copies the bytes, so `resource` may be released at the end of each round.
    list.Add(type, resource.get());
  }
}

void TPseudoResourceLink::Estimate(TBaseDocument* base, TFileFormat& format) {
  TImageDocument* document = ImageDocumentOf(base);
  if (document == nullptr || document->PseudoResources() == nullptr) return;
  SetFormat(&format);
  for (const auto& types : document->PseudoResources()->Types())
    for (MemoryHandle handle : types->Handles())
      AddBlockSize(kImageResourceSignature, GetHandleLogicalSize(handle) + kTypeBytes, 0);
}

void TPseudoResourceLink::Write(TBaseDocument* base, TFileFormat& format) {
  TImageDocument* document = ImageDocumentOf(base);
  if (document == nullptr || document->PseudoResources() == nullptr) return;
  SetFormat(&format);
  // Ids run on across types: two resources of one type and one of the next take 4000, 4001 and
  // 4002. The list's limit of 1,000 resources keeps the last id at 4999.
  int16_t id = kFirstPseudoResourceBlock;
  for (const auto& types : document->PseudoResources()->Types()) {
    for (MemoryHandle handle : types->Handles()) {
      const int32_t size = GetHandleLogicalSize(handle);
      ResourceData block = NewResourceData(size + kTypeBytes);
      uint8_t* bytes = HandleData(block.get());
      WriteLittle32(bytes, types->Type());
      if (size > 0) std::memcpy(bytes + kTypeBytes, HandleData(handle), size_t(size));
      WriteBlock(std::move(block), kImageResourceSignature, id++, CountedString());
    }
  }
}

// The static is built on the first call only, so calling again makes no second link.
void InstallPseudoResourceLink() { static TPseudoResourceLink link; }
