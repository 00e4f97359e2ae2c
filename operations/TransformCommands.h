#pragma once
// The five interactive transforms' commands: Distort (any convex
// quadrilateral), Perspective (a trapezoid), Skew (one axis, two sides kept
// parallel), Free Rotate (an angle about the area's centre) and Free Resize
// (a rectangle).
#include <cstdint>

#include "operations/TransformCommand.h"

inline constexpr CommandNumber kFreeRotateCommand = 2105;
inline constexpr CommandNumber kFreeRotateNumber = 2100;
inline constexpr CommandNumber kFreeResizeCommand = 2201;
inline constexpr CommandNumber kSkewCommand = 2202;
inline constexpr CommandNumber kPerspectiveCommand = 2203;
inline constexpr CommandNumber kDistortCommand = 2204;
// The guided Resize (and Free Resize while its mode flag is set).
inline constexpr CommandNumber kGuidedResizeCommand = 10874;

// Set by the guided Resize command before it starts Free Resize: the
// resize then carries 10874 and keeps proportions. Commit and cancel clear it.
bool& ResizeModeFlag();

class TDistortCommand : public TQuadTransformCommand {
 public:
  TDistortCommand() { SetContentFlag(true); }
  LongRect Initialize(TView* view) { return TQuadTransformCommand::Initialize(kDistortCommand, view); }
  LongRect DestinationBounds(const LongRect& source) const override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, bool nearest, int16_t outsideMode) override;
};

class TPerspectiveCommand : public TQuadTransformCommand {
 public:
  LongRect Initialize(TView* view) { return InitializeAs(kPerspectiveCommand, view); }
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, bool nearest, int16_t outsideMode) override;
  // The axis the first drag chose (none yet: both false).
  bool horizontalDrag = false;
  bool verticalDrag = false;

 protected:
  LongRect InitializeAs(CommandNumber number, TView* view);
};

class TSkewCommand : public TPerspectiveCommand {
 public:
  TSkewCommand() { SetContentFlag(true); }
  LongRect Initialize(TView* view) { return InitializeAs(kSkewCommand, view); }
  LongRect DestinationBounds(const LongRect& source) const override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, bool nearest, int16_t outsideMode) override;
  bool firstDrag = true;
};

class TFreeRotateCommand : public TTransformCommand {
 public:
  TFreeRotateCommand() { SetContentFlag(true); }
  LongRect Initialize(TView* view);
  // Hundredths of a degree, clockwise.
  void SetAngle(int32_t angle);
  int32_t Angle() const { return angle_; }
  bool HasChanges() const override { return angle_ != 0; }
  LongRect DestinationBounds(const LongRect& source) const override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, bool nearest, int16_t outsideMode) override;

 private:
  int32_t angle_ = 0;
};

class TFreeResizeCommand : public TQuadTransformCommand {
 public:
  TFreeResizeCommand() { SetContentFlag(true); }
  LongRect Initialize(TView* view);
  LongRect DestinationBounds(const LongRect& source) const override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, bool nearest, int16_t outsideMode) override;
};
