/*
 * Draws the rulers beside an image view and the box where they meet. A ruler places its origin
 * from the view's zoom and location, takes a tick layout from ComputeRulerTicks, and draws ticks
 * by whole-number index from that origin. The pointer mark is drawn by inversion, so mouseMark_
 * must match what is on screen. The box passes presses to the ruler origin command or its drag.
 */
#include "imageviews/Rulers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/commands/EventRecord.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "framework/views/WindowServices.h"
#include "toolbox/CountedString.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "imageviews/RulerOrigin.h"

namespace {

constexpr int16_t kRulerTextSize = 9;
constexpr int16_t kFallbackFont = 3;
constexpr int32_t kCoordinateLimit = 32000;
constexpr int16_t kLabelTickLength = 14;

// Keeps coordinates within 16 bits before the casts, with room for the small offsets added later,
// such as the 32 pixels of a four-character vertical label.
int32_t ClampCoordinate(int32_t x) { return std::clamp(x, -kCoordinateLimit, kCoordinateLimit); }

void PaintFace(const LongRect& portRect) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(portRect.ToShortRect());
  SetPortForeRGB(saved);
}

void PaintBlack(const LongRect& portRect) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  SetPortForeRGB({0, 0, 0});
  PaintRectWithForeColor(portRect.ToShortRect());
  SetPortForeRGB(saved);
}

}  // namespace

int16_t RulerFontNumber() {
  // The font is looked up once, at the first call, and kept from then on.
  static const int16_t number = [] {
    const int16_t found = FindFontNumberByName(CountedString("Geneva"));
    return found > 0 ? found : kFallbackFont;
  }();
  return number;
}

// ---------------------------------------------------------------------------
// Tick layout

RulerTickLayout ComputeRulerTicks(int16_t unit, int16_t zoom, Fixed resolution, double pointsPerInch) {
  constexpr int kSteps = 24;
  // From here on ppu is the screen pixels between neighbouring ticks of the current level. It
  // starts as pixels per image pixel for unit 0 and per inch otherwise, the resolution being 16.16
  // fixed point.
  double ppu = 1.0;
  if (unit != 0) ppu = double(resolution) / 65536.0;
  if (zoom > 0)
    ppu *= zoom;
  else if (zoom < 0)
    ppu /= -zoom;

  // Each entry is the factor from one tick level to the next coarser one. f is how many of the
  // finest ticks still make up one whole unit, and reaches 1 when the level is whole units.
  std::array<int32_t, kSteps> steps;
  steps.fill(2);
  int32_t f = 1;
  switch (unit) {
    case 0:
      // Alternating 5 and 2 gives levels of 1, 5, 10, 50, 100 pixels and so on.
      for (int n = 0; n < kSteps; n += 2) steps[n] = 5;
      break;
    case 1:
      // Starts at 1/32 inch; five doublings bring it to a whole inch, and from there the factors
      // alternate 5 and 2.
      ppu *= 0.03125;
      for (int n = 5; n < kSteps; n += 2) steps[n] = 5;
      f = 32;
      break;
    case 2:
      // The factor is 1 / 25.4, so the finest level is a millimetre and ten of them make the
      // labelled centimetre.
      ppu *= 0.03937007874015748;
      for (int n = 0; n < kSteps; n += 2) steps[n] = 5;
      f = 10;
      break;
    default:
      ppu /= pointsPerInch;
      // Starts at one point, with levels of 1, 3, 6, 12 and 36 points. Unit 3 labels points; the
      // others reaching this case label groups of 12.
      steps[0] = steps[3] = 3;
      for (int n = 5; n < kSteps; n += 2) steps[n] = 5;
      f = unit == 3 ? 1 : 12;
      break;
  }

  RulerTickLayout layout;
  auto step = [&](int index, double limit, bool swapOnlyWhole) {
    // When doubling alone reaches the limit, a 5 followed by a 2 trades places with it to avoid
    // overshooting. For unit 0 at zoom 16, labels then fall every 2 pixels of the image, 32 on
    // screen, instead of every 5, which is 80. The swap stays in steps, where the divisor loop
    // reads it.
    if ((!swapOnlyWhole || f == 1) && 2 * ppu >= limit && index + 1 < kSteps && steps[index] == 5 &&
        steps[index + 1] == 2)
      std::swap(steps[index], steps[index + 1]);
    const int32_t s = steps[index];
    ppu *= s;
    // Below a whole unit a step uses up f; from a whole unit on it multiplies the number printed
    // per label.
    if (f == 1)
      layout.labelMultiplier *= s;
    else
      f /= s;
  };
  // The finest tick at least 5 pixels apart.
  int i = 0;
  while (ppu < 5 && i < kSteps - 1) step(i++, 5, false);
  layout.tickPitch = ppu;
  // Labels on whole units, at least 32 pixels apart.
  int j = i;
  while ((ppu < 32 || f > 1) && j < kSteps - 1) step(j++, 32, true);

  // Turns the levels into divisors of the tick index, finest in slot 5 and the label level in slot
  // 0. Unit 0 at zoom 1 has ticks 5 pixels apart and labels every 50: the divisors are 1, 2 and
  // 10, and the 2 moves from slot 4 to slot 3 below.
  int k = 5;
  int32_t h = 1;
  for (int n = i; n <= j; ++n) {
    if (n == j) k = 0;
    // Surplus levels run k below zero and are skipped, while the label level still gets slot 0.
    if (k >= 0) layout.divisors[size_t(k)] = h;
    --k;
    h *= steps[size_t(n)];
  }
  if (layout.divisors[3] == 0) {
    layout.divisors[3] = layout.divisors[4];
    layout.divisors[4] = 0;
  }
  return layout;
}

int16_t RulerTickLength(const RulerTickLayout& layout, int32_t n) {
  // The absolute value makes the ticks mirror each other around the origin. Divisors are tried
  // from the coarsest, and index 0 divides by all of them, so the origin gets a label.
  const int32_t m = n < 0 ? -n : n;
  const auto& d = layout.divisors;
  if (d[0] != 0 && m % d[0] == 0) return kLabelTickLength;
  if (d[1] != 0 && m % d[1] == 0) return 9;
  if (d[2] != 0 && m % d[2] == 0) return 7;
  if (d[3] != 0 && m % d[3] == 0) return 5;
  if (d[4] != 0 && m % d[4] == 0) return 3;
  return 2;
}

// ---------------------------------------------------------------------------
// The ruler

void TRuler::Init(TView* superview, LongPoint size, TRasterView* view, int direction) {
  InitView(superview->GetDocument(), superview, {0, 0}, size, kSizeFixed, kSizeFixed);
  view_ = view;
  direction_ = direction;
  mouseMark_ = kNoMouseMark;
  // A stored zoom of 0 makes the first UpdateLayout at any other zoom compute the ticks.
  layoutZoom_ = 0;
}

int32_t TRuler::AxisOffset() const {
  const LongPoint offset = GetLongOffset();
  return direction_ == 1 ? offset.h : offset.v;
}

void TRuler::UpdateLayout() {
  if (view_ == nullptr) return;
  TImageDocument* document = view_->Document();
  const int16_t zoom = view_->Zoom();
  // The origin on this ruler's axis, in content-view pixels.
  int32_t a = 0;
  if (document != nullptr) a = direction_ == 1 ? document->RulerOrigin().h : document->RulerOrigin().v;
  // An origin of 100 becomes 400 at zoom 4 and -(100 / -2) = 50 at zoom -2; zoom 1 leaves it
  // alone.
  if (zoom > 1)
    a *= zoom;
  else if (zoom <= 0)
    a = -(a / zoom);
  const LongPoint at = view_->GetLocation();
  originPos_ = a + (direction_ == 1 ? at.h : at.v);
  // The origin position is renewed on every call, since scrolling changes it, but the ticks only
  // when the zoom differs from the stored one. Units and resolution are read only then.
  if (zoom == layoutZoom_) return;
  layoutZoom_ = zoom;
  const Fixed resolution = document != nullptr ? document->Resolution() : kDefaultResolution;
  layout_ = ComputeRulerTicks(CurrentPreferences().rulerUnits, zoom, resolution, PointsPerInch());
}

void TRuler::Draw(const LongRect& rect) {
  UpdateLayout();
  const LongPoint offset = GetLongOffset();
  const bool top = direction_ == 1;
  const LongRect extent = GetExtent();

  // The border line toward the image, and the face.
  LongRect edge = extent, face = extent;
  if (top)
    edge.top = face.bottom = extent.bottom - 1;
  else
    edge.left = face.right = extent.right - 1;
  if (LongRect r = face.Intersect(rect); !r.IsEmpty()) PaintFace(r.OffsetBackCopy(offset));
  if (LongRect r = edge.Intersect(rect); !r.IsEmpty()) PaintBlack(r.OffsetBackCopy(offset));
  // Face and border are already painted; a pitch of zero must not reach the divisions below.
  if (layout_.tickPitch <= 0) return;

  const int32_t start = top ? rect.left : rect.top;
  const int32_t end = top ? rect.right : rect.bottom;
  const double pitch = layout_.tickPitch;
  // Starts 33 pixels early because a label runs on past its tick, up to four characters of 8
  // pixels on the vertical ruler. The extra tick at each end covers the rounding.
  const int32_t first = int32_t(std::lround((start - 33 - originPos_) / pitch)) - 1;
  const int32_t last = int32_t(std::lround((end - originPos_) / pitch)) + 1;
  const int32_t axisOffset = top ? offset.h : offset.v;
  // The other axis in port coordinates.
  const int32_t across = top ? -offset.v : -offset.h;

  PenState savedPen;
  SavePortPenState(savedPen);
  ResetPortPen();
  SetPortFontNumber(RulerFontNumber());
  SetPortTextSize(kRulerTextSize);
  SetPortTextStyle(0);
  for (int32_t n = first; n <= last; ++n) {
    // Rounding the full product n * pitch keeps a fractional pitch from adding up errors along the
    // ruler.
    const int32_t x =
        ClampCoordinate(int32_t(std::lround(n * pitch)) + originPos_ - axisOffset + 1);
    const int16_t length = RulerTickLength(layout_, n);
    if (length == kLabelTickLength) {
      const int32_t m = n < 0 ? -n : n;
      // Labels carry no sign: with divisor 10 and multiplier 50, both tick 20 and tick -20 read
      // 100.
      std::string label = std::to_string(int64_t(m / layout_.divisors[0]) * layout_.labelMultiplier);
      if (label.size() > 4) label.resize(4);
      if (top) {
        MovePenTo(int16_t(x + 1), int16_t(across + 8));
        DrawCountedStringAtPen(CountedString(label));
      } else {
        // The vertical ruler stacks its characters downwards, one every 8 pixels.
        for (size_t c = 0; c < label.size(); ++c) {
          MovePenTo(int16_t(across + 1), int16_t(x + 8 * int32_t(c + 1)));
          DrawCharAtPen(uint8_t(label[c]));
        }
      }
    }
    if (top) {
      // Ticks start near the image side and run outwards, so the different lengths share one
      // baseline.
      MovePenTo(int16_t(x - 1), int16_t(across + 14));
      DrawLineBy(0, int16_t(-length));
    } else {
      MovePenTo(int16_t(across + 14), int16_t(x - 1));
      DrawLineBy(int16_t(-length), 0);
    }
  }
  RestorePortPenState(savedPen);
  // Painting the face wiped the mark, and SetMouseMark relies on it being there to erase it.
  if (mouseMark_ != kNoMouseMark) InvertMark();
}

void TRuler::InvertMark() {
  if (mouseMark_ == kNoMouseMark) return;
  const LongPoint offset = GetLongOffset();
  const int32_t d = ClampCoordinate(mouseMark_ - AxisOffset());
  // Seven single pixels across the ruler; inverting them a second time restores what was
  // underneath.
  for (int32_t k = 1; k <= 13; k += 2) {
    const int32_t v = direction_ == 1 ? k - offset.v : d;
    const int32_t h = direction_ == 1 ? d : k - offset.h;
    InvertShortRect({int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1)});
  }
}

void TRuler::SetMouseMark(int32_t coordinate) {
  if (coordinate == mouseMark_) return;
  // A ruler that can't be drawn now only remembers the mark, and the next Draw shows it.
  if (!IsVisibleInTree() || !FocusDrawing()) {
    mouseMark_ = coordinate;
    return;
  }
  // The first call takes the old mark away and the second draws the new one; kNoMouseMark makes
  // either do nothing.
  InvertMark();
  mouseMark_ = coordinate;
  InvertMark();
}

void TRuler::AdjustFrame() {
  if (view_ == nullptr) return;
  const TView* content = view_->GetSuperview();
  const LongPoint length = content != nullptr ? content->GetSize() : view_->GetSize();
  // Only the length follows the content view; the thickness stays as it was.
  const LongPoint size = direction_ == 0 ? LongPoint{length.v, GetSize().h} : LongPoint{GetSize().v, length.h};
  if (size != GetSize()) ResizeTo(size, true);
}

// ---------------------------------------------------------------------------
// The origin box

void TRulerOriginBox::Init(TView* superview, TRasterView* view) {
  InitView(superview->GetDocument(), superview, {0, 0}, {16, 16}, kSizeFixed, kSizeFixed);
  view_ = view;
  SetShown(false, false);
}

void TRulerOriginBox::Draw(const LongRect& rect) {
  const LongPoint offset = GetLongOffset();
  PaintFace(rect.OffsetBackCopy(offset));
  // A grey cross whose arms meet at (10, 10).
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  SetPortPenPattern(kGreyPattern);
  MovePenTo(int16_t(0 - offset.h), int16_t(10 - offset.v));
  DrawLineBy(14, 0);
  MovePenTo(int16_t(10 - offset.h), int16_t(0 - offset.v));
  DrawLineBy(0, 14);
  RestorePortPenState(saved);
}

void TRulerOriginBox::MakeMouseCommand(LongPoint point, void* event, int32_t) {
  if (view_ == nullptr) return;
  TWindow* window = GetWindow();
  const WindowServices& services = GetWindowServices();
  TWindow* front = services.activeWindowObject ? services.activeWindowObject() : nullptr;
  // A press in a window that isn't frontmost only brings it forward, without touching the origin.
  if (window != nullptr && window != front) {
    window->Select();
    return;
  }
  const auto* record = static_cast<const EventRecord*>(event);
  if (record != nullptr && record->clicks == 2) {
    DoSetRulerOrigin(view_, {0, 0});
    return;
  }
  // The press in the content view's coordinates.
  TView* content = view_->GetSuperview();
  // The box and the content view have different local coordinates, so the point goes by way of
  // root coordinates.
  const LongPoint start = content != nullptr ? content->RootToLocalPoint(LocalToRootPoint(point)) : point;
  BeginRulerOriginDrag(view_, start);
}
