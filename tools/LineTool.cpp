/*
 * Draws straight lines with optional arrowheads by dragging. A mouse press scales the tool's
 * settings to 1/32 pixel and posts a tracker, which owns one shape, moves its ends while the mouse
 * moves and turns it into a fill command at the release. The shape stores just its ends and sizes;
 * its outline is worked out anew for bounds, framing and filling, so these agree as long as they
 * go through Polygon. The settings are also streamed, reset and edited in a dialog, in the same
 * units that the press expects.
 */
#include "tools/LineTool.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/MathRoutines.h"
#include "pixels/PathSuite.h"
#include "toolbox/Failure.h"
#include "editing/MaskSources.h"
#include "editing/ShapeEdits.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kLineCode = FourCC("linT");
constexpr int16_t kLineCursor = 1019;
constexpr MessageNumber kLineFailureMessage = MakeMessage(1001, 70);

// Where the arrowhead's back meets the line's edge, along the line from the
// tip.
int32_t BackDistance(int32_t width, int32_t arrowWidth, int32_t length, int16_t concavity) {
  // The depth of the notch in the head's back, rounded by the added 50. A length of 320 with a
  // concavity of 25 gives 8050 / 100 = 80; a negative concavity makes the back bulge away from the
  // tip instead.
  const int32_t k = (concavity * length + 50) / 100;
  // Without a head width there is no slope to follow, and the division below would be by zero.
  if (arrowWidth == 0) return length - k;
  // The back runs from the barb, at the full length, to length - k on the axis, and the line's
  // edge meets it in proportion to the widths. With width 32, head width 160, length 320 and k 80
  // that is about 16 + 320 - 80 = 256. Equal widths give the length itself.
  return PixFixedMultiply(PixFixedDivide(width, arrowWidth), k) + length - k;
}

LongPoint Add(LongPoint a, LongPoint b) { return {a.v + b.v, a.h + b.h}; }

// An edit that moves the line's ends; the old bounds and the new polygon's
// redraw.
class TLineShapeEdit final : public TShapeList {
 public:
  TLineShapeEdit(const LineShapeRef& shape, LongPoint start, LongPoint end) : shape_(shape), start_(start), end_(end) {}
  TShape* GetShape() const override { return shape_.Get(); }
  bool GetChangedBounds(LongRect& rect) const override {
    rect = shape_->GetSubpixelBounds();
    // Works on a copy, because the shape itself must keep its old ends until Apply.
    TArrowLineShape moved = *shape_;
    moved.SetEnds(start_, end_);
    for (const LongPoint& p : moved.Polygon()) rect = rect.UnionWithPoint(p);
    return true;
  }
  void Apply() override { shape_->SetEnds(start_, end_); }

 private:
  LineShapeRef shape_;
  LongPoint start_, end_;
};

}  // namespace

// ---- The shape ----

LongPoint RotateOffset(int32_t across, int32_t along, Fract cosA, Fract sinA) {
  // Points are (v, h). At angle 0 the cosine is 1 and the sine 0, so across goes straight into v
  // and along into h.
  return {PixFractMultiply(cosA, across) + PixFractMultiply(sinA, along),
          PixFractMultiply(cosA, along) - PixFractMultiply(sinA, across)};
}

void BuildArrowLinePolygon(ArrowLinePolygon& points, LongPoint p0, LongPoint p1, int32_t width, int32_t sw, int32_t sl,
                           int32_t ew, int32_t el, int16_t concavity) {
  // Equal ends have no direction to take an angle from. All points fall on one spot, so a press
  // without a drag has an outline with no area.
  if (p0 == p1) {
    points.fill(p0);
    return;
  }
  const Fixed angle = FixedVectorAngle(p1.h - p0.h, p1.v - p0.v);
  const Fract sinA = FixedSine(angle), cosA = FixedCosine(angle);
  const auto atStart = [&](int32_t across, int32_t along) { return Add(p0, RotateOffset(across, along, cosA, sinA)); };
  // Negating both cosine and sine is a half turn: along now runs from the end tip back towards the
  // start, and the sign of across swaps sides. That is why points 3 and 4 take negative offsets to
  // stay on the side of points 1 and 2.
  const auto atEnd = [&](int32_t across, int32_t along) { return Add(p1, RotateOffset(across, along, -cosA, -sinA)); };
  const int32_t a = BackDistance(width, sw, sl, concavity);
  const int32_t b = BackDistance(width, ew, el, concavity);
  points[0] = points[10] = p0;
  // An end without a head comes in with the line's width and length 0. The barb and the edge point
  // then coincide, here and at the other end, and the line is cut off square.
  points[1] = atStart(sw / 2, sl);
  points[9] = atStart(-sw / 2, sl);
  points[2] = atStart(width / 2, a);
  points[8] = atStart(-width / 2, a);
  points[5] = p1;
  points[6] = atEnd(ew / 2, el);
  points[4] = atEnd(-ew / 2, el);
  points[7] = atEnd(width / 2, b);
  points[3] = atEnd(-width / 2, b);
}

TArrowLineShape::TArrowLineShape(int32_t width, int32_t startArrowWidth, int32_t startArrowLength,
                                 int32_t endArrowWidth, int32_t endArrowLength, int16_t concavity)
    : width_(width),
      startArrowWidth_(startArrowWidth),
      startArrowLength_(startArrowLength),
      endArrowWidth_(endArrowWidth),
      endArrowLength_(endArrowLength),
      concavity_(concavity) {
  // When the line is shorter than its two heads together, the outline overlaps itself and some
  // areas are wound twice. An even-odd rule would leave those as holes.
  UseNonZeroWinding();
}

ArrowLinePolygon TArrowLineShape::Polygon() const {
  ArrowLinePolygon points{};
  BuildArrowLinePolygon(points, start_, end_, width_, startArrowWidth_, startArrowLength_, endArrowWidth_,
                        endArrowLength_, concavity_);
  return points;
}

LongRect TArrowLineShape::GetSubpixelBounds() const {
  const ArrowLinePolygon points = Polygon();
  // Starts from a real point, since a rectangle starting at zero would pull the origin into the
  // bounds.
  LongRect bounds{points[0].v, points[0].h, points[0].v, points[0].h};
  for (const LongPoint& p : points) bounds = bounds.UnionWithPoint(p);
  return bounds;
}

void TArrowLineShape::FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const {
  const ArrowLinePolygon points = Polygon();
  path::StrokePolyline::Call(bitmap, &clip, points.data(), int32_t(points.size()), true);
}

void TArrowLineShape::AddCrossings(EdgeTable* buffer, const LongRect&) const {
  const ArrowLinePolygon points = Polygon();
  path::AddPolygonEdges::Call(buffer, points.data(), int32_t(points.size()), true);
}

LineShapeRef NewArrowLineShape(LongPoint start, LongPoint end, int32_t width, int32_t startArrowWidth,
                               int32_t startArrowLength, int32_t endArrowWidth, int32_t endArrowLength,
                               int16_t concavity) {
  LineShapeRef shape(
      new TArrowLineShape(width, startArrowWidth, startArrowLength, endArrowWidth, endArrowLength, concavity));
  shape->SetEnds(start, end);
  return shape;
}

void MoveLineShapeEnds(const LineShapeRef& shape, LongPoint start, LongPoint end) {
  // The edit is a local object, so nothing may hold on to its address after this call.
  TLineShapeEdit edit(shape, start, end);
  TShapeList::Release(&edit);
}

// ---- The tracker ----

void TLineTracker::Start(TRasterView* view, const EventRecord& event, int32_t width, bool antiAlias,
                         int32_t startWidth, int32_t startLength, int32_t endWidth, int32_t endLength,
                         int16_t concavity, const PaintingSettings& paint) {
  StartInView(view, event, 0);
  antiAlias_ = antiAlias;
  // The ends are placeholders until TrackBegin sets them; the sizes stay fixed for the whole drag.
  shape_ = NewArrowLineShape({0, 0}, {0, 0}, width, startWidth, startLength, endWidth, endLength, concavity);
  paint_ = paint;
  failureMessage = kLineFailureMessage;
}

LongPoint TLineTracker::Snap(const MouseSample& s) const {
  const int16_t zoom = view_ != nullptr ? view_->Zoom() : 1;
  // 16 is half a pixel in 1/32 units. At zoom 4 the shift is 16 / 4 = 4, an eighth of an image
  // pixel and so half a screen pixel; above zoom 16 the division gives 0.
  const int32_t d = zoom < 2 ? 16 : 16 / zoom;
  return {s.imagePoint.v + d, s.imagePoint.h + d};
}

TMouseTracker* TLineTracker::TrackBegin(MouseSample& s) {
  const LongPoint p = Snap(s);
  shape_->SetEnds(p, p);
  return this;
}

void TLineTracker::BeginFeedback(MouseSample&) { view_->SetFeedbackMask(ShapeRef(shape_.Get())); }

void TLineTracker::EndFeedback() {
  if (view_ != nullptr) view_->SetFeedbackMask(ShapeRef());
}

TMouseTracker* TLineTracker::TrackMove(MouseSample& a, MouseSample&, MouseSample& s, bool moved) {
  if (!moved) return this;
  // Both ends are worked out from the samples each time, so rounding can't build up over the drag.
  // The move goes through the edit rather than SetEnds, so that the old outline is redrawn too.
  MoveLineShapeEnds(shape_, Snap(a), Snap(s));
  const ToolServices& services = GetToolServices();
  if (services.updateInfoWhileMarquee) {
    // The distance is passed in view coordinates, unlike the shape's ends.
    const LongPoint d = s.viewPoint.Subtract(a.viewPoint);
    services.updateInfoWhileMarquee(view_, s.viewPoint, a.viewPoint, d);
  }
  return this;
}

TMouseTracker* TLineTracker::TrackRelease(MouseSample&, MouseSample&) {
  // With no width and no heads there is nothing to fill, so the drag ends without a command.
  if (shape_->Width() == 0 && shape_->StartArrowLength() == 0 && shape_->EndArrowLength() == 0) return nullptr;
  DefaultFailureMessage message(kLineFailureMessage);
  const ImageMode mode = document_->Mode();
  // Bitmap and indexed images can't hold the in-between colours of a soft edge, so the setting is
  // overridden there.
  const bool smooth = antiAlias_ && mode != kModeBitmap && mode != kModeIndexed;
  const MaskSourceRef source = NewShapeMaskSource(ShapeRef(shape_.Get()), smooth, 0);
  const BlendState state{paint_.mode, paint_.protectTransparency, paint_.optionFlag, paint_.opacity};
  const ToolServices& services = GetToolServices();
  if (!services.newFillCommandForSource) RaiseFailure(kUnimplemented, 0);
  // The service may return no command, in which case nothing is posted.
  if (TCommandBase* fill = services.newFillCommandForSource(kLineToolCommand, view_, state, kFillForeground, source))
    PostImageCommand(fill);
  return nullptr;
}

// ---- The tool ----

TLineTool::TLineTool() : TPaintModeTool(ToolDescription{kLineCode, 4, 0, 9, kLineCursor, 0, kLineOptionsTemplate, 14}) {
  SetEnabled(true);
}

void TLineTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  // Set up before the target check, so that a failure there is already reported with the line
  // tool's message.
  DefaultFailureMessage message(kLineFailureMessage);
  CheckToolTarget(view);
  PaintingSettings paint;
  GetSettings(paint);
  // Whole pixels to 1/32 pixel. A width of 1 gives 32; the default head of 500 by 1000 percent
  // then becomes 160 wide and 320 long, so the heads grow with the line.
  const int32_t w = int32_t(width) * 32;
  const int32_t aw = PixFixedMultiply(w, PixFixedDivide(arrowWidth, 100));
  const int32_t al = PixFixedMultiply(w, PixFixedDivide(arrowLength, 100));
  auto* tracker = new TLineTracker;
  // Until the tracker is posted this method owns it, and a failure in Start must free it. The
  // cleanup is dropped before posting, so that the tracker isn't freed here once handed over.
  FailureCleanup freeIt([&] { tracker->Free(); });
  tracker->Start(view, *event, w, antiAlias != 0, arrowAtStart ? aw : w, arrowAtStart ? al : 0, arrowAtEnd ? aw : w,
                 arrowAtEnd ? al : 0, (arrowAtStart || arrowAtEnd) ? concavity : int16_t(0), paint);
  freeIt.Unregister();
  gApplication->PostCommand(tracker);
}

void TLineTool::ReadSettings(TStreamReader* reader) {
  TPaintModeTool::ReadSettings(reader);
  // No stream means defaults, after the base class has been called with the same null reader.
  if (reader == nullptr) {
    SetDefaults();
    return;
  }
  // The values carry no tags, so order and sizes must match WriteSettings exactly; a field added
  // to one must be added at the same place in the other.
  width = reader->ReadShort();
  arrowWidth = reader->ReadShort();
  arrowLength = reader->ReadShort();
  concavity = reader->ReadShort();
  arrowAtStart = reader->ReadByte();
  arrowAtEnd = reader->ReadByte();
  antiAlias = reader->ReadByte();
}

void TLineTool::WriteSettings(TStreamWriter& writer) {
  TPaintModeTool::WriteSettings(writer);
  writer.WriteShort(width);
  writer.WriteShort(arrowWidth);
  writer.WriteShort(arrowLength);
  writer.WriteShort(concavity);
  writer.WriteByte(arrowAtStart);
  writer.WriteByte(arrowAtEnd);
  writer.WriteByte(antiAlias);
}

void TLineTool::SetDefaults() {
  width = 1;
  arrowWidth = 500;
  arrowLength = 1000;
  concavity = 0;
  arrowAtStart = arrowAtEnd = 0;
  antiAlias = 1;
}

void TLineTool::Reset(bool refresh) {
  // Comes first, so that the base class's reset finds the defaults already in place.
  SetDefaults();
  TPaintModeTool::Reset(refresh);
}

TLineTool* GetLineTool() {
  // Built at the first call and shared from then on, so settings changed through the pointer are
  // seen by every caller.
  static TLineTool tool;
  return &tool;
}

void RunArrowShapeDialog(TLineTool& tool) {
  static TDialogPosition position(FourCC("lnoL"));
  struct Field {
    FourCharCode key;
    int32_t minimum, maximum;
    int16_t* value;
  };
  // Each row ties a dialog field to its range and to the tool field it edits, so one table drives
  // both filling in and writing back.
  const Field fields[] = {{FourCC("awid"), 10, 1000, &tool.arrowWidth},
                          {FourCC("alen"), 10, 5000, &tool.arrowLength},
                          {FourCC("acon"), -50, 50, &tool.concavity}};
  TTemplateWindow window(kArrowShapeDialogTemplate);
  TTGDialog* dialog = TemplateDialogAs(window);
  for (const Field& f : fields) {
    dialog->SetFixedPointDecimals(f.key, 0);
    dialog->SetFixedPointRange(f.key, f.minimum, f.maximum);
    dialog->SetFixedPointActive(f.key, true);
    // A stored value outside the range is shown at the nearest limit: 5 percent appears as 10. The
    // tool keeps its 5 until the dialog is accepted.
    dialog->SetFixedPointValue(f.key, std::clamp<int32_t>(*f.value, f.minimum, f.maximum), false);
  }
  position.PoseModalExpectOK(dialog);
  // Must stay after the modal call, which is left by a failure unless OK ends it. The largest
  // limit, 5000, fits the 16-bit fields.
  for (const Field& f : fields) *f.value = int16_t(dialog->GetFixedPointValue(f.key));
}

void InstallLineTool() {
  GetToolShortcuts().line = GetLineTool();
}
