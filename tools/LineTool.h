#pragma once
// The line tool: a straight line of a given width with an optional
// arrowhead at either end, dragged out as an outline and filled at the
// release in the foreground paint settings ("Line Tool", command 5031).
// The line is a polygon of 11 points in 1/32 pixel, rasterised with the
// non-zero winding rule.
#include <array>
#include <cstdint>

#include "toolbox/Fixed.h"
#include "editing/MouseTracker.h"
#include "editing/PaintTools.h"
#include "editing/SelectionShapes.h"

inline constexpr CommandNumber kLineToolCommand = 5031;
// The template of the tool's options view.
inline constexpr int16_t kLineOptionsTemplate = 2220;

using ArrowLinePolygon = std::array<LongPoint, 11>;

class TArrowLineShape final : public TPolygonShape {
 public:
  TArrowLineShape(int32_t width, int32_t startArrowWidth, int32_t startArrowLength, int32_t endArrowWidth,
                  int32_t endArrowLength, int16_t concavity);

  void SetEnds(LongPoint start, LongPoint end) {
    start_ = start;
    end_ = end;
  }
  LongPoint Start() const { return start_; }
  LongPoint End() const { return end_; }
  int32_t Width() const { return width_; }
  int32_t StartArrowLength() const { return startArrowLength_; }
  int32_t EndArrowLength() const { return endArrowLength_; }
  ArrowLinePolygon Polygon() const;

  LongRect GetSubpixelBounds() const override;
  uint16_t CountCrossings(int32_t, int32_t) const override { return 10; }
  void FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const override;
  void AddCrossings(EdgeTable* buffer, const LongRect& rect) const override;

 private:
  LongPoint start_, end_;
  int32_t width_;
  int32_t startArrowWidth_, startArrowLength_;
  int32_t endArrowWidth_, endArrowLength_;
  int16_t concavity_;
};
using LineShapeRef = TRef<TArrowLineShape>;

LineShapeRef NewArrowLineShape(LongPoint start, LongPoint end, int32_t width, int32_t startArrowWidth,
                               int32_t startArrowLength, int32_t endArrowWidth, int32_t endArrowLength,
                               int16_t concavity);
// Moves the shape's ends as an edit of the shapes shown, so that the views
// showing it as feedback redraw the old and the new outline.
void MoveLineShapeEnds(const LineShapeRef& shape, LongPoint start, LongPoint end);
// The 11 points once around the outline: the start tip, one side's start
// barb and line edge, the same side's end line edge and barb, the end tip,
// the other side back to the start tip. Sizes in 1/32 pixel, concavity in
// percent of the arrow length.
void BuildArrowLinePolygon(ArrowLinePolygon& points, LongPoint start, LongPoint end, int32_t width, int32_t startWidth,
                           int32_t startLength, int32_t endWidth, int32_t endLength, int16_t concavity);
// (across, along) turned by the direction (2.30 cosine and sine).
LongPoint RotateOffset(int32_t across, int32_t along, Fract cosA, Fract sinA);

class TLineTool final : public TPaintModeTool {
 public:
  TLineTool();

  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  // After the painting settings: width, arrow width, arrow length,
  // concavity (16-bit each), then the arrow-at-start, arrow-at-end and
  // anti-alias bytes.
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;
  void SetDefaults();

  int16_t width = 1;
  int16_t arrowWidth = 500;    // percent of the line width
  int16_t arrowLength = 1000;  // percent of the line width
  int16_t concavity = 0;       // percent of the arrow length, -50..50
  uint8_t arrowAtStart = 0;
  uint8_t arrowAtEnd = 0;
  uint8_t antiAlias = 1;
};

TLineTool* GetLineTool();
// The arrowhead shape dialog (template 2221): width 10..1000 %, length
// 10..5000 % and concavity -50..50 %; stored in the tool only with OK (any
// other end raises the silent failure).
inline constexpr int16_t kArrowShapeDialogTemplate = 2221;
void RunArrowShapeDialog(TLineTool& tool);
// Names the tool for the key rules (at start-up).
void InstallLineTool();

class TLineTracker final : public TDragTracker {
 public:
  void Start(TRasterView* view, const EventRecord& event, int32_t width, bool antiAlias, int32_t startWidth,
             int32_t startLength, int32_t endWidth, int32_t endLength, int16_t concavity,
             const PaintingSettings& paint);
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
  void BeginFeedback(MouseSample& a) override;
  void EndFeedback() override;

  const LineShapeRef& Shape() const { return shape_; }

 private:
  // The sample's image point moved by half a screen pixel (half a pixel
  // below zoom 2).
  LongPoint Snap(const MouseSample& s) const;

  LineShapeRef shape_;
  bool antiAlias_ = true;
  PaintingSettings paint_;
};
