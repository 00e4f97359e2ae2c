#include "imagedata/document/RenderCache.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "color/ColorPixels.h"
#include "color/GrayRange.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/DisplayPixelMap.h"
#include "imagedata/ImageMode.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"

namespace {

constexpr ErrorCode kParamErr = -50;

bool IsIndexedOrDuotone(const TImageDocument* document) {
  return document != nullptr && (document->Mode() == kModeIndexed || document->Mode() == kModeDuotone);
}

// A single colour channel of a colour mode, which may be shown in its colour.
bool IsSingleColourChannel(ImageMode mode, int16_t channel) {
  switch (mode) {
    case kModeRGB:
    case kModeLab:
      return channel >= 0 && channel <= 2;
    case kModeCMYK:
      return channel >= 0 && channel <= 3;
    default:
      return false;
  }
}

// Red, green and blue tables that show the channel's samples in its colour.
void BuildChannelColourTables(ImageMode mode, int16_t channel, std::array<uint8_t, 768>& tables) {
  tables.fill(0);
  if (mode == kModeRGB) {
    for (int v = 0; v < 256; ++v) tables[size_t(channel) * 256 + size_t(v)] = uint8_t(v);
  } else if (mode == kModeCMYK) {
    // An ink takes away its complement: cyan red, magenta green, yellow blue,
    // black all three (255 is no ink).
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v)
        tables[size_t(c) * 256 + size_t(v)] = (channel == 3 || channel == c) ? uint8_t(v) : uint8_t(255);
  } else if (mode == kModeLab) {
    std::array<uint8_t, 1024> pixels;
    for (int v = 0; v < 256; ++v) {
      uint8_t* p = &pixels[size_t(v) * 4];
      p[0] = 0;
      p[1] = p[2] = p[3] = 128;
      p[1 + channel] = uint8_t(v);
    }
    LabPixelsToRgb(pixels.data(), 256);
    for (int v = 0; v < 256; ++v)
      for (int c = 0; c < 3; ++c) tables[size_t(c) * 256 + size_t(v)] = pixels[size_t(v) * 4 + 1 + size_t(c)];
  }
}

// Copies an 8-bit plane of height x width into every n-th byte of the
// buffer, starting at byte k.
void CopyIntoBuffer(const TTiledPlane& plane, uint8_t* buffer, int32_t height, int32_t width, int16_t n, int16_t k) {
  const LongRect& bounds = plane.Bounds();
  if (n == 1) {
    CopyPlaneRowsOut(plane, {bounds.top, bounds.left, bounds.top + height, bounds.left + width}, buffer, width);
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int32_t v = 0; v < height; ++v) {
    CopyPlaneRowsOut(plane, {bounds.top + v, bounds.left, bounds.top + v + 1, bounds.left + width}, row.data(), width);
    uint8_t* out = buffer + size_t(v) * size_t(width) * size_t(n) + size_t(k);
    for (int32_t h = 0; h < width; ++h) out[size_t(h) * size_t(n)] = row[size_t(h)];
  }
}

// Holds a handle locked for as long as its pixels are read.
class HandleLock {
 public:
  explicit HandleLock(MemoryHandle handle) : handle_(handle) { LockMemoryHandle(handle_); }
  ~HandleLock() { UnlockMemoryHandle(handle_); }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;

 private:
  MemoryHandle handle_;
};

}  // namespace

RenderCacheServices& GetRenderCacheServices() {
  static RenderCacheServices services;
  return services;
}

TRenderCache::~TRenderCache() { FreeBuffer(); }

void TRenderCache::Invalidate(bool freeBuffer) {
  valid_ = false;
  if (freeBuffer) FreeBuffer();
}

void TRenderCache::FreeBuffer() {
  DisposeBudgetedHandle(buffer_);
  buffer_ = nullptr;
}

bool TRenderCache::IsValidFor(const PlaneRef& plane) const {
  return IsValid() && plane && plane.Get() == source_ && plane->ChangeCount() == sourceStamp_;
}

void TRenderCache::CopyFrom(const TRenderCache& other) {
  FreeBuffer();
  valid_ = other.valid_;
  height_ = other.height_;
  width_ = other.width_;
  kind_ = other.kind_;
  if (other.buffer_ == nullptr) return;
  MemoryHandle copy = other.buffer_;
  FailureFrame frame;
  if (frame.Try([&] { DuplicateBudgetedHandle(copy); })) {
    buffer_ = copy;
  } else {
    frame.Catch();
    valid_ = false;
  }
  frame.Pop();
}

void TRenderCache::StoreRendering(MemoryHandle buffer, int16_t height, int16_t width, int32_t kind) {
  if (buffer != buffer_) FreeBuffer();
  buffer_ = buffer;
  height_ = height;
  width_ = width;
  kind_ = kind;
  valid_ = true;
}

void TRenderCache::Render(const ChannelPlanes& planes, int16_t channel, LongPoint size, const TImageDocument* document,
                          bool cancelAllowed) {
  PollEventsAndCheckCancel(cancelAllowed);
  const RenderCacheServices& services = GetRenderCacheServices();
  if (!services.reducePlane) RaiseFailure(kParamErr, 0);
  const ImageMode mode = document != nullptr ? document->Mode() : ImageMode(kModeGrayscale);
  const ChannelMaskBits mask = ChannelMask(channel);
  const int16_t n = std::max<int16_t>(CountBits(mask), 1);
  const int32_t height = std::clamp<int32_t>(size.v, 1, INT16_MAX);
  const int32_t width = std::clamp<int32_t>(size.h, 1, INT16_MAX);
  const int64_t planeBytes = int64_t(height) * width;
  const int64_t bytes = planeBytes * n;
  const bool indexed = channel == 0 && (mode == kModeIndexed || mode == kModeDuotone);
  const bool inColour = !indexed && CurrentPreferences().channelsDisplay != 0 && IsSingleColourChannel(mode, channel);
  const int64_t total = indexed || inColour ? bytes * 4 : bytes;
  if (total > INT32_MAX) RaiseFailure(kMemFullErr, 0);

  MemoryHandle buffer = NewBudgetedHandle(int32_t(total));
  FailureFrame frame;
  if (!frame.Try([&] {
        HandleLock lock(buffer);
        auto* out = static_cast<uint8_t*>(buffer->data);
        std::memset(out, 0, size_t(total));
        const int16_t layerChannels = document != nullptr ? document->LayerChannelCount() : 0;
        int16_t k = 0;
        for (int16_t i = 0; i < kChannelSlotCount; ++i) {
          if (!ChannelInMask(i, mask)) continue;
          PollEventsAndCheckCancel(cancelAllowed);
          if (!planes[i]) continue;
          const uint8_t background = document != nullptr ? document->ChannelBackgroundValue(0, i) : 255;
          const PlaneRef none;
          const PlaneRef& transparency = i < layerChannels ? planes[kTransparencySlot] : none;
          const PlaneRef reduced =
              services.reducePlane(planes[i], transparency, {height, width}, background, i == 0 && mode == kModeIndexed);
          CopyIntoBuffer(*reduced, out, height, width, n, k);
          ++k;
        }
        if (channel == kCMYKCompositeChannel && document != nullptr &&
            !(document->GrayRange() == DefaultGrayRange())) {
          uint8_t map[256];
          document->GrayRange().BuildLevelMap(DefaultGrayRange(), map);
          for (int64_t b = 0; b < bytes; ++b) out[b] = map[out[b]];
        }
        if (inColour) {
          std::array<uint8_t, 768> tables;
          BuildChannelColourTables(mode, channel, tables);
          for (int c = 0; c < 3; ++c) {
            const uint8_t* table = &tables[size_t(c) * 256];
            uint8_t* to = out + planeBytes * (c + 1);
            for (int64_t p = 0; p < planeBytes; ++p) to[p] = table[out[p]];
          }
        }
      })) {
    DisposeBudgetedHandle(buffer);
  }
  frame.Pop();

  int32_t kind = inColour ? kRenderInColour : kRenderGrey;
  if (indexed) kind = kRenderIndexed;
  else if (channel == kRGBCompositeChannel) kind = kRenderRGB;
  else if (channel == kCMYKCompositeChannel) kind = kRenderCMYK;
  else if (channel == kLabCompositeChannel) kind = kRenderLab;
  StoreRendering(buffer, int16_t(height), int16_t(width), kind);
}

bool TRenderCache::KeepBufferFor(int32_t height, int32_t width, const TImageDocument* document) {
  if (height != height_ || width != width_) FreeBuffer();
  if (kind_ == kRenderIndexed && !IsIndexedOrDuotone(document)) FreeBuffer();
  if (buffer_ != nullptr && buffer_->data == nullptr) FreeBuffer();  // purged
  return buffer_ != nullptr;
}

namespace {

// The description of a locked rendering; an indexed one first gets its
// colour planes from the document's table.
DisplayPixelMap DescribeRendering(int32_t kind, uint8_t* buffer, int32_t height, int32_t width,
                                  const TImageDocument* document) {
  const int32_t planeBytes = height * width;
  DisplayPixelMap map;
  map.bounds = {0, 0, height, width};
  map.baseAddr = buffer;
  map.rowBytes = width;
  switch (kind) {
    case kRenderIndexed: {
      const auto& table = document->ColorTable();
      for (int c = 0; c < 3; ++c) {
        uint8_t* to = buffer + size_t(planeBytes) * size_t(c + 1);
        for (int32_t p = 0; p < planeBytes; ++p) to[p] = table[size_t(c) * 256 + buffer[p]];
      }
      [[fallthrough]];
    }
    case kRenderInColour:
      map.mode = kModeRGB;
      map.baseAddr = buffer + planeBytes;
      map.planeBytes = planeBytes;
      break;
    case kRenderRGB:
    case kRenderLab:
      map.mode = kind == kRenderRGB ? kModeRGB : kModeLab;
      map.colBytes = 3;
      map.rowBytes = width * 3;
      map.planeBytes = 1;
      break;
    case kRenderCMYK:
      map.mode = kModeCMYK;
      map.colBytes = 4;
      map.rowBytes = width * 4;
      map.planeBytes = 1;
      break;
    default:
      map.mode = kModeGrayscale;
      break;
  }
  return map;
}

}  // namespace

void TRenderCache::DrawInto(const ShortRect& rect, const TImageDocument* document) {
  FrameShortRect(rect);
  const ShortRect inside{int16_t(rect.top + 1), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                         int16_t(rect.right - 1)};
  const int32_t height = inside.bottom - inside.top, width = inside.right - inside.left;
  if (!KeepBufferFor(height, width, document)) {
    if (height > 0 && width > 0) FillShortRectWithPattern(inside, kDarkGreyPattern);
    return;
  }
  const auto& display = GetDisplayPixelsEntries().withoutView;
  if (!display) return;
  HandleLock lock(buffer_);
  const DisplayPixelMap map =
      DescribeRendering(kind_, static_cast<uint8_t*>(buffer_->data), height_, width_, document);
  display(map, map.bounds, inside.top, inside.left);
}

bool TRenderCache::CopyOut(const ShortRect& rect, const TImageDocument* document, uint8_t* rows) {
  const int32_t height = rect.bottom - rect.top, width = rect.right - rect.left;
  if (!KeepBufferFor(height, width, document)) return false;
  const auto& convert = GetDisplayPixelsEntries().tiled;
  if (!convert) return false;
  HandleLock lock(buffer_);
  const DisplayPixelMap map =
      DescribeRendering(kind_, static_cast<uint8_t*>(buffer_->data), height_, width_, document);
  return convert(map, map.bounds, 0, 0, rows, (width * 24 + 31) / 32 * 4);
}

void TTrackedRenderCache::Render(const ChannelPlanes& planes, int16_t channel, LongPoint size,
                                 const TImageDocument* document, bool cancelAllowed) {
  TRenderCache::Render(planes, channel, size, document, cancelAllowed);
  if (document != nullptr && channel >= 0 && planes[channel])
    RecordSource(planes[channel]);
  else
    RecordSource(PlaneRef());
}

void TTrackedRenderCache::CopyFrom(const TRenderCache& other) {
  TRenderCache::CopyFrom(other);
  if (const auto* tracked = dynamic_cast<const TTrackedRenderCache*>(&other)) {
    source_ = tracked->source_;
    sourceStamp_ = tracked->sourceStamp_;
  }
}

void TTrackedRenderCache::RecordSource(const PlaneRef& plane) {
  source_ = plane ? plane.Get() : nullptr;
  sourceStamp_ = plane ? plane->ChangeCount() : -1;
}
