// Feeds arbitrary bytes to the image-resource section reader, then each
// block the program knows to the reader of its data (the file information
// and the screens included).
#include <cstdint>

#include "color/HalftoneScreen.h"
#include "formats/FileFormat.h"
#include "formats/ImageResourceBlocks.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/document/FileInfo.h"
#include "toolbox/Failure.h"

namespace {

// Takes one block out of the format and runs the reader matching its id over it; an id the section
// didn't contain gives null and is skipped.
void ReadBlock(TFileFormat& format, int16_t id) {
  ResourceData data = format.TakeResource(kImageResourceSignature, id);
  if (data == nullptr) return;
  const int32_t length = int32_t(ResourceBytes(data).size());
  // Declared after data, so it is destroyed first, while the bytes it reads still exist.
  StreamReaderHolder reader(NewHandleReadStream(data.get()));
  // A failure ends this block only; the caller goes on to the next id.
  IgnoreFailure([&] {
    switch (id) {
      case kResolutionResource: ReadResolutionBlock(*reader); break;
      case kChannelNamesResource: ReadChannelNamesBlock(*reader, length, true, 24); break;
      case kChannelDisplayResource: ReadChannelDisplayBlock(*reader, length, true, 24); break;
      case kBorderResource: {
        WidthSetting border;
        ReadBorderBlock(*reader, border);
        break;
      }
      case kPrintFlagsResource: {
        // Zeroed first, so fields the reader doesn't reach are not left indeterminate.
        PrintFlags flags{};
        ReadPrintFlagsBlock(*reader, length, flags);
        break;
      }
      case kPrintFlagsAndBleedResource: {
        PrintFlags flags{};
        WidthSetting bleed;
        ReadPrintFlagsAndBleedBlock(*reader, length, flags, bleed);
        break;
      }
      case kGrayRangeResource: ReadGrayRangeBlock(*reader); break;
      case kQuickMaskResource: ReadQuickMaskBlock(*reader, length); break;
      case kLayerNamesResource: ReadLayerNamesBlock(*reader, 8); break;
      case kCurrentLayerResource: ReadCurrentLayerBlock(*reader, length, 8); break;
      case kLayerGroupsResource: ReadLayerGroupsBlock(*reader, 8); break;
      case kLayerClippingResource: ReadLayerClippingBlock(*reader, 8); break;
      case kThumbnailResource: ReadThumbnailBlock(*reader, length); break;
      case kCaptionResource: ReadCaptionBlock(*reader); break;
      case kCaptionTextResource: ReadCaptionTextBlock(*reader, length); break;
      case kFileInfoResource: {
        TFileInfo record;
        record.ReadIPTC(*reader);
        break;
      }
      case kGrayScreenResource: {
        THalftoneScreenSpec spec;
        spec.Read(*reader);
        break;
      }
      // Both ids hold a set of screens and share one reader.
      case kColorScreensResource:
      case kDuotoneScreensResource: {
        TScreenSet set;
        set.Read(*reader);
        break;
      }
      // Each id the caller passes has a case above. A new block needs a case here and an entry in
      // the caller's list, or it is never read.
      default: break;
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  // The cap of 1 MiB also keeps the casts of size to int32_t in range.
  if (size > (1u << 20)) return 0;
  MemoryHandle handle = NewMemoryHandle(int32_t(size));
  if (handle == nullptr) return 0;
  // An empty input skips the copy but still goes through the section reader, with length 0.
  if (size > 0) std::copy(data, data + size, HandleData(handle));
  {
    FailureFrame outer;  // not the outermost frame: failures show no alert
    TFileFormat format;
    StreamReaderHolder reader(NewHandleReadStream(handle));
    // A section that fails partway is not given up: the loop below still asks for every id and
    // reads whatever blocks the format holds by then.
    IgnoreFailure([&] { format.ReadImageResources(*reader, int32_t(size)); });
    for (int16_t id : {kResolutionResource, kChannelNamesResource, kChannelDisplayResource, kBorderResource,
                       kPrintFlagsResource, kPrintFlagsAndBleedResource, kGrayRangeResource, kQuickMaskResource,
                       kLayerNamesResource, kCurrentLayerResource, kLayerGroupsResource, kLayerClippingResource,
                       kThumbnailResource, kCaptionResource, kCaptionTextResource, kFileInfoResource,
                       kGrayScreenResource, kColorScreensResource, kDuotoneScreensResource})
      ReadBlock(format, id);
    // Popped only after the last block, so that each IgnoreFailure above runs inside this frame.
    outer.Pop();
  }
  // The handle belongs to this function and goes last: the scope above has already ended the
  // reader working on it.
  DisposeMemoryHandle(handle);
  return 0;
}
