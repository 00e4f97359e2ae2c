#pragma once
// The base of the engine's colour views (ramps, the colour picker's cube and
// its slices): a view whose pixels a subclass computes, four bytes a pixel,
// into a buffer of the view's size; the base converts them for the screen
// under the view and copies them to the window. The pixels are computed again
// only when they are marked dirty, when the screen's depth or grey flag
// changes or when the view moves or changes size in its window.
#include <cstdint>
#include <vector>

#include "framework/views/View.h"
#include "toolbox/ShortRect.h"

enum : int32_t {
  kColorRampClickedEvent = 1005,
};

class TColorCube : public TView {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& rect) override;
  // A press reports at once, without tracking; the event carries the press,
  // in the view's coordinates.
  void MakeMouseCommand(LongPoint point, void*, int32_t) override {
    HandleEvent(kColorRampClickedEvent, this, &point);
  }

  // Marks the pixels dirty; redraws the view when asked.
  void Invalidate(bool redraw);

  // Fills the buffer with four bytes a pixel for the rectangle (window
  // coordinates), rows of its width.
  virtual void ComputePixels(uint8_t* buffer, const ShortRect& rect) = 0;
  // Called on every draw once the pixels are there; recomputed tells whether
  // ComputePixels ran for this draw.
  virtual void AttachPixmap(const ShortRect& rect, int16_t depth, bool grey, bool recomputed, uint8_t* buffer);
  // May change the depth and grey flag the pixels are converted for.
  virtual void AdjustDepth(int16_t& depth, bool& grey);

  // Set before the view is built: no buffer of its own (the shared row buffer
  // is taken while drawing), and the shared row buffer in any case, which
  // recomputes the pixels on every draw.
  void SetNoBuffer(bool flag) { noBuffer_ = flag; }
  void SetUseSharedBuffer(bool flag) { useSharedBuffer_ = flag; }
  // The colour mode the four bytes are read in (image mode numbers: 3 RGB,
  // 4 CMYK, others one component in the second byte).
  void SetColorMode(int16_t mode) { colorMode_ = mode; }
  int16_t ColorMode() const { return colorMode_; }
  bool IsDirty() const { return dirty_; }

 private:
  void MakeBuffer(int32_t width, int32_t height);
  // The display form: 32-bit BGR words for the screen's depth and grey flag.
  void ConvertForDisplay(const uint8_t* pixels, int32_t count, int16_t depth, bool grey);

  std::vector<uint8_t> buffer_;
  std::vector<uint32_t> display_;
  ShortRect cachedRect_{};
  int16_t cachedDepth_ = 0;
  bool cachedGrey_ = false;
  bool dirty_ = true;
  bool noBuffer_ = false;
  bool useSharedBuffer_ = false;
  int16_t colorMode_ = 3;
};
