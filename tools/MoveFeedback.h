#pragma once
// What a move drag shows while it follows the pointer: the dragged pixels
// themselves (image feedback: rendered once, then at every step composed
// over the view's own picture and copied to the window), or, for outline
// moves, unsuitable views and too little memory, the inverted outline of
// the selection or of the layer's content, or a plain rectangle frame.
// Everything is drawn straight into the window and taken away by a redraw
// (image) or by inverting again (outline).
#include <cstdint>
#include <vector>

#include "toolbox/LongRect.h"

class TImageDocument;
class TOffscreenBuffer;
class TRasterView;

class MoveFeedback {
 public:
  MoveFeedback() = default;
  ~MoveFeedback();
  MoveFeedback(const MoveFeedback&) = delete;
  MoveFeedback& operator=(const MoveFeedback&) = delete;

  // Builds the feedback for a drag from the view point given: image
  // feedback unless outlineOnly (or when it cannot be had), else the
  // outline. A failure building the outline passes on.
  void Begin(TRasterView* view, LongPoint first, bool outlineOnly);
  // Shows the feedback moved by the offset (view pixels from the start).
  void Draw(LongPoint offset);
  // Takes what was drawn off the window.
  void Erase();
  void Free();

  bool ImageFeedback() const { return image_; }
  // The dragged area in view coordinates, unmoved.
  const LongRect& DraggedRect() const { return dragged_; }
  // What the feedback last covered (view coordinates); empty when nothing.
  const LongRect& LastDrawnRect() const { return lastDrawn_; }

  // The bytes image feedback needs for a dragged area and a screen area
  // (pixels), at a depth, with or without the selection mask.
  static int64_t ImageBytesNeeded(int64_t draggedPixels, int64_t screenPixels, int16_t depth, bool withMask);
  // One step of image feedback short of the window: the view's picture of
  // the region (view coordinates) rendered into the work buffer, and the
  // dragged image (rendered at the dragged rectangle) moved by the offset
  // over it through the mask (one byte a pixel of the dragged rectangle;
  // empty: all of it).
  // The pixels are the buffers' rows (dragWidth pixels a row of the dragged
  // image); the work buffer's are read into workPixels and written back.
  static void ComposeImageStep(TRasterView* view, TOffscreenBuffer* work, std::vector<uint32_t>& workPixels,
                               const std::vector<uint32_t>& dragPixels, int32_t dragWidth,
                               const std::vector<uint8_t>& mask, const LongRect& dragged, LongPoint offset,
                               const LongRect& region);

 private:
  bool PrepareImage(LongPoint first, const LongRect& limit);
  void PrepareOutline(const LongRect& limit);
  void DrawImage(LongPoint offset);
  void DrawOutline(LongPoint offset);
  void XorOutline(LongPoint offset);

  TRasterView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  bool image_ = false;
  LongRect dragged_;
  LongRect viewLimit_;
  LongRect lastDrawn_;
  LongRect lastUpdate_;
  LongPoint lastOffset_;
  // Image feedback: one byte a view pixel of the dragged area, 1 where the
  // dragged pixels show (none: all of them).
  std::vector<uint8_t> mask_;
  TOffscreenBuffer* dragImage_ = nullptr;
  TOffscreenBuffer* work_ = nullptr;
  std::vector<uint32_t> dragPixels_;
  std::vector<uint32_t> workPixels_;
  // Outline feedback: a 1-bit picture of the dragged area (none: a frame).
  std::vector<uint8_t> outline_;
  uint16_t outlineRowBytes_ = 0;
};
