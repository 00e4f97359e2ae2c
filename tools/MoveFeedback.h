#pragma once
// What a move drag shows while it follows the pointer: the dragged pixels
// themselves (image feedback: the float or the layer being moved rendered
// once on its own, then at every step composed over a saved copy of the
// window's pixels, under the opaque layers above it, and copied to the
// window), or, for outline moves, unsuitable views and too little memory,
// the inverted outline of the selection or of the layer's content, or a
// plain rectangle frame. Everything is drawn straight into the window and
// taken away by restoring the saved pixels (image) or by inverting again
// (outline).
#include <cstdint>
#include <vector>

#include "toolbox/LongRect.h"

class TImageDocument;
class TOffscreenBuffer;
class TRasterView;
struct DrawingPort;

// The buffers of image feedback, one value a view pixel, rows of each
// rectangle's width (view coordinates).
struct ImageFeedbackBuffers {
  // The dragged pixels, unmoved, and where they show (empty: everywhere).
  LongRect dragged;
  std::vector<uint32_t> drag;
  std::vector<uint8_t> mask;
  // Where the window's own pixels stay over the dragged ones: under opaque
  // layers above, outside the float's mask (empty: nowhere).
  LongRect coverRect;
  std::vector<uint8_t> cover;
  // The window's pixels under the feedback as it last drew.
  LongRect savedRect;
  std::vector<uint32_t> saved;
  // Where the composition happens (the screen area), and its pixels.
  TOffscreenBuffer* work = nullptr;
  std::vector<uint32_t> workPixels;
};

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
  // The view scrolled under the feedback (it was erased before): the
  // buffers follow the new visible area.
  void Scrolled();
  void Free();

  bool ImageFeedback() const { return image_; }
  // The dragged area in view coordinates, unmoved.
  const LongRect& DraggedRect() const { return image_ ? buffers_.dragged : dragged_; }
  // What the feedback last covered (view coordinates); empty when nothing.
  const LongRect& LastDrawnRect() const { return lastDrawn_; }

  // The bytes image feedback needs for a dragged area, a screen area and a
  // cover area (pixels), at a depth, with or without the selection mask.
  static int64_t ImageBytesNeeded(int64_t draggedPixels, int64_t screenPixels, int16_t depth, bool withMask,
                                  int64_t coverPixels = 0);
  // One step of image feedback: the saved pixels brought up to the update
  // area around the dragged pixels moved by the offset (read from the
  // window where not saved before, given back to the window where the
  // feedback left), the dragged pixels composed over them and the result
  // copied to the window. windowOffset turns view coordinates into the
  // window port's; limit bounds the update area. Answers what the dragged
  // pixels now cover.
  static LongRect DrawImageStep(ImageFeedbackBuffers& buffers, DrawingPort* window, LongPoint windowOffset,
                                const LongRect& limit, LongPoint offset);
  // Gives the saved pixels back to the window and forgets them.
  static void RestoreSaved(ImageFeedbackBuffers& buffers, DrawingPort* window, LongPoint windowOffset);

 private:
  bool PrepareImage(const LongRect& limit);
  void PrepareOutline(const LongRect& limit);
  void DrawImage(LongPoint offset);
  void DrawOutline(LongPoint offset);
  void XorOutline(LongPoint offset);
  void FreeImage();

  TRasterView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  bool image_ = false;
  LongRect dragged_;
  LongRect viewLimit_;
  LongRect lastDrawn_;
  LongPoint lastOffset_;
  ImageFeedbackBuffers buffers_;
  // Outline feedback: a 1-bit picture of the dragged area (none: a frame).
  std::vector<uint8_t> outline_;
  uint16_t outlineRowBytes_ = 0;
};
