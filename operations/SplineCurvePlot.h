#pragma once
// The spline curve editor: a transfer curve shaped by up to 16 points joined
// by a smooth cubic spline and evaluated into a 256-entry lookup table. The
// user adds a point by clicking between the end points, drags points, and
// removes an inner point by dragging it out of its allowed area. Any dialog
// template may hold the plot; its owner reads the points and the table.
#include <array>
#include <cstdint>

#include "imageviews/ViewBuffer.h"

inline constexpr int kMostCurvePoints = 16;

// A curve point: the output level, then the input level (0..255 each).
struct CurvePoint {
  int16_t output = 0;
  int16_t input = 0;
  bool operator==(const CurvePoint&) const = default;
};
// The points in increasing input order.
struct CurvePoints {
  int16_t count = 0;
  std::array<CurvePoint, kMostCurvePoints> points{};
  // Appends a point; false (nothing written) when the list is full.
  bool Add(CurvePoint point);
};

// The working spline: knots at input x with output y and the slope m there
// (16.16, output levels per input level).
struct SplineKnots {
  int16_t count = 0;
  std::array<int16_t, kMostCurvePoints> x{};
  std::array<int16_t, kMostCurvePoints> y{};
  std::array<int32_t, kMostCurvePoints> m{};

  // False (nothing written) when all 16 knots are taken.
  bool Add(int16_t input, int16_t output);
  // The slopes of a natural cubic spline through the knots (a straight line
  // for two).
  void ComputeSlopes();
  // The curve at an input level, in 16.16 arithmetic; beyond the end knots
  // the end outputs. Negative values stay negative.
  int32_t Evaluate(int32_t level) const;
};

// The table of a point list, every value clamped to 0..255. Without points
// the table is the identity.
void BuildCurveTable(const CurvePoints& curve, uint8_t table[256]);

class TSplineCurvePlot : public TBufferedView {
 public:
  TSplineCurvePlot();

  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& rect) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;

  // The plot rectangle and origins from the view's extent.
  virtual void ComputeGeometry();
  // The plot offset of a level and back; the base maps level v to 255 - v.
  virtual int16_t LevelToOffset(int16_t level) const { return int16_t(255 - level); }
  virtual int16_t OffsetToLevel(int16_t offset) const { return int16_t(255 - offset); }
  virtual void DrawGrid();
  // After every change of the points during a drag.
  virtual void CurveChanged() {}
  // On every pass of a drag in which the dragged point did not move.
  virtual void CurveTracked() {}

  const CurvePoints& Points() const { return points_; }
  void SetPoints(const CurvePoints& points, bool redraw);
  void GetTable(uint8_t table[256]) const { BuildCurveTable(points_, table); }
  const ShortRect& PlotRect() const { return plot_; }
  // Where a point shows in the view.
  LongPoint PointPosition(const CurvePoint& point) const;
  // The point a press at this horizontal position grabs (its index), or -1
  // when it makes a new one.
  int16_t FindPoint(int32_t h) const;
  bool Dragging() const { return dragged_ >= 0; }

 private:
  // The working list without the removed point.
  void RebuildPoints();
  // The horizontal plot offsets the dragged point may take.
  void AllowedColumns(int16_t& first, int16_t& last) const;

  ShortRect plot_;
  int16_t originH_ = 0;
  int16_t originV_ = 0;
  CurvePoints points_;
  // While dragging: the working list, the dragged point and whether it is removed.
  CurvePoints working_;
  int16_t dragged_ = -1;
  bool removed_ = false;
  LongPoint lastMouse_{};
};

// Registers the plot's class.
void RegisterSplineCurvePlot();
