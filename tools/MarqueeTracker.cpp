/*
 * Tracks the dragging out of a rectangle and shows it as an animated outline. Constrain is the
 * centre: from the press and current samples it works out the rectangle in view and image
 * coordinates, applying style, ratio, limits and modifier keys. The feedback methods keep the last
 * view rectangle in band_ and the pattern step in phase_, and these two must describe what is on
 * screen, because drawing the same thing again is what removes it. TMarqueeTracker leaves the
 * drawing itself empty; TMarqueeFrameTracker supplies a one-pixel frame and updates it by drawing
 * just the parts that differ.
 */
#include "tools/MarqueeTracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/DitherDeviceLoop.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/Ticks.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"
#include "imageviews/SelectionOutline.h"

namespace {

uint8_t gGuidedSquareMarquee = 0;

// Rounded half away from zero, at least 1.
int32_t RoundedExtent(double value) { return std::max<int32_t>(1, int32_t(std::lround(value))); }

// x moved towards k so that the mirror image about k stays within low..high.
int32_t ClampSymmetric(int32_t x, int32_t k, int32_t low, int32_t high) {
  // With limits 0..99, k = 30 and x = 90, d is the least of 60, 30 and 69, so x becomes 60 and its
  // mirror image lands on 0. Expects k within the limits, or d turns negative.
  const int32_t d = std::min({std::abs(x - k), k - low, high - k});
  return x < k ? k - d : k + d;
}

}  // namespace

uint8_t GuidedSquareMarquee() { return gGuidedSquareMarquee; }
void SetGuidedSquareMarquee(uint8_t on) { gGuidedSquareMarquee = on; }

// ---- Settings ----

void MarqueeSettings::Read(TStreamReader& reader) {
  // The order and widths must match Write, and the size is stored height first.
  style = reader.ReadByte();
  ratioWidth = reader.ReadLong();
  ratioHeight = reader.ReadLong();
  fixedSize.v = reader.ReadShort();
  fixedSize.h = reader.ReadShort();
}

void MarqueeSettings::Write(TStreamWriter& writer) const {
  writer.WriteByte(uint8_t(style));
  writer.WriteLong(ratioWidth);
  writer.WriteLong(ratioHeight);
  writer.WriteShort(fixedSize.v);
  writer.WriteShort(fixedSize.h);
}

// ---- Starting ----

namespace {
bool ShownWithoutDrag(int32_t style) {
  return style == kMarqueeFixedSize || style == kMarqueeSingleRow || style == kMarqueeSingleColumn;
}
}  // namespace

void TMarqueeTracker::StartWithSettings(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings) {
  StartInView(view, event, 0);
  settings_ = settings;
  // These styles have a rectangle from the press on, so no distance has to be covered first.
  // StartInView comes before, so that this value is the one that stays.
  if (ShownWithoutDrag(settings_.style)) hysteresis = {0, 0};
}

void TMarqueeTracker::StartFromSampleWithSettings(TRasterView* view, const MouseSample& first,
                                                  const MarqueeSettings& settings) {
  SetView(view, first, 0);
  settings_ = settings;
  if (ShownWithoutDrag(settings_.style)) hysteresis = {0, 0};
}

void TMarqueeTracker::StartWithRatio(TRasterView* view, const EventRecord& event, double ratio) {
  Start(view, event);
  // A ratio other than 0 takes precedence in Constrain over the one in the settings and over the
  // square key.
  fixedRatio = ratio;
}

void TMarqueeTracker::Done() {
  if (const auto& away = GetToolServices().switchAwayFromToolInActivity) away();
  TMouseTracker::Done();
}

// ---- The rectangle ----

void TMarqueeTracker::Constrain(const MouseSample& a, const MouseSample& s, LongRect& viewRect, LongRect& imageRect) {
  const int32_t style = settings_.style;
  // Counts as moved at once, as the rectangle follows from a single point. Other styles return
  // empty rectangles until the mouse has moved, and the drawing methods accept those.
  if (ShownWithoutDrag(style)) hasMoved = 1;
  viewRect = imageRect = {};
  if (hasMoved == 0 || view_ == nullptr) return;
  const bool square = style == kMarqueeNormal && squareWithShift != 0 &&
                      (s.modifiers.shift != 0 || gGuidedSquareMarquee != 0);
  const bool fromCentre = fromCentreWithAlt != 0 && s.modifiers.option != 0;
  LongPoint p0 = a.viewPoint, p1 = s.viewPoint;
  if (imageCoordinates) {
    p0 = view_->ViewToImagePoint(p0);
    p1 = view_->ViewToImagePoint(p1);
  }
  const LongRect b = document_ != nullptr ? document_->BoundsRef() : LongRect{};
  const bool clamp = imageCoordinates != 0 && clampToImage != 0;
  if (clamp) {
    // The limits are the last pixels inside the image, hence one less than the exclusive bottom
    // and right edges.
    const int32_t lowV = b.top, highV = b.bottom - 1, lowH = b.left, highH = b.right - 1;
    // An empty image puts the high limit below the low one, which std::clamp doesn't allow; the
    // max prevents that. The anchor has to be clamped before the moving point, since the symmetric
    // clamp measures from it.
    p0.v = std::clamp(p0.v, lowV, std::max(lowV, highV));
    p0.h = std::clamp(p0.h, lowH, std::max(lowH, highH));
    if ((style == kMarqueeNormal || style == kMarqueeAspectRatio) && fromCentre) {
      // Drawn from the centre, the rectangle grows on both sides, so the opposite edge must stay
      // in the image as well.
      p1.v = ClampSymmetric(p1.v, p0.v, lowV, highV);
      p1.h = ClampSymmetric(p1.h, p0.h, lowH, highH);
    } else {
      p1.v = std::clamp(p1.v, lowV, std::max(lowV, highV));
      p1.h = std::clamp(p1.h, lowH, std::max(lowH, highH));
    }
  }

  LongRect result;
  if (style == kMarqueeNormal || style == kMarqueeAspectRatio) {
    double ratio = 0;
    if (fixedRatio != 0)
      ratio = fixedRatio;
    else if (style == kMarqueeAspectRatio && settings_.ratioHeight != 0)
      ratio = double(settings_.ratioWidth) / double(settings_.ratioHeight);
    else if (square)
      ratio = 1.0;
    // Both end pixels count: from 10 to 14 is 5 pixels.
    int32_t w = std::abs(p1.h - p0.h) + 1, hgt = std::abs(p1.v - p0.v) + 1;
    if (maxSize.v != 0 || maxSize.h != 0) {
      // From the centre, w covers one side including the centre pixel, so the limit is halved: 100
      // allows 50, for a full width of 99.
      w = std::min(w, fromCentre ? maxSize.h >> 1 : maxSize.h);
      hgt = std::min(hgt, fromCentre ? maxSize.v >> 1 : maxSize.v);
    }
    if (ratio > 0) {
      // The side that is too long for the ratio shrinks, so the result stays inside the dragged
      // area. At ratio 1.5, 30 by 10 gives t = 15 and becomes 15 by 10, while 12 by 10 becomes 12
      // by 8.
      const double t = hgt * ratio;
      if (t < w)
        w = RoundedExtent(t);
      else
        hgt = RoundedExtent(w / ratio);
    }
    // The far corner follows the extents the limits and the ratio left.
    p1.h = p1.h < p0.h ? p0.h - w + 1 : p0.h + w - 1;
    // An extent of 5 from 10 ends at 14 going down and at 6 going up, with the anchor pixel
    // included both ways.
    p1.v = p1.v < p0.v ? p0.v - hgt + 1 : p0.v + hgt - 1;
    if (fromCentre) {
      // The centre pixel is counted once: an extent of 5 about 10 gives 6 up to 15, which is 9
      // pixels.
      result = {p0.v - hgt + 1, p0.h - w + 1, p0.v + hgt, p0.h + w};
    } else {
      result = LongRect::FromPoints(p0, p1);
      // Both corner pixels belong to the rectangle, while its bottom and right edges are
      // exclusive.
      ++result.bottom;
      ++result.right;
    }
  } else if (style == kMarqueeFixedSize) {
    const int32_t height = settings_.fixedSize.v, width = settings_.fixedSize.h;
    // The fixed size hangs on the current point, not on the press, so dragging moves it about.
    const LongPoint topLeft = fromCentre ? LongPoint{p1.v - (height >> 1), p1.h - (width >> 1)} : p1;
    result = {topLeft.v, topLeft.h, topLeft.v + height, topLeft.h + width};
    if (clamp) {
      // Pushes the rectangle back into the image: with bounds 0..100 and a height of 40, a top of
      // 80 is shifted by -20 to 60..100. One larger than the image can't fit by shifting, so the
      // Intersect below trims it.
      const int32_t dv = result.top < b.top ? b.top - result.top : result.bottom > b.bottom ? b.bottom - result.bottom : 0;
      const int32_t dh =
          result.left < b.left ? b.left - result.left : result.right > b.right ? b.right - result.right : 0;
      result = result.OffsetCopy({dv, dh}).Intersect(b);
    }
  } else if (style == kMarqueeSingleRow) {
    result = {p1.v, b.left, p1.v + 1, b.right};
  } else {
    result = {b.top, p1.h, b.bottom, p1.h + 1};
  }

  const int16_t zoom = view_->Zoom();
  LongPoint first, second;
  // The rectangle is exact in the coordinates it was worked out in; the other one is derived from
  // it through the zoom, with a different rounding flag for each corner.
  if (imageCoordinates) {
    imageRect = result;
    MultiplyPointRounded(first, {result.top, result.left}, zoom, false);
    MultiplyPointRounded(second, {result.bottom, result.right}, zoom, true);
    viewRect = {first.v, first.h, second.v, second.h};
  } else {
    viewRect = result;
    DividePointRounded(first, {result.top, result.left}, zoom, false);
    DividePointRounded(second, {result.bottom, result.right}, zoom, true);
    imageRect = {first.v, first.h, second.v, second.h};
  }
}

// ---- Feedback ----

bool TMarqueeTracker::AdvancePhase() {
  const uint32_t now = GetTicks();
  // The signed difference keeps working when the tick counter wraps round. The next step is
  // counted from now, so a late call advances one phase and doesn't catch up on missed ones.
  if (int32_t(now - nextPhaseTick_) < 0) return false;
  nextPhaseTick_ = now + kOutlinePeriodTicks;
  phase_ = int16_t((phase_ + 1) % kOutlinePhases);
  return true;
}

ShortRect TMarqueeTracker::ToWindow(const LongRect& rect) const {
  // The result has 16-bit coordinates, so callers first cut the rectangle down to the visible
  // area.
  return rect.OffsetBackCopy(view_->GetLongOffset()).ToShortRect();
}

void TMarqueeTracker::DrawBand(const uint8_t* pattern) {
  if (view_ == nullptr || !view_->FocusDrawing()) return;
  const LongRect shown = band_.Intersect(view_->GetVisibleRect());
  if (shown.IsEmpty()) return;
  const ShortRect window = ToWindow(shown);
  if (window.IsEmpty()) return;
  PortPattern pen;
  std::copy(pattern, pattern + 8, pen.begin());
  TDeviceLoop devices;
  devices.Construct(window);
  while (devices.Next()) {
    SetPortPenSize(1, 1);
    SetPortPenPattern(pen);
    // Gets the whole band rather than its visible part; otherwise a frame reaching out of the view
    // would show false edges along the view's border.
    DrawFeedbackRect(band_);
  }
  devices.State().Restore();
}

void TMarqueeTracker::BeginFeedback(MouseSample&) {
  phase_ = 0;
  nextPhaseTick_ = GetTicks() + kOutlinePeriodTicks;
}

void TMarqueeTracker::MaybeUpdateInfo(const MouseSample& a, const MouseSample& s) {
  // Samples that are no longer current are left out of the info display.
  if (hasMoved == 0 || s.isCurrent == 0) return;
  if (const auto& info = GetToolServices().updateInfoWhileMarquee)
    info(view_, s.viewPoint, a.viewPoint, {band_.bottom - band_.top, band_.right - band_.left});
}

void TMarqueeTracker::ShowFeedback(MouseSample& a, MouseSample& s) {
  // The phase and the band are changed before drawing, so the previous band must have been hidden
  // by then.
  AdvancePhase();
  LongRect viewRect, imageRect;
  Constrain(a, s, viewRect, imageRect);
  band_ = viewRect;
  DrawBand(OutlinePatterns(false)[size_t(phase_)].data());
  MaybeUpdateInfo(a, s);
}

void TMarqueeTracker::HideFeedback(MouseSample&, MouseSample&) {
  // A second drawing with the same band and pattern takes the outline off. It works as long as
  // neither band_ nor phase_ has changed since the outline was drawn.
  DrawBand(OutlinePatterns(false)[size_t(phase_)].data());
}

void TMarqueeTracker::IdleFeedback(MouseSample&, MouseSample&) {
  // Uses the second group of patterns, from index 8, to bring the band already on screen to the
  // new phase in one pass. HideFeedback will then remove it with that phase's plain pattern.
  if (AdvancePhase()) DrawBand(OutlinePatterns(false)[size_t(8 + phase_)].data());
}

void TMarqueeTracker::DrawFeedbackRect(const LongRect&) {}

// ---- The frame ----

namespace {

// One line of a frame: a column (vertical) or a row, from `first` up to but
// not including `end`.
struct Segment {
  int32_t line = 0, first = 0, end = 0;
  bool old = false;
};

struct FrameSegments {
  // Room for two frames, as UpdateFeedback adds the old and the new one and each has at most two
  // columns and two rows.
  std::array<Segment, 4> vertical{}, horizontal{};
  int verticals = 0, horizontals = 0;
};

// The pieces of a frame as DrawFeedbackRect draws them: every pixel once.
void AddFrame(const LongRect& r, FrameSegments& out) {
  if (r.IsEmpty()) return;
  // Columns take the corners and rows are shortened by a pixel at each end, because a pixel drawn
  // twice would vanish. A frame 5 wide and 4 high gives columns of 4 + 4 and rows of 3 + 3, 14
  // pixels in all.
  out.vertical[size_t(out.verticals++)] = {r.left, r.top, r.bottom};
  if (r.left < r.right - 1) out.vertical[size_t(out.verticals++)] = {r.right - 1, r.top, r.bottom};
  // Narrower frames have no pixels between their columns, so no rows are needed.
  if (r.right - r.left >= 3) {
    out.horizontal[size_t(out.horizontals++)] = {r.top, r.left + 1, r.right - 1};
    if (r.top < r.bottom - 1) out.horizontal[size_t(out.horizontals++)] = {r.bottom - 1, r.left + 1, r.right - 1};
  }
}

// Sorted by line; two pieces on one line become what lies in only one of
// them.
void CancelOverlaps(Segment* list, int count) {
  for (int i = 0; i < count; ++i)
    for (int j = 0; j + 1 < count - i; ++j)
      if (list[j].line > list[j + 1].line) std::swap(list[j], list[j + 1]);
  // One frame never has two pieces on the same line, so at most two meet there and comparing
  // neighbours after the sort is enough.
  for (int i = 0; i + 1 < count; ++i) {
    if (list[i].line != list[i + 1].line) continue;
    std::array<int32_t, 4> ends{list[i].first, list[i].end, list[i + 1].first, list[i + 1].end};
    // Sorting the four ends gives what lies in one piece alone: 10..50 and 10..70 become the empty
    // 10..10 and 50..70. Pieces that don't touch come out as they were.
    std::sort(ends.begin(), ends.end());
    list[i].first = ends[0];
    list[i].end = ends[1];
    list[i + 1].first = ends[2];
    list[i + 1].end = ends[3];
    ++i;
  }
}

// Draws the piece of a segment inside the view's visible area as a line
// between window points.
void DrawSegment(TRasterView* view, const Segment& s, bool vertical) {
  // Pieces that cancelled out completely end up empty here.
  if (s.end <= s.first) return;
  LongRect piece = vertical ? LongRect{s.first, s.line, s.end, s.line + 1} : LongRect{s.line, s.first, s.line + 1, s.end};
  piece = piece.Intersect(view->GetVisibleRect());
  if (piece.IsEmpty()) return;
  piece = piece.OffsetBackCopy(view->GetLongOffset());
  MovePenTo(int16_t(piece.left), int16_t(piece.top));
  // The line includes its last pixel, so the exclusive ends are reduced by one.
  DrawLineTo(int16_t(piece.right - 1), int16_t(piece.bottom - 1));
}

}  // namespace

void TMarqueeFrameTracker::DrawFeedbackRect(const LongRect& r) {
  if (r.IsEmpty() || view_ == nullptr) return;
  FrameSegments frame;
  AddFrame(r, frame);
  for (int i = 0; i < frame.verticals; ++i) DrawSegment(view_, frame.vertical[size_t(i)], true);
  for (int i = 0; i < frame.horizontals; ++i) DrawSegment(view_, frame.horizontal[size_t(i)], false);
}

void TMarqueeFrameTracker::UpdateFeedback(MouseSample& a, MouseSample&, MouseSample& s) {
  // Has to be kept before band_ is overwritten: the old frame is needed to find which pieces to
  // remove.
  const LongRect old = band_;
  LongRect viewRect, imageRect;
  Constrain(a, s, viewRect, imageRect);
  band_ = viewRect;
  FrameSegments segments;
  AddFrame(old, segments);
  AddFrame(band_, segments);
  CancelOverlaps(segments.vertical.data(), segments.verticals);
  CancelOverlaps(segments.horizontal.data(), segments.horizontals);
  // A piece is the old frame's when it lies on one of its edge lines within
  // its extent.
  auto mark = [&](Segment& s, bool vertical) {
    if (old.IsEmpty()) {
      s.old = false;
      return;
    }
    const bool onLine = vertical ? (s.line == old.left || s.line == old.right - 1)
                                 : (s.line == old.top || s.line == old.bottom - 1);
    const bool inside = vertical ? (s.first >= old.top && s.end <= old.bottom)
                                 : (s.first >= old.left && s.end <= old.right);
    // Tells pieces to remove from pieces to add. If an old top row 10..50 grows to 10..70, the
    // remaining 50..70 is on the old line but beyond its extent, so it is new.
    s.old = onLine && inside;
  };
  for (int i = 0; i < segments.verticals; ++i) mark(segments.vertical[size_t(i)], true);
  for (int i = 0; i < segments.horizontals; ++i) mark(segments.horizontal[size_t(i)], false);

  if (view_ != nullptr && view_->FocusDrawing()) {
    const LongRect visible = view_->GetVisibleRect();
    // An empty rectangle is left out of the union, so that it can't stretch the area to be drawn.
    const LongRect reach = old.IsEmpty() ? band_ : band_.IsEmpty() ? old : old.Union(band_);
    const LongRect shown = reach.Intersect(visible);
    if (!shown.IsEmpty()) {
      PortPattern pen;
      // The phase must still be the one on screen, as the same pattern removes old pieces and adds
      // new ones beside the untouched rest.
      const auto& pattern = OutlinePatterns(false)[size_t(phase_)];
      std::copy(pattern.begin(), pattern.end(), pen.begin());
      TDeviceLoop devices;
      devices.Construct(ToWindow(shown));
      while (devices.Next()) {
        SetPortPenSize(1, 1);
        SetPortPenPattern(pen);
        // Old pieces go first on each device, then the new ones are put in.
        for (const bool oldPieces : {true, false}) {
          for (int i = 0; i < segments.verticals; ++i)
            if (segments.vertical[size_t(i)].old == oldPieces) DrawSegment(view_, segments.vertical[size_t(i)], true);
          for (int i = 0; i < segments.horizontals; ++i)
            if (segments.horizontal[size_t(i)].old == oldPieces)
              DrawSegment(view_, segments.horizontal[size_t(i)], false);
        }
      }
      devices.State().Restore();
    }
  }
  // The phase may move on just now, when the whole new frame is on screen with one pattern.
  IdleFeedback(a, s);
  MaybeUpdateInfo(a, s);
}
