#include "tools/MoveFeedback.h"

#include <algorithm>
#include <cstring>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/gdi/BitmapBits.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PixelTransfer.h"
#include "tools/MoveCommand.h"
#include "views/OffscreenBuffer.h"
#include "views/RasterView.h"

namespace {

constexpr int16_t kScreenDepth = 32;
constexpr int32_t kUpdateMargin = 32;
constexpr int32_t kScreenMargin = 64;

LongRect Grown(const LongRect& r, int32_t by) { return {r.top - by, r.left - by, r.bottom + by, r.right + by}; }
int64_t Area(const LongRect& r) { return r.IsEmpty() ? 0 : int64_t(r.bottom - r.top) * (r.right - r.left); }

// The selection (or, without one, the layer's transparency when the view
// targets the composite) as the drag sees it: its area in the image and its
// mask (none: every pixel of the area).
struct DraggedShape {
  LongRect area;
  PlaneRef mask;
  PlaneRef transparency;
};

DraggedShape ShapeToDrag(TRasterView* view, TImageDocument* document, bool clipToImage) {
  DraggedShape shape;
  const ChannelMaskBits target = ViewTargetMask(view, document);
  if (document->HasSelection()) {
    bool isFull = false;
    if (clipToImage)
      document->GetSelectionAreaClipped(shape.area, shape.mask, isFull);
    else
      document->GetSelectionArea(shape.area, shape.mask, isFull);
    if (isFull) shape.mask = PlaneRef();
  } else {
    shape.area = document->BoundsRef();
  }
  const TLayeredImage* image = document->GetLayeredImage();
  if (!document->IsFlat() && TargetsWholeLayer(document, target)) {
    const PlaneRef& transparency = document->FloatChannelsMatch(target) && image->HasFloat()
                                       ? image->GetFloat()->GetChannelRef(kTransparencySlot)
                                       : image->GetChannelRef(kTransparencySlot);
    if (transparency) {
      LongRect content = shape.area.Intersect(transparency->Bounds());
      transparency->TrimToContent(content, 0);
      shape.area = content;
      shape.transparency = transparency;
    }
  }
  return shape;
}

// The plane's values over the rectangle (0 outside the plane).
std::vector<uint8_t> ReadPlane(const PlaneRef& plane, const LongRect& rect) {
  const int32_t width = rect.right - rect.left;
  std::vector<uint8_t> values(size_t(Area(rect)), 0);
  const LongRect inside = rect.Intersect(plane->Bounds());
  if (inside.IsEmpty()) return values;
  const int32_t insideWidth = inside.right - inside.left;
  std::vector<uint8_t> rows(size_t(Area(inside)));
  CopyPlaneRowsOut(*plane, inside, rows.data(), insideWidth);
  for (int32_t v = inside.top; v < inside.bottom; ++v)
    std::memcpy(&values[size_t(v - rect.top) * size_t(width) + size_t(inside.left - rect.left)],
                &rows[size_t(v - inside.top) * size_t(insideWidth)], size_t(insideWidth));
  return values;
}

// For every view pixel of the view rectangle, whether the image pixel under
// it passes: the value is at least the threshold in each plane given.
std::vector<uint8_t> ReduceToView(TRasterView* view, const LongRect& viewRect, const std::vector<const PlaneRef*>& planes,
                                  const std::vector<uint8_t>& thresholds) {
  const int32_t width = viewRect.right - viewRect.left, height = viewRect.bottom - viewRect.top;
  std::vector<uint8_t> out(size_t(width) * size_t(height), 1);
  const LongRect imageRect = view->ViewToImageRect(viewRect);
  std::vector<int32_t> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x)
    columns[size_t(x)] = view->ViewToImagePoint({viewRect.top, viewRect.left + x}).h - imageRect.left;
  for (size_t p = 0; p < planes.size(); ++p) {
    const std::vector<uint8_t> values = ReadPlane(*planes[p], imageRect);
    const int32_t imageWidth = imageRect.right - imageRect.left;
    for (int32_t y = 0; y < height; ++y) {
      const int32_t row = view->ViewToImagePoint({viewRect.top + y, viewRect.left}).v - imageRect.top;
      if (row < 0 || row >= imageRect.bottom - imageRect.top) continue;
      const uint8_t* source = &values[size_t(row) * size_t(imageWidth)];
      uint8_t* target = &out[size_t(y) * size_t(width)];
      for (int32_t x = 0; x < width; ++x) {
        const int32_t c = columns[size_t(x)];
        if (c < 0 || c >= imageWidth || source[c] < thresholds[p]) target[x] = 0;
      }
    }
  }
  return out;
}

// Copies the buffer's pixels (view coordinates) onto the window.
void CopyToWindow(TRasterView* view, TOffscreenBuffer* buffer, const LongRect& viewRect) {
  if (viewRect.IsEmpty() || !view->FocusDrawing()) return;
  DrawingPort* window = GetCurrentPort();
  if (window == nullptr) return;
  const ShortRect from = viewRect.OffsetBackCopy(buffer->Origin()).ToShortRect();
  const ShortRect to = viewRect.OffsetBackCopy(view->GetLongOffset()).ToShortRect();
  TransferPortPixelsRect(buffer->Port(), window, from, to, kTransferCopy, nullptr);
}

// The bitmap's width in pixels (its rows as GetBitmapBits gives them).
int32_t BitmapWidth(TOffscreenBuffer* buffer) { return buffer->Port()->pixels->bitmapWidth; }

// Renders the view's picture of the rectangle into the buffer (a port of
// the screen's kind, drawn through the display) and reads its pixels out.
void RenderInto(TRasterView* view, TOffscreenBuffer* buffer, const LongRect& viewRect, std::vector<uint32_t>& pixels) {
  PortPixelRecord* record = buffer->Lock();
  view->RenderImageRect(viewRect.OffsetBackCopy(buffer->Origin()), record, buffer->Origin());
  buffer->Unlock();
  const size_t count = size_t(BitmapWidth(buffer)) * size_t(record->bitmapHeight);
  if (record->bitmap == nullptr || count == 0) RaiseFailure(kMemFullErr, 0);
  pixels.resize(count);
  GetBitmapBits(record->bitmap, LONG(count * 4), pixels.data());
}

// A buffer of the screen's depth for the view rectangle.
TOffscreenBuffer* NewScreenBuffer(const LongRect& rect) {
  return NewOffscreenBuffer(rect, 0, GetMainScreenDevice(), false);
}

}  // namespace

MoveFeedback::~MoveFeedback() { Free(); }

int64_t MoveFeedback::ImageBytesNeeded(int64_t draggedPixels, int64_t screenPixels, int16_t depth, bool withMask) {
  return ((draggedPixels + 2 * screenPixels) * depth + (withMask ? draggedPixels : 0)) >> 3;
}

void MoveFeedback::Free() {
  if (dragImage_ != nullptr) dragImage_->Free();
  if (work_ != nullptr) work_->Free();
  dragImage_ = work_ = nullptr;
  mask_.clear();
  dragPixels_.clear();
  workPixels_.clear();
  outline_.clear();
}

void MoveFeedback::Begin(TRasterView* view, LongPoint first, bool outlineOnly) {
  Free();
  view_ = view;
  document_ = view->Document();
  lastDrawn_ = lastUpdate_ = {};
  // The limit: the first point plus and minus the view's visible size and
  // 16 pixels, on whole image pixels.
  const LongRect visible = view->GetVisibleRect();
  const int32_t dv = (visible.bottom - visible.top) + 16, dh = (visible.right - visible.left) + 16;
  LongRect limit{first.v - dv, first.h - dh, first.v + dv, first.h + dh};
  limit = view->ImageToViewRect(Grown(view->ViewToImageRect(limit), 1));
  image_ = !outlineOnly && PrepareImage(first, limit);
  if (!image_) PrepareOutline(limit);
}

bool MoveFeedback::PrepareImage(LongPoint, const LongRect& limit) {
  FailureFrame frame;
  bool ok = false;
  if (!frame.Try([&] {
        const ChannelMaskBits target = view_->TargetMask();
        if (view_->GetShownChannels() != target) return;
        const TLayeredImage* image = document_->GetLayeredImage();
        if (!document_->IsFlat() && !image->IsLayerVisible(image->GetCurrentLayerIndex())) return;
        const bool floatHolds = document_->FloatChannelsMatch(target);
        const DraggedShape shape = ShapeToDrag(view_, document_, !floatHolds);
        if (shape.area.IsEmpty()) return;
        dragged_ = view_->ImageToViewRect(shape.area).Intersect(limit);
        if (dragged_.IsEmpty()) return;
        viewLimit_ = floatHolds && image->HasFloat() ? view_->ImageToViewRect(image->GetFloat()->Bounds())
                                                     : view_->ImageToViewRect(document_->BoundsRef());
        const LongRect visible = view_->GetVisibleRect();
        if (viewLimit_.IsEmpty() || visible.IsEmpty()) return;
        const int64_t screenH = std::min<int64_t>({visible.bottom - visible.top, viewLimit_.bottom - viewLimit_.top,
                                                  dragged_.bottom - dragged_.top + kScreenMargin});
        const int64_t screenW = std::min<int64_t>({visible.right - visible.left, viewLimit_.right - viewLimit_.left,
                                                  dragged_.right - dragged_.left + kScreenMargin});
        const bool withMask = bool(shape.mask) || bool(shape.transparency);
        const int64_t need = ImageBytesNeeded(Area(dragged_), screenH * screenW, kScreenDepth, withMask);
        // The buffers reserve their memory from the store: what it can still
        // give counts as well as the free memory.
        const int64_t available = std::min<int64_t>(VMAvailableBytes(), VMStoreFreeBytes());
        if (available < need + need / 16) RaiseFailure(kMemFullErr, 0);
        if (withMask) {
          std::vector<const PlaneRef*> planes;
          std::vector<uint8_t> thresholds;
          if (shape.mask) {
            planes.push_back(&shape.mask);
            thresholds.push_back(document_->SelectionIsEmpty() ? 1 : 128);
          }
          if (shape.transparency) {
            planes.push_back(&shape.transparency);
            thresholds.push_back(128);
          }
          mask_ = ReduceToView(view_, dragged_, planes, thresholds);
        }
        dragImage_ = NewScreenBuffer(dragged_);
        RenderInto(view_, dragImage_, dragged_, dragPixels_);
        work_ = NewScreenBuffer(visible);
        ok = true;
      })) {
    frame.Catch();
  }
  frame.Pop();
  if (!ok) Free();
  return ok;
}

void MoveFeedback::PrepareOutline(const LongRect& limit) {
  const bool floatHolds = document_->FloatChannelsMatch(view_->TargetMask());
  DraggedShape shape = ShapeToDrag(view_, document_, !floatHolds);
  PlaneRef mask = shape.mask ? shape.mask : shape.transparency;
  if (mask) {
    LongRect content = shape.area;
    mask->TrimToContent(content, 0);
    if (content.IsEmpty()) {
      shape.area = document_->BoundsRef();
      mask = PlaneRef();
    } else {
      shape.area = content;
    }
  }
  const LongRect area = view_->ImageToViewRect(shape.area);
  dragged_ = area.Intersect(limit);
  outline_.clear();
  if (!mask || dragged_.IsEmpty()) {
    dragged_ = area;
    return;
  }
  const bool empty = document_->SelectionIsEmpty();
  const std::vector<uint8_t> inside =
      ReduceToView(view_, dragged_, {&mask}, {uint8_t(empty ? 1 : 128)});
  const int32_t width = dragged_.right - dragged_.left, height = dragged_.bottom - dragged_.top;
  outlineRowBytes_ = uint16_t((width + 31) / 32 * 4);
  outline_.assign(size_t(outlineRowBytes_) * size_t(height), 0);
  auto in = [&](int32_t y, int32_t x) {
    return y >= 0 && x >= 0 && y < height && x < width && inside[size_t(y) * size_t(width) + size_t(x)] != 0;
  };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (in(y, x) && (!in(y - 1, x) || !in(y + 1, x) || !in(y, x - 1) || !in(y, x + 1)))
        outline_[size_t(y) * outlineRowBytes_ + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
}

void MoveFeedback::Draw(LongPoint offset) {
  if (view_ == nullptr) return;
  if (image_)
    DrawImage(offset);
  else
    DrawOutline(offset);
}

void MoveFeedback::DrawImage(LongPoint offset) {
  const LongRect visible = view_->GetVisibleRect();
  const LongRect moved = dragged_.OffsetCopy(offset);
  const LongRect update = Grown(moved, kUpdateMargin).Intersect(viewLimit_).Intersect(visible).Intersect(work_->Bounds());
  // The old drawing goes where the new one does not cover it.
  const LongRect region = lastUpdate_.IsEmpty() ? update : update.Union(lastUpdate_).Intersect(work_->Bounds());
  lastUpdate_ = update;
  lastDrawn_ = moved.Intersect(update);
  if (region.IsEmpty()) return;
  ComposeImageStep(view_, work_, workPixels_, dragPixels_, BitmapWidth(dragImage_), mask_, dragged_, offset, region);
  CopyToWindow(view_, work_, region);
}

void MoveFeedback::ComposeImageStep(TRasterView* view, TOffscreenBuffer* work, std::vector<uint32_t>& workPixels,
                                    const std::vector<uint32_t>& dragPixels, int32_t dragWidth,
                                    const std::vector<uint8_t>& mask, const LongRect& dragged, LongPoint offset,
                                    const LongRect& region) {
  // The view's own picture under the feedback, then the dragged pixels
  // through their mask.
  RenderInto(view, work, region, workPixels);
  const LongRect moved = dragged.OffsetCopy(offset);
  const LongRect shown = moved.Intersect(region);
  const int32_t width = dragged.right - dragged.left;
  const int32_t workWidth = BitmapWidth(work);
  const LongRect& w = work->Bounds();
  const int32_t count = shown.right - shown.left;
  for (int32_t v = shown.top; v < shown.bottom; ++v) {
    const size_t dragRow = size_t(v - offset.v - dragged.top), dragColumn = size_t(shown.left - offset.h - dragged.left);
    const uint32_t* source = &dragPixels[dragRow * size_t(dragWidth) + dragColumn];
    uint32_t* target = &workPixels[size_t(v - w.top) * size_t(workWidth) + size_t(shown.left - w.left)];
    if (mask.empty()) {
      std::memcpy(target, source, size_t(count) * 4);
      continue;
    }
    const uint8_t* bits = &mask[dragRow * size_t(width) + dragColumn];
    for (int32_t i = 0; i < count; ++i)
      if (bits[i] != 0) target[i] = source[i];
  }
  PortPixelRecord* record = work->Port()->pixels;
  SetBitmapBits(record->bitmap, DWORD(workPixels.size() * 4), workPixels.data());
}

void MoveFeedback::XorOutline(LongPoint offset) {
  if (!view_->FocusDrawing()) return;
  DrawingPort* window = GetCurrentPort();
  if (window == nullptr) return;
  const LongRect visible = view_->GetVisibleRect();
  const LongRect moved = dragged_.OffsetCopy(offset);
  const LongPoint windowOffset = view_->GetLongOffset();
  if (outline_.empty()) {
    // The frame of the rectangle; a thin one is solid.
    std::vector<LongRect> parts;
    if (moved.bottom - moved.top > 2 && moved.right - moved.left > 2) {
      parts = {{moved.top, moved.left, moved.top + 1, moved.right},
               {moved.bottom - 1, moved.left, moved.bottom, moved.right},
               {moved.top + 1, moved.left, moved.bottom - 1, moved.left + 1},
               {moved.top + 1, moved.right - 1, moved.bottom - 1, moved.right}};
    } else {
      parts = {moved};
    }
    static uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (const LongRect& part : parts) {
      const LongRect clipped = part.Intersect(visible);
      for (int32_t v = clipped.top; v < clipped.bottom; ++v)
        for (int32_t h = clipped.left; h < clipped.right; h += 32) {
          const int32_t end = std::min(clipped.right, h + 32);
          OneBitBitmap bits{ones, 4, {0, 0, 1, int16_t(end - h)}};
          const ShortRect to = LongRect{v, h, v + 1, end}.OffsetBackCopy(windowOffset).ToShortRect();
          TransferPortPixelsRect(&bits, window, {0, 0, 1, int16_t(end - h)}, to, kTransferXor, nullptr);
        }
    }
    return;
  }
  const LongRect shown = moved.Intersect(visible);
  if (shown.IsEmpty()) return;
  const int32_t width = dragged_.right - dragged_.left, height = dragged_.bottom - dragged_.top;
  OneBitBitmap bits{outline_.data(), outlineRowBytes_, {0, 0, int16_t(height), int16_t(width)}};
  const LongRect from = shown.OffsetBackCopy(LongPoint{moved.top, moved.left});
  TransferPortPixelsRect(&bits, window, from.ToShortRect(), shown.OffsetBackCopy(windowOffset).ToShortRect(),
                         kTransferXor, nullptr);
}

void MoveFeedback::DrawOutline(LongPoint offset) {
  if (!lastDrawn_.IsEmpty()) XorOutline(lastOffset_);
  XorOutline(offset);
  lastOffset_ = offset;
  lastDrawn_ = dragged_.OffsetCopy(offset);
}

void MoveFeedback::Erase() {
  if (view_ == nullptr || lastDrawn_.IsEmpty()) return;
  if (image_) {
    view_->AddDirtyRect(lastUpdate_);
  } else {
    XorOutline(lastOffset_);
  }
  lastDrawn_ = lastUpdate_ = {};
}
