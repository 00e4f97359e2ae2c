#pragma once
// A small rendering of channel planes at a fixed size (a layer's or a
// document's thumbnail), kept until its owner says it is stale. The buffer
// is charged to the memory budget. The tracking form also remembers the
// plane it was rendered from and that plane's change count, so that it can
// tell by itself when the plane changed.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/Memory.h"

class TRenderCache {
 public:
  TRenderCache() = default;
  virtual ~TRenderCache();
  TRenderCache(const TRenderCache&) = delete;
  TRenderCache& operator=(const TRenderCache&) = delete;

  // Marked valid and holding a buffer.
  bool IsValid() const { return valid_ && buffer_ != nullptr; }
  void Invalidate(bool freeBuffer);
  void FreeBuffer();
  // Valid, and rendered from this very plane at its present change count.
  bool IsValidFor(const PlaneRef& plane) const;
  // Valid flag, size, kind and a duplicate of the other's buffer; a failed
  // duplication leaves this cache not valid and without a buffer.
  virtual void CopyFrom(const TRenderCache& other);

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
  bool valid_ = false;
  MemoryHandle buffer_ = nullptr;
  int16_t height_ = 0;
  int16_t width_ = 0;
  int32_t kind_ = 1;
};

class TTrackedRenderCache : public TRenderCache {
 public:
  void CopyFrom(const TRenderCache& other) override;
  void RecordSource(const PlaneRef& plane) override;
};

// The caches every document keeps; the last one holds the thumbnail of a
// document without layers.
inline constexpr int kViewRenderCacheCount = 28;
inline constexpr int kDocumentThumbnailCache = 27;
