#pragma once
// The views of the colour cube picker: a cross-section of the RGB cube at the
// fixed component's level with a marker at the current colour, the strip of
// the fixed component, and the picked-colour swatch (the current colour above
// the colour it is compared with). The colours they show are process-wide, so
// that the picker opens again on what it showed last.
#include <cstdint>
#include <optional>

#include "color/ColorValue.h"
#include "framework/controls/ColorCube.h"
#include "toolbox/ShortRect.h"

// The axis the cross-section holds fixed.
enum : int16_t {
  kCubeNoAxis = 0,
  kCubeRedAxis = 4,
  kCubeGreenAxis = 5,
  kCubeBlueAxis = 6,
};

enum : int32_t {
  kCubeComparisonClickedEvent = 1660,
  kCubeMarkerMovedEvent = 1661,
  kCubeMarkerDroppedEvent = 1662,
  kCubeDragEndedEvent = 1663,
};

struct CubeState {
  TColorValue current = TColorValue::RGB8(0, 0, 0);
  TColorValue comparison = TColorValue::RGB8(0, 0, 0);
  int16_t axis = kCubeNoAxis;
};
CubeState& TheCubeState();

// The components (0 red, 1 green, 2 blue) that run across, up and stay fixed.
struct CubeAxes {
  int horizontal, vertical, fixed;
};
std::optional<CubeAxes> AxesOfCube(int16_t axis);
// The colour at a point of the cross-section (v from the top, h from the
// left, each 0..255) for the current colour's fixed component.
Levels8 CubeColorAtPoint(int16_t axis, Levels8 current, int16_t v, int16_t h);
// Where the marker of a colour sits (v, h); (0, 0) for an axis without a slice.
ShortPoint CubeMarkerOf(int16_t axis, Levels8 colour);
// One component of a level triple by index, and a triple with one replaced.
uint8_t LevelOf(const Levels8& levels, int component);
Levels8 WithLevel(Levels8 levels, int component, uint8_t value);

class TCubeXSection : public TColorCube {
 public:
  void Draw(const LongRect& rect) override;
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;

  // Moves the marker to the current colour (and redraws when asked).
  void PlaceMarker(bool redraw);
  ShortPoint Marker() const { return marker_; }
  bool Dragging() const { return dragging_; }
  void SetColorChanged(bool flag) { colorChanged_ = flag; }
  bool ColorChanged() const { return colorChanged_; }

 private:
  ShortPoint marker_{};
  bool dragging_ = false;
  bool colorChanged_ = false;
};

class TCubeCore : public TColorCube {
 public:
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override;
};

class TPickedColor : public TView {
 public:
  void Draw(const LongRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
};
