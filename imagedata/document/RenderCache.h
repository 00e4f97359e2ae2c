#pragma once
// A small rendering of channel planes at a fixed size (a layer's, a layer
// mask's or a document's thumbnail), kept until its owner says it is stale,
// drawn framed into a rectangle of the current port or copied out as 24-bit
// rows. The buffer is charged to the memory budget. The tracking form also
// remembers the plane it was rendered from and that plane's change count, so
// that it can tell by itself when the plane changed.
#include <cstdint>
#include <functional>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"
#include "toolbox/Memory.h"
#include "toolbox/ShortRect.h"

class TImageDocument;

// Buffer layouts (w x h pixels).
enum : int32_t {
  kRenderGrey = 1,      // one plane
  kRenderIndexed = 2,   // the index plane, then red, green and blue planes filled when drawn
  kRenderRGB = 3,       // interleaved R, G, B
  kRenderCMYK = 4,      // interleaved C, M, Y, K
  kRenderInColour = 7,  // the channel's plane, then its red, green and blue planes
  kRenderLab = 9,       // interleaved L, a, b
};

class TRenderCache {
 public:
  TRenderCache() = default;
  virtual ~TRenderCache();
  TRenderCache(const TRenderCache&) = delete;
  TRenderCache& operator=(const TRenderCache&) = delete;

  // Reduces the channel's planes (a channel index, or -1, -2, -3 for the
  // RGB, CMYK and Lab composites) to the size (v rows, h columns) over the
  // channels' background, polling for cancel. Without a document the planes
  // are grey. A failure (no memory, a cancel, an interruption) passes on
  // and leaves the cache as it was.
  virtual void Render(const ChannelPlanes& planes, int16_t channel, LongPoint size, const TImageDocument* document,
                      bool cancelAllowed = true);

  // Marked valid and holding a buffer.
  bool IsValid() const { return valid_ && buffer_ != nullptr; }
  void Invalidate(bool freeBuffer);
  void FreeBuffer();
  // Valid, and rendered from this very plane at its present change count.
  bool IsValidFor(const PlaneRef& plane) const;
  // Valid flag, size, kind and a duplicate of the other's buffer; a failed
  // duplication leaves this cache not valid and without a buffer.
  virtual void CopyFrom(const TRenderCache& other);

  // Frames the rectangle and draws the rendering inside it. A rendering of
  // another size than the inside, or an indexed one for a document no longer
  // indexed, is let go; then the inside gets the grey stale pattern.
  void DrawInto(const ShortRect& rect, const TImageDocument* document);
  // The rendering as 24-bit rows (blue, green, red; each row padded to 4
  // bytes) for a rectangle of the rendering's size; false when there is no
  // rendering to copy.
  bool CopyOut(const ShortRect& rect, const TImageDocument* document, uint8_t* rows);

  // What a rendering stores: the new buffer (owned from now on; the old one
  // is freed), its size and layout kind. The cache becomes valid.
  void StoreRendering(MemoryHandle buffer, int16_t height, int16_t width, int32_t kind);
  // The tracking form records the plane rendered (none: forgets it).
  virtual void RecordSource(const PlaneRef& plane) { (void)plane; }

  MemoryHandle Buffer() const { return buffer_; }
  int16_t Height() const { return height_; }
  int16_t Width() const { return width_; }
  int32_t Kind() const { return kind_; }

 protected:
  const TTiledPlane* source_ = nullptr;
  int32_t sourceStamp_ = -1;

 private:
  // Lets go of a buffer that cannot serve a rectangle of this size (or an
  // indexed rendering without an indexed document); true when one remains.
  bool KeepBufferFor(int32_t height, int32_t width, const TImageDocument* document);

  bool valid_ = false;
  MemoryHandle buffer_ = nullptr;
  int16_t height_ = 0;
  int16_t width_ = 0;
  int32_t kind_ = kRenderGrey;
};

class TTrackedRenderCache : public TRenderCache {
 public:
  void Render(const ChannelPlanes& planes, int16_t channel, LongPoint size, const TImageDocument* document,
              bool cancelAllowed = true) override;
  void CopyFrom(const TRenderCache& other) override;
  void RecordSource(const PlaneRef& plane) override;
};

// The caches every document keeps; the last one holds the thumbnail of a
// document without layers.
inline constexpr int kViewRenderCacheCount = 28;
inline constexpr int kDocumentThumbnailCache = 27;

// The plane reduction the image operations register at start-up: a new
// 8-bit plane of the size (v rows, h columns) from the source, laid over the
// background value where a transparency plane is given; index planes are
// sampled without mixing their values.
struct RenderCacheServices {
  std::function<PlaneRef(const PlaneRef& source, const PlaneRef& transparency, LongPoint size, uint8_t background,
                         bool index)>
      reducePlane;
};
RenderCacheServices& GetRenderCacheServices();
