/*
 * Shows what is being moved while the mouse drags it, either as real pixels or as an inverted
 * outline. Begin tries to prepare the pixels and falls back to the outline when a condition or the
 * memory rules them out. Draw is then called with the total offset from the start of the drag. In
 * pixel mode the window's own pixels are saved, composed with the dragged ones in a work buffer
 * and copied out; in outline mode a second inversion at the same place removes the first. Erase
 * takes the feedback off the window, and after a scroll Scrolled must renew the work buffer, which
 * is tied to the visible rectangle.
 */
#include "tools/MoveFeedback.h"

#include <algorithm>
#include <cstring>

#include "framework/application/Application.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"
#include "imagedata/document/ChannelInfo.h"
#include "platform/gdi/BitmapBits.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PixelTransfer.h"
#include "tools/MoveCommand.h"
#include "imageviews/OffscreenBuffer.h"
#include "imageviews/RasterView.h"

namespace {

// Bits for each pixel in the memory estimate; the pixel arrays hold 32-bit values to match.
constexpr int16_t kScreenDepth = 32;
// The updated area reaches this far around the shape. When a step is at most 32 pixels, the
// shape's previous place lies inside it, so the old picture vanishes and the new one appears in a
// single transfer.
constexpr int32_t kUpdateMargin = 32;
// Twice the update margin, one for either side.
constexpr int32_t kScreenMargin = 64;

LongRect Grown(const LongRect& r, int32_t by) { return {r.top - by, r.left - by, r.bottom + by, r.right + by}; }
// Multiplied in 64 bits: a rectangle 100000 pixels square would overflow 32.
int64_t Area(const LongRect& r) { return r.IsEmpty() ? 0 : int64_t(r.bottom - r.top) * (r.right - r.left); }

// The selection (or, without one, the layer's transparency when the view
// targets the composite) as the drag sees it: its area in the image and its
// mask (none: every pixel of the area).
struct DraggedShape {
  LongRect area;
  PlaneRef mask;
  // Set when a whole layer is targeted. A pixel must then pass both this plane and the mask, if
  // there is one.
  PlaneRef transparency;
};

// The area starts as the selection's, or the image's without a selection, and for a whole layer
// shrinks to the content of its transparency. It may come back empty, for instance for a layer
// without content, and callers have to check for that.
DraggedShape ShapeToDrag(TRasterView* view, TImageDocument* document, bool clipToImage) {
  DraggedShape shape;
  const ChannelMaskBits target = ViewTargetMask(view, document);
  if (document->HasSelection()) {
    bool isFull = false;
    if (clipToImage)
      document->GetSelectionAreaClipped(shape.area, shape.mask, isFull);
    else
      document->GetSelectionArea(shape.area, shape.mask, isFull);
    // A full selection is turned into no mask, which spares the callers a test for every pixel.
    if (isFull) shape.mask = PlaneRef();
  } else {
    shape.area = document->BoundsRef();
  }
  const TLayeredImage* image = document->GetLayeredImage();
  if (!document->IsFlat() && TargetsWholeLayer(document, target)) {
    // The float's own transparency applies when it holds the target channels, as those are the
    // pixels that will move.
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
  // Just the overlap is copied; the rest keeps its 0. For columns 90 to 110 of a plane 100 wide,
  // the first 10 values of a row come from the plane and the last 10 stay 0.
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
  // Every pixel starts as passing, and each plane can only clear it. With both thresholds at 128,
  // values of 200 in one plane and 90 in the other give 0.
  std::vector<uint8_t> out(size_t(width) * size_t(height), 1);
  const LongRect imageRect = view->ViewToImageRect(viewRect);
  std::vector<int32_t> columns(static_cast<size_t>(width));
  // The image column is worked out once for each view column and reused for all rows and planes.
  for (int32_t x = 0; x < width; ++x)
    columns[size_t(x)] = view->ViewToImagePoint({viewRect.top, viewRect.left + x}).h - imageRect.left;
  for (size_t p = 0; p < planes.size(); ++p) {
    const std::vector<uint8_t> values = ReadPlane(*planes[p], imageRect);
    // Row starts in the pixel data are counted with this width, which need not equal that of the
    // rectangle asked for.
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

// The bitmap's width in pixels (its rows as GetBitmapBits gives them).
int32_t BitmapWidth(TOffscreenBuffer* buffer) { return buffer->Port()->pixels->bitmapWidth; }

// Renders the view's picture of the rectangle into the buffer (a port of
// the screen's kind, drawn through the display) and reads its pixels out.
void RenderInto(TRasterView* view, TOffscreenBuffer* buffer, const LongRect& viewRect, std::vector<uint32_t>& pixels) {
  PortPixelRecord* record = buffer->Lock();
  // The rectangle is passed relative to the buffer, with its origin alongside: for an origin of v
  // 100, h 200, rows 100 to 150 and columns 200 to 260 become rows 0 to 50 and columns 0 to 60.
  view->RenderImageRect(viewRect.OffsetBackCopy(buffer->Origin()), record, buffer->Origin());
  buffer->Unlock();
  const size_t count = size_t(BitmapWidth(buffer)) * size_t(record->bitmapHeight);
  // Raised as a memory failure, which PrepareImage absorbs and answers with the outline.
  if (record->bitmap == nullptr || count == 0) RaiseFailure(kMemFullErr, 0);
  pixels.resize(count);
  GetBitmapBits(record->bitmap, LONG(count * 4), pixels.data());
}

// A buffer of the screen's depth for the view rectangle.
TOffscreenBuffer* NewScreenBuffer(const LongRect& rect) {
  return NewOffscreenBuffer(rect, 0, GetMainScreenDevice(), false);
}

// Frees an object however the scope is left.
class FreeOnExit {
 public:
  // Takes over the object, which must not be freed elsewhere. Copying is off because two holders
  // would free it twice.
  explicit FreeOnExit(TBaseObject* object) : object_(object) {}
  ~FreeOnExit() {
    if (object_ != nullptr) object_->Free();
  }
  FreeOnExit(const FreeOnExit&) = delete;
  FreeOnExit& operator=(const FreeOnExit&) = delete;

 private:
  TBaseObject* object_;
};

// Renders the pixels being dragged into the buffer: the float, or the
// current layer of a layered document, on its own through a view of a
// document made for the purpose with the source view's zoom and channels;
// a flat document's own picture when no float is moved.
void RenderDraggedPixels(TRasterView* source, bool useFloat, TOffscreenBuffer* buffer, std::vector<uint32_t>& pixels) {
  TImageDocument* document = source->Document();
  const TLayeredImage* image = document->GetLayeredImage();
  // Without a float or layers there is nothing to separate out, so the source view draws its own
  // picture.
  if (!useFloat && image->HasNoLayers()) {
    RenderInto(source, buffer, buffer->Bounds(), pixels);
    return;
  }
  ChannelPlanes planes;
  LongRect bounds;
  if (useFloat) {
    image->GetFloat()->GetTargetChannels(planes);
    bounds = image->GetFloat()->Bounds();
  } else {
    image->GetTargetChannels(planes);
    bounds = image->Bounds();
  }
  // The selection mask and the transparency decide where these pixels show.
  planes[kTransparencySlot] = PlaneRef();
  // Copies, since the normalising below may change them and the source view's masks must stay as
  // they are.
  ChannelMaskBits target = source->TargetMask(), shown = source->GetShownChannels();
  // A channel that is shown but has no plane can't be rendered; the failure leads to the outline.
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, shown) && !planes[c]) RaiseFailure(kGeneralErr, 0);

  auto* dragDocument = new TImageDocument;
  FreeOnExit freeDocument(dragDocument);
  dragDocument->Initialize(nullptr, -1);
  // Not one of the person's documents.
  if (gApplication != nullptr) gApplication->RemoveDocument(dragDocument);
  dragDocument->SetMode(document->Mode());
  dragDocument->SetDepth(document->Depth());
  dragDocument->SetChannelCount(document->CountChannels(0));
  dragDocument->ColorTable() = document->ColorTable();
  // The channels after the colour ones need their own display information copied as well.
  for (int16_t c = document->ColorChannelCount(); c < document->CountChannels(0); ++c)
    if (const ChannelInfo* info = document->GetChannelInfo(c)) dragDocument->SetChannelInfo(c, *info);
  LayeredImageRef dragImage;
  NewLayeredImageFromPlanes(dragImage, dragDocument, planes);
  // The float or layer image keeps its place in image coordinates, so the same view rectangle
  // shows the same pixels.
  dragImage->SetBounds(bounds);
  dragDocument->SetLayeredImage(dragImage);

  auto* view = new TRasterView;
  view->SetDocument(dragDocument);  // frees the view when it fails
  // Made after SetDocument, which frees the view itself on failure; an earlier holder would free
  // it again. Being declared after the document's holder, it also frees the view before the
  // document.
  FreeOnExit freeView(view);
  view->SetZoom(source->Zoom(), true);
  int16_t alpha = kNoAlphaChannel;
  view->NormalizeChannelMasks(target, shown, alpha);
  view->SetChannels(target, shown, alpha, false, false);
  view->PrepareDisplay(true, false);
  RenderInto(view, buffer, buffer->Bounds(), pixels);
}

// The rectangle a less b, in at most four pieces.
std::vector<LongRect> Subtract(const LongRect& a, const LongRect& b) {
  // The pieces don't overlap: full-width strips above and below, then the parts left and right of
  // the overlap. Taking rows 20 to 60, columns 30 to 100 from a 100 by 100 rectangle leaves rows 0
  // to 20, rows 60 to 100, and columns 0 to 30 of rows 20 to 60; the empty right piece is dropped.
  if (a.IsEmpty()) return {};
  const LongRect inner = a.Intersect(b);
  if (inner.IsEmpty()) return {a};
  std::vector<LongRect> pieces;
  auto add = [&](const LongRect& r) {
    if (!r.IsEmpty()) pieces.push_back(r);
  };
  add({a.top, a.left, inner.top, a.right});
  add({inner.bottom, a.left, a.bottom, a.right});
  add({inner.top, a.left, inner.bottom, inner.left});
  add({inner.top, inner.right, inner.bottom, a.right});
  return pieces;
}

}  // namespace

MoveFeedback::~MoveFeedback() { Free(); }

// Adds up bits and turns them into bytes at the end; mask and cover are counted as one bit a
// pixel. For 10000 dragged pixels with a mask, 26896 screen pixels, depth 32 and no cover: (10000
// + 53792) * 32 + 10000 = 2051344 bits, or 256418 bytes.
int64_t MoveFeedback::ImageBytesNeeded(int64_t draggedPixels, int64_t screenPixels, int16_t depth, bool withMask,
                                       int64_t coverPixels) {
  return ((draggedPixels + 2 * screenPixels) * depth + (withMask ? draggedPixels : 0) + coverPixels) >> 3;
}

// Also used after a preparation that stopped halfway, so the work buffer may not exist yet. The
// fresh struct clears the pointer and the arrays together.
void MoveFeedback::FreeImage() {
  if (buffers_.work != nullptr) buffers_.work->Free();
  buffers_ = ImageFeedbackBuffers{};
}

void MoveFeedback::Free() {
  FreeImage();
  outline_.clear();
}

void MoveFeedback::Begin(TRasterView* view, LongPoint first, bool outlineOnly) {
  Free();
  view_ = view;
  document_ = view->Document();
  lastDrawn_ = {};
  // The limit: the first point plus and minus the view's visible size and
  // 16 pixels, on whole image pixels.
  const LongRect visible = view->GetVisibleRect();
  // Bounds the size of the buffers: pixels farther from the grabbed point than the visible size
  // can't be in the window while that point is. With 400 by 600 visible and a first point at v
  // 200, h 300, the limit runs from -216 to 616 down and from -316 to 916 across.
  const int32_t dv = (visible.bottom - visible.top) + 16, dh = (visible.right - visible.left) + 16;
  LongRect limit{first.v - dv, first.h - dh, first.v + dv, first.h + dh};
  limit = view->ImageToViewRect(Grown(view->ViewToImageRect(limit), 1));
  // PrepareImage absorbs its own failures, so a lack of memory here changes the kind of feedback
  // and doesn't stop the drag.
  image_ = !outlineOnly && PrepareImage(limit);
  if (!image_) PrepareOutline(limit);
}

namespace {

// Where the window's pixels must stay over the dragged ones, for every view
// pixel of the rectangle: under a covering layer's opaque pixels, and
// outside the float's mask plane.
std::vector<uint8_t> CoverBits(TRasterView* view, const LongRect& rect, const std::vector<PlaneRef>& covering,
                               const PlaneRef& floatMask) {
  // The sources are combined with OR: one reason to cover a pixel is enough.
  std::vector<uint8_t> cover(size_t(Area(rect)), 0);
  for (const PlaneRef& transparency : covering) {
    const std::vector<uint8_t> opaque = ReduceToView(view, rect, {&transparency}, {128});
    for (size_t i = 0; i < cover.size(); ++i) cover[i] |= opaque[i];
  }
  if (floatMask) {
    const std::vector<uint8_t> inside = ReduceToView(view, rect, {&floatMask}, {128});
    // The reduced value is 1 inside the mask, so it is flipped to cover what lies outside.
    for (size_t i = 0; i < cover.size(); ++i) cover[i] |= uint8_t(inside[i] ^ 1);
  }
  return cover;
}

}  // namespace

// Every early return and every failure leaves ok false, which frees whatever was built so far and
// makes Begin use the outline. ok turns true after the last buffer exists.
bool MoveFeedback::PrepareImage(const LongRect& limit) {
  bool ok = false;
  IgnoreFailure([&] {
    const ChannelMaskBits target = view_->TargetMask();
    // The dragged pixels are rendered with the target channels, so the view must be showing
    // exactly these.
    if (view_->GetShownChannels() != target) return;
    const TLayeredImage* image = document_->GetLayeredImage();
    const bool layered = !document_->IsFlat();
    const int16_t current = image->GetCurrentLayerIndex();
    if (layered && !image->IsLayerVisible(current)) return;
    const bool floatHolds = document_->FloatChannelsMatch(target) && image->HasFloat();
    // A whole layer moves with the layers linked to it: shown on its own
    // only when none of those is drawn separately.
    if (layered && !document_->HasSelection() && TargetsWholeLayer(document_, target)) {
      // A whole layer is shown as pixels only when the target is the mode's composite.
      if (target != ModeCompositeMask(document_->Mode())) return;
      for (int16_t i = 0; i < image->CountLayers(); ++i)
        if (i != current && image->IsInGroup(i, current) && image->GetLayerListFlag(i) == 0) return;
    }
    // Without a float holding the target, the pixels come from the image, and the selection is
    // clipped to it.
    const DraggedShape shape = ShapeToDrag(view_, document_, !floatHolds);
    if (shape.area.IsEmpty()) return;
    buffers_.dragged = view_->ImageToViewRect(shape.area).Intersect(limit);
    if (buffers_.dragged.IsEmpty()) return;
    const PlaneRef floatMask = floatHolds ? image->GetFloat()->LayerMaskPlane() : PlaneRef();
    // Pixels are drawn no farther than the image, or the float's mask plane if it has one.
    viewLimit_ = view_->ImageToViewRect(floatMask ? floatMask->Bounds() : document_->BoundsRef());
    const LongRect visible = view_->GetVisibleRect();
    if (viewLimit_.IsEmpty() || visible.IsEmpty()) return;

    // The opaque layers above the moved pixels hide them.
    std::vector<PlaneRef> covering;
    if (layered)
      for (int16_t i = int16_t(current + 1); i < image->CountLayers(); ++i) {
        if (!image->IsLayerVisible(i)) continue;
        SheetOptions options;
        image->GetLayerOptions(i, options);
        // A layer with another blend mode or less than full opacity lets the moved pixels show
        // through, so it doesn't count as covering.
        if (options.blendMode != 0 || options.opacity != 255) continue;
        const PlaneRef& transparency = image->GetLayerChannelRef(i, kTransparencySlot);
        if (!transparency) return;  // covers everything: nothing of the drag would show
        covering.push_back(transparency);
      }
    LongRect coverArea;
    if (!covering.empty() || floatMask) {
      // The cover array is kept to the visible area where it can matter. With a float mask it ends
      // at the mask's bounds, as viewLimit_ stops the drawing there; otherwise it shrinks to the
      // content of the covering layers.
      coverArea = view_->ViewToImageRect(visible);
      if (floatMask) {
        coverArea = coverArea.Intersect(floatMask->Bounds());
        if (coverArea.IsEmpty()) return;
      } else {
        LongRect content;
        for (const PlaneRef& transparency : covering) {
          LongRect c = coverArea.Intersect(transparency->Bounds());
          transparency->TrimToContent(c, 0);
          // An empty rectangle on either side is passed over, so it doesn't distort the union.
          content = content.IsEmpty() ? c : c.IsEmpty() ? content : content.Union(c);
        }
        coverArea = content;
      }
      if (!coverArea.IsEmpty()) coverArea = view_->ImageToViewRect(coverArea).Intersect(visible);
    }

    // The smallest of three extents bounds what one step can touch: with 800 rows visible, a limit
    // of 1000 and a shape 100 high, that is 100 + 64 = 164.
    const int64_t screenH = std::min<int64_t>({visible.bottom - visible.top, viewLimit_.bottom - viewLimit_.top,
                                              buffers_.dragged.bottom - buffers_.dragged.top + kScreenMargin});
    const int64_t screenW = std::min<int64_t>({visible.right - visible.left, viewLimit_.right - viewLimit_.left,
                                              buffers_.dragged.right - buffers_.dragged.left + kScreenMargin});
    const bool withMask = bool(shape.mask) || bool(shape.transparency);
    const int64_t need =
        ImageBytesNeeded(Area(buffers_.dragged), screenH * screenW, kScreenDepth, withMask, Area(coverArea));
    // The buffers reserve their memory from the store: what it can still
    // give counts as well as the free memory.
    const int64_t available = std::min<int64_t>(VMAvailableBytes(), VMStoreFreeBytes());
    // Asks for a sixteenth more than the estimate: a need of 16 MB takes 17 MB available.
    if (available < need + need / 16) RaiseFailure(kMemFullErr, 0);
    if (withMask) {
      std::vector<const PlaneRef*> planes;
      std::vector<uint8_t> thresholds;
      if (shape.mask) {
        planes.push_back(&shape.mask);
        // When SelectionIsEmpty holds, the threshold drops from 128 to 1, so that faintly selected
        // pixels are still shown.
        thresholds.push_back(document_->SelectionIsEmpty() ? 1 : 128);
      }
      if (shape.transparency) {
        planes.push_back(&shape.transparency);
        thresholds.push_back(128);
      }
      buffers_.mask = ReduceToView(view_, buffers_.dragged, planes, thresholds);
    }
    if (!coverArea.IsEmpty()) {
      buffers_.coverRect = coverArea;
      buffers_.cover = CoverBits(view_, coverArea, covering, floatMask);
    }
    // The dragged pixels, rendered once on their own.
    {
      // Lives in its own block, so it is freed before the work buffer is made.
      TOffscreenBuffer* drag = NewScreenBuffer(buffers_.dragged);
      FreeOnExit freeDrag(drag);
      std::vector<uint32_t> rows;
      RenderDraggedPixels(view_, floatHolds, drag, rows);
      const int32_t width = buffers_.dragged.right - buffers_.dragged.left;
      const int32_t height = buffers_.dragged.bottom - buffers_.dragged.top;
      const int32_t rowPixels = BitmapWidth(drag);
      buffers_.drag.resize(size_t(width) * size_t(height));
      // Copied row by row to drop whatever the bitmap has beyond the rectangle's width;
      // DrawImageStep counts rows of drag and mask by the same width.
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(&buffers_.drag[size_t(y) * size_t(width)], &rows[size_t(y) * size_t(rowPixels)],
                    size_t(width) * 4);
    }
    buffers_.work = NewScreenBuffer(visible);
    ok = true;
  });
  if (!ok) FreeImage();
  return ok;
}

void MoveFeedback::PrepareOutline(const LongRect& limit) {
  const bool floatHolds = document_->FloatChannelsMatch(view_->TargetMask());
  DraggedShape shape = ShapeToDrag(view_, document_, !floatHolds);
  // The selection's mask takes precedence; the layer's transparency serves when there is none.
  PlaneRef mask = shape.mask ? shape.mask : shape.transparency;
  if (mask) {
    LongRect content = shape.area;
    mask->TrimToContent(content, 0);
    // With no content to trace, the frame of the whole image stands in.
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
  // An empty outline_ is the sign for XorOutline to draw a plain frame, here around the unclipped
  // area.
  if (!mask || dragged_.IsEmpty()) {
    dragged_ = area;
    return;
  }
  const bool empty = document_->SelectionIsEmpty();
  const std::vector<uint8_t> inside =
      ReduceToView(view_, dragged_, {&mask}, {uint8_t(empty ? 1 : 128)});
  const int32_t width = dragged_.right - dragged_.left, height = dragged_.bottom - dragged_.top;
  // Rows of one bit a pixel, padded to whole 32-bit units: a width of 100 gives 131 / 32 = 4
  // units, or 16 bytes.
  outlineRowBytes_ = uint16_t((width + 31) / 32 * 4);
  outline_.assign(size_t(outlineRowBytes_) * size_t(height), 0);
  auto in = [&](int32_t y, int32_t x) {
    return y >= 0 && x >= 0 && y < height && x < width && inside[size_t(y) * size_t(width) + size_t(x)] != 0;
  };
  // A pixel belongs to the outline when it is inside and one of its four neighbours is not.
  // Anything beyond the rectangle counts as outside, so a shape cut off by the limit still gets a
  // closed line. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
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
  // The view is focused first, and the current port is then taken as its window.
  if (!view_->FocusDrawing()) return;
  DrawingPort* window = GetCurrentPort();
  if (window == nullptr) return;
  const LongRect limit = viewLimit_.Intersect(view_->GetVisibleRect());
  lastDrawn_ = DrawImageStep(buffers_, window, view_->GetLongOffset(), limit, offset);
}

// One step of the pixel feedback: save what the new area needs, give back what it leaves, compose
// in workPixels, then copy to the window. Returns where the dragged pixels stand, clipped to the
// updated area. All rectangles are in view coordinates until inWindow or inWork converts them for
// a transfer.
LongRect MoveFeedback::DrawImageStep(ImageFeedbackBuffers& b, DrawingPort* window, LongPoint windowOffset,
                                     const LongRect& limit, LongPoint offset) {
  TOffscreenBuffer* work = b.work;
  const LongRect& w = work->Bounds();
  const int32_t workWidth = BitmapWidth(work);
  auto inWindow = [&](const LongRect& r) { return r.OffsetBackCopy(windowOffset).ToShortRect(); };
  auto inWork = [&](const LongRect& r) { return r.OffsetBackCopy(work->Origin()).ToShortRect(); };
  auto workRow = [&](int32_t v, int32_t h) { return &b.workPixels[size_t(v - w.top) * size_t(workWidth) + size_t(h - w.left)]; };

  const LongRect moved = b.dragged.OffsetCopy(offset);
  const LongRect update = Grown(moved, kUpdateMargin).Intersect(limit).Intersect(w);
  // Empty on the first step, so the whole area then counts as fresh.
  const LongRect old = b.savedRect;

  // The window's pixels not saved before are read.
  const std::vector<LongRect> fresh = Subtract(update, old);
  // Outside the old area the window still shows the plain picture and can be read. Inside it the
  // window shows the feedback, and the plain pixels exist only in b.saved.
  for (const LongRect& r : fresh) TransferPortPixelsRect(window, work->Port(), inWindow(r), inWork(r), kTransferCopy, nullptr);
  PortPixelRecord* record = work->Port()->pixels;
  const size_t count = size_t(workWidth) * size_t(record->bitmapHeight);
  // workPixels mirrors the work bitmap and is read again when the transfers above changed it or
  // when it has no contents yet.
  if (b.workPixels.size() != count || !fresh.empty()) {
    b.workPixels.resize(count);
    GetBitmapBits(record->bitmap, LONG(count * 4), b.workPixels.data());
  }
  // The new saved pixels: kept ones where both areas meet, read ones elsewhere.
  const int32_t updateWidth = update.right - update.left, oldWidth = old.right - old.left;
  std::vector<uint32_t> saved(size_t(Area(update)));
  const LongRect kept = update.Intersect(old);
  for (int32_t v = update.top; v < update.bottom; ++v) {
    uint32_t* to = &saved[size_t(v - update.top) * size_t(updateWidth)];
    std::memcpy(to, workRow(v, update.left), size_t(updateWidth) * 4);
    // Where the areas meet, the work buffer still holds the last composed step, so the row just
    // copied is overwritten with the saved pixels.
    if (v >= kept.top && v < kept.bottom && !kept.IsEmpty())
      std::memcpy(to + (kept.left - update.left),
                  &b.saved[size_t(v - old.top) * size_t(oldWidth) + size_t(kept.left - old.left)],
                  size_t(kept.right - kept.left) * 4);
  }
  // Where the feedback left, the window gets its pixels back.
  const std::vector<LongRect> gone = Subtract(old, update);
  // Has to run before b.saved is replaced, because it reads the old array by the old rectangle's
  // rows.
  for (const LongRect& r : gone)
    for (int32_t v = r.top; v < r.bottom; ++v)
      std::memcpy(workRow(v, r.left), &b.saved[size_t(v - old.top) * size_t(oldWidth) + size_t(r.left - old.left)],
                  size_t(r.right - r.left) * 4);
  b.saved = std::move(saved);
  b.savedRect = update;

  // The saved pixels, the dragged ones through their mask, and the saved
  // ones again where something covers the dragged pixels.
  const LongRect shown = moved.Intersect(update);
  const int32_t dragWidth = b.dragged.right - b.dragged.left;
  // The plain picture goes down over the whole area first, which wipes the shape's earlier
  // position.
  for (int32_t v = update.top; v < update.bottom; ++v)
    std::memcpy(workRow(v, update.left), &b.saved[size_t(v - update.top) * size_t(updateWidth)],
                size_t(updateWidth) * 4);
  const int32_t shownWidth = shown.right - shown.left;
  for (int32_t v = shown.top; v < shown.bottom; ++v) {
    // Goes back from the moved place to the array: with the shape's top at 50 and an offset of 20,
    // row 75 reads row 5. The mask has the same layout and shares the index.
    const size_t dragIndex =
        size_t(v - offset.v - b.dragged.top) * size_t(dragWidth) + size_t(shown.left - offset.h - b.dragged.left);
    const uint32_t* source = &b.drag[dragIndex];
    uint32_t* target = workRow(v, shown.left);
    if (b.mask.empty()) {
      std::memcpy(target, source, size_t(shownWidth) * 4);
    } else {
      const uint8_t* bits = &b.mask[dragIndex];
      for (int32_t i = 0; i < shownWidth; ++i)
        if (bits[i] != 0) target[i] = source[i];
    }
  }
  // The cover rectangle stays put while the shape moves under it, so it is indexed without the
  // offset.
  const LongRect covered = shown.Intersect(b.coverRect);
  const int32_t coverWidth = b.coverRect.right - b.coverRect.left;
  for (int32_t v = covered.top; v < covered.bottom; ++v) {
    const uint8_t* bits = &b.cover[size_t(v - b.coverRect.top) * size_t(coverWidth) + size_t(covered.left - b.coverRect.left)];
    const uint32_t* source = &b.saved[size_t(v - update.top) * size_t(updateWidth) + size_t(covered.left - update.left)];
    uint32_t* target = workRow(v, covered.left);
    for (int32_t i = 0; i < covered.right - covered.left; ++i)
      if (bits[i] != 0) target[i] = source[i];
  }
  SetBitmapBits(record->bitmap, DWORD(count * 4), b.workPixels.data());
  if (!update.IsEmpty())
    TransferPortPixelsRect(work->Port(), window, inWork(update), inWindow(update), kTransferCopy, nullptr);
  // The strips left behind come last, after the new picture is already in the window.
  for (const LongRect& r : gone) TransferPortPixelsRect(work->Port(), window, inWork(r), inWindow(r), kTransferCopy, nullptr);
  return shown;
}

// Puts the saved pixels back through the work buffer and forgets them, so a later step reads the
// window afresh. With nothing saved it only resets the state.
void MoveFeedback::RestoreSaved(ImageFeedbackBuffers& b, DrawingPort* window, LongPoint windowOffset) {
  const LongRect r = b.savedRect;
  if (r.IsEmpty() || b.work == nullptr || b.workPixels.empty()) {
    b.savedRect = {};
    b.saved.clear();
    return;
  }
  TOffscreenBuffer* work = b.work;
  const LongRect& w = work->Bounds();
  const int32_t workWidth = BitmapWidth(work), width = r.right - r.left;
  for (int32_t v = r.top; v < r.bottom; ++v)
    std::memcpy(&b.workPixels[size_t(v - w.top) * size_t(workWidth) + size_t(r.left - w.left)],
                &b.saved[size_t(v - r.top) * size_t(width)], size_t(width) * 4);
  PortPixelRecord* record = work->Port()->pixels;
  SetBitmapBits(record->bitmap, DWORD(b.workPixels.size() * 4), b.workPixels.data());
  TransferPortPixelsRect(work->Port(), window, r.OffsetBackCopy(work->Origin()).ToShortRect(),
                         r.OffsetBackCopy(windowOffset).ToShortRect(), kTransferCopy, nullptr);
  b.savedRect = {};
  b.saved.clear();
}

// Inverts the outline at the offset, so a second call with the same offset removes it. That holds
// as long as the window's contents and scroll position stay the same in between.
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
    // The four sides must not share a pixel, since a corner inverted twice would vanish. For a
    // frame 10 high, the top takes row 0, the bottom row 9 and the sides rows 1 to 8.
    if (moved.bottom - moved.top > 2 && moved.right - moved.left > 2) {
      parts = {{moved.top, moved.left, moved.top + 1, moved.right},
               {moved.bottom - 1, moved.left, moved.bottom, moved.right},
               {moved.top + 1, moved.left, moved.bottom - 1, moved.left + 1},
               {moved.top + 1, moved.right - 1, moved.bottom - 1, moved.right}};
    } else {
      parts = {moved};
    }
    // Four bytes are 32 set pixels, which is why a row goes out in runs of at most 32: a width of
    // 70 takes 32, 32 and 6.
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
  // The visible part counted from the outline's own corner, which selects the matching bits.
  const LongRect from = shown.OffsetBackCopy(LongPoint{moved.top, moved.left});
  TransferPortPixelsRect(&bits, window, from.ToShortRect(), shown.OffsetBackCopy(windowOffset).ToShortRect(),
                         kTransferXor, nullptr);
}

// The old outline is removed at lastOffset_ before the new one is drawn. An empty lastDrawn_ means
// there is none in the window; inverting anyway would leave a stray one.
void MoveFeedback::DrawOutline(LongPoint offset) {
  if (!lastDrawn_.IsEmpty()) XorOutline(lastOffset_);
  XorOutline(offset);
  lastOffset_ = offset;
  lastDrawn_ = dragged_.OffsetCopy(offset);
}

// Clearing lastDrawn_ at the end keeps a second call from inverting the outline back into view. In
// pixel mode the area is also marked dirty, so the view repaints it after the saved pixels are
// back.
void MoveFeedback::Erase() {
  if (view_ == nullptr) return;
  if (image_) {
    if (view_->FocusDrawing())
      if (DrawingPort* window = GetCurrentPort(); window != nullptr)
        RestoreSaved(buffers_, window, view_->GetLongOffset());
    if (!lastDrawn_.IsEmpty()) view_->AddDirtyRect(lastDrawn_);
  } else if (!lastDrawn_.IsEmpty()) {
    XorOutline(lastOffset_);
  }
  lastDrawn_ = {};
}

// The saved pixels belong to the old scroll position, so they are dropped without being written
// back, and the next step reads the window anew. The dragged pixels and their mask stay valid. The
// outline needs none of this.
void MoveFeedback::Scrolled() {
  if (!image_ || view_ == nullptr) return;
  buffers_.savedRect = {};
  buffers_.saved.clear();
  buffers_.workPixels.clear();
  if (buffers_.work != nullptr) buffers_.work->Free();
  // Cleared before the new buffer is requested: if that fails, a later Free must not free the old
  // one again.
  buffers_.work = nullptr;
  buffers_.work = NewScreenBuffer(view_->GetVisibleRect());
}
