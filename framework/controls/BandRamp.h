#pragma once
// Colour ramps of the engine's dialogs: a band of one component, or of all,
// from 0 to 255 (or back) along the view, in the colour mode of the image.
#include <cstdint>
#include <vector>

#include "framework/controls/ColorCube.h"

// n entries from 0 to 255 (255 to 0 descending), rounded half away from zero.
std::vector<uint8_t> BuildRampTable(int32_t n, bool ascending);

class TBandRamp : public TColorCube {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override;
  void AdjustDepth(int16_t& depth, bool& grey) override;

  void SetAscending(bool ascending);
  void SetBandAndMode(int16_t mode, int16_t band, bool redraw);
  void SetBitmapDrawing(bool flag, bool redraw);
  void SetCustomComponents(bool flag, bool redraw);
  void SetComponents(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth);
  // Four bytes a pixel, rows of the given width.
  void ComputeRamp(uint8_t* buffer, int32_t width, int32_t height) const;
  // The mode the pixels are computed in: RGB for all components or an
  // indexed image, else the image mode.
  int16_t DrawingMode() const;

  int16_t Mode() const { return mode_; }
  int16_t Band() const { return band_; }
  const std::vector<uint8_t>& Ramp() const { return ramp_; }

 private:
  void BuildRamp();
  void SetFixedComponents();
  std::vector<uint8_t> ramp_;
  int16_t mode_ = 3;
  int16_t band_ = -7;
  bool ascending_ = true;
  bool bitmap_ = false;
  bool custom_ = false;
  uint8_t components_[4] = {0, 0, 0, 0};
};

class TBandRamp2 : public TBandRamp {
 public:
  void FinishBuild(TBaseDocument* document) override;
};
