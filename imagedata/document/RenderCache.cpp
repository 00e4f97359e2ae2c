#include "imagedata/document/RenderCache.h"

#include "toolbox/Failure.h"
#include "toolbox/MemoryBudget.h"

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
