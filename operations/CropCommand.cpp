/*
 * Works out the pixel size and resolution a crop will have and carries the crop out as a geometry
 * command. ComputeCropSize and CropAspectRatio hand the crop tool's shared settings, fixed-size
 * flag and document resolution to their For variants. TCropCommand takes three corners and the
 * output size; an upright rectangle is resampled in one step, a turned one in two affine passes,
 * first along rows and then along columns. The Trim menu command reaches the same class with the
 * selection's rectangle and the document's own resolution.
 */
#include "operations/CropCommand.h"

#include <algorithm>
#include <cmath>

#include "framework/application/Application.h"
#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"
#include "appframe/MenuManager.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/Progress.h"
#include "imagedata/document/DocumentViews.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// One in 16.16 fixed point: a stored 0x00480000 divided by this is 72.
constexpr double kOne = 65536.0;
// A pass that shrinks below this works at a larger length first, then
// resamples with interpolation.
constexpr double kSmallestDirectScale = 0.7;

int32_t Round(double value) { return int32_t(RoundHalfAwayFromZero(value)); }

}  // namespace

void CropSettings::Init(bool fromRulerUnit) {
  (void)fromRulerUnit;  // the Info unit follows the measurement system until the Info palette keeps its own
  *this = CropSettings{};
  // Gives 3 under a metric system and 2 otherwise. Neither is the pixel unit, so a size stored
  // with these units is read as inches.
  widthUnit = heightUnit = int16_t((IsMetricMeasure() ? 1 : 0) + 2);
  resolutionUnit = 1;
}

CropSettings& GetCropSettings() {
  // The lambda runs once, at the first call, so the measurement system is asked for then and not
  // again unless someone calls Init.
  static CropSettings settings = [] {
    CropSettings s;
    s.Init(false);
    return s;
  }();
  return settings;
}

bool& CropFixedSize() {
  static bool fixed = false;
  return fixed;
}

CropResolution& CropDocumentResolution() {
  static CropResolution resolution;
  return resolution;
}

double CropAspectRatioFor(const CropSettings& stored, bool fixed, const CropResolution& document) {
  if (!fixed || stored.width == 0 || stored.height == 0) return 0;
  // Inches must become pixels before dividing, because the two sides may have different units: 300
  // pixels by 2 inches at 72 per inch is 300 / 144. With both sides in inches the resolution
  // cancels out.
  const double res = (stored.resolution != 0 ? stored.resolution : document.value) / kOne;
  double w = stored.width / kOne, h = stored.height / kOne;
  if (stored.widthUnit != kCropPixelUnit) w *= res;
  if (stored.heightUnit != kCropPixelUnit) h *= res;
  return h != 0 ? w / h : 0;
}

double CropAspectRatio() { return CropAspectRatioFor(GetCropSettings(), CropFixedSize(), CropDocumentResolution()); }

void ComputeCropSizeFor(const CropSettings& stored, bool fixed, const CropResolution& document, const CropBox& box,
                        LongPoint& size, CropResolution& resolution) {
  CropSettings settings;
  if (fixed) {
    settings = stored;
  } else {
    // Without a fixed size every value is 0, so the code below falls through to the box's own size
    // and the document's resolution.
    settings.Init(false);
  }
  const bool widthSet = settings.width != 0, heightSet = settings.height != 0;
  const bool pixelsGiven = (widthSet && settings.widthUnit == kCropPixelUnit) ||
                           (heightSet && settings.heightUnit == kCropPixelUnit);
  const bool anyGiven = widthSet || heightSet;
  resolution = {settings.resolution, settings.resolutionUnit};
  if (settings.resolution == 0) {
    resolution = document;
    // With the size given in inches and no resolution, the resolution is chosen so that the box's
    // pixels fill those inches. When both sides are set, the longer side of the box decides.
    if (!pixelsGiven) {
      const double W = Round(box.width), H = Round(box.height);
      double ratio = 0;
      if (widthSet && heightSet && H > W)
        ratio = H / settings.height;
      else if (widthSet)
        ratio = W / settings.width;
      else if (heightSet)
        ratio = H / settings.height;
      if (ratio != 0) {
        // One factor of 65536 undoes the 16.16 of the stored inches, the other makes the result
        // 16.16. A box 600 pixels wide for 2 inches gives 600 / 131072 * 2^32 = 19660800, which is
        // 300 per inch.
        const double raw = RoundHalfAwayFromZero(ratio * 4294967296.0);
        // Clamped while still a double, since a tiny size in inches could exceed what int32_t
        // holds.
        resolution.value = int32_t(std::clamp(raw, double(kMinCropResolution), double(kMaxCropResolution)));
      }
    }
  }
  // The resolution is already set at this point and stays valid for an empty box. Leaving here
  // also keeps the proportions below from dividing by zero.
  if (box.width == 0 || box.height == 0) {
    size = {0, 0};
    return;
  }
  const double r = resolution.value / kOne;
  // Matters when just a resolution is given: going from 72 to 144 per inch doubles both sides, so
  // the crop keeps its printed size.
  const double scale = (anyGiven || settings.resolution != 0) && document.value != 0
                           ? double(resolution.value) / document.value
                           : 1.0;
  double w = 0, h = 0;
  if (widthSet) w = settings.width / kOne * (settings.widthUnit == kCropPixelUnit ? 1.0 : r);
  if (heightSet) h = settings.height / kOne * (settings.heightUnit == kCropPixelUnit ? 1.0 : r);
  // A side left unset follows the box's proportions: a 400 by 300 box with a width of 200 gets a
  // height of 150.
  if (widthSet && !heightSet) h = box.height / box.width * w;
  if (heightSet && !widthSet) w = box.width / box.height * h;
  if (!widthSet && !heightSet) {
    w = box.width * scale;
    h = box.height * scale;
  }
  const auto side = [](double value) {
    return int32_t(std::clamp(RoundHalfAwayFromZero(value), 1.0, double(kMaxCropSide)));
  };
  size = {side(h), side(w)};
}

void ComputeCropSize(const CropBox& box, LongPoint& size, CropResolution& resolution) {
  ComputeCropSizeFor(GetCropSettings(), CropFixedSize(), CropDocumentResolution(), box, size, resolution);
}

// ---------------------------------------------------------------------------
// TCropCommand

bool TCropCommand::AxisAligned() const { return c0_.v == c1_.v && c0_.h == c3_.h; }

void TCropCommand::Init(TImageDocument* document, LongPoint corner0, LongPoint corner1, LongPoint corner3,
                        LongPoint size, const CropResolution& resolution) {
  c0_ = corner0;
  c1_ = corner1;
  c3_ = corner3;
  size_ = size;
  resolution_ = resolution;
  // Pixels can be taken over unchanged only when the rectangle is upright and already has the
  // output size; a turn or a different side means resampling.
  resample_ = !(AxisAligned() && c1_.h - c0_.h == size.h && c3_.v - c0_.v == size.v);
  TGeometryCommand::Initialize(kCropCommand, document, {0, 0, size.v, size.h}, resample_, false, true);
}

void TCropCommand::SwapImage() {
  TGeometryCommand::SwapImage();
  TImageDocument* document = Document();
  // The document's resolution and the stored one change places, so a second call puts the earlier
  // resolution back along with the earlier image.
  const CropResolution old{document->Resolution(), document->ResolutionUnit()};
  document->SetResolution(resolution_.value);
  document->SetResolutionUnit(resolution_.unit);
  resolution_ = old;
  const ImageViewServices& services = GetImageViewServices();
  document->EachView([&](TView* view) {
    if (services.invalidateRect) services.invalidateRect(view, document->BoundsRef());
    if (services.refreshRulers) services.refreshRulers(view);
  });
}

void TCropCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t, int16_t channel) {
  // In indexed mode channel 0 holds colour table indices, and a blend of two indices would name an
  // unrelated colour. Other channels may be interpolated.
  const bool nearest = Document()->Mode() == kModeIndexed && channel == 0;
  if (AxisAligned()) {
    ResampleImage(source, destination, {c0_.v, c0_.h, c3_.v, c1_.h}, destination->Bounds(), nearest, kNoBufferLimit);
    return;
  }
  TransformRotated(source, destination, nearest);
}

namespace {

// One affine pass along rows (or columns) into the destination rectangle;
// a pass that shrinks much works at a larger length first and is then
// resampled down with interpolation.
void AffinePass(bool rows, const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                const LongRect& destinationRect, double startFirst, double startLast, double step, bool nearest) {
  const auto run = [&](const PlaneRef& to, const LongRect& toRect, double a, double b, double k) {
    if (rows)
      TransformRowsAffine(source, to, sourceRect, toRect, a, b, k, k, nearest, -1);
    else
      TransformColumnsAffine(source, to, sourceRect, toRect, a, b, k, k, nearest, -1);
  };
  // The step is destination pixels per source pixel, so a small step means strong shrinking.
  // Nearest mode goes straight through, as the interpolating second stage would mix values.
  if (nearest || step >= kSmallestDirectScale) {
    run(destination, destinationRect, startFirst, startLast, step);
    return;
  }
  const int32_t target = rows ? destinationRect.right - destinationRect.left
                              : destinationRect.bottom - destinationRect.top;
  // For a target of 100 and a step of 0.25 the length is 400, grow is 4 and the pass itself runs
  // at a step of 1.
  const int32_t length = std::max(1, Round(target / step));
  const double grow = double(length) / target;
  LongRect wide = destinationRect;
  (rows ? wide.right : wide.bottom) = (rows ? wide.left : wide.top) + length;
  PlaneRef between = NewTiledPlane(wide, 8);
  // The starts are measured in destination pixels, so they grow by the same factor as the step;
  // otherwise the slant would no longer match the longer lines.
  run(between, wide, startFirst * grow, startLast * grow, step * grow);
  ResampleImage(between, destination, wide, destinationRect, false, kNoBufferLimit);
}

}  // namespace

void TCropCommand::TransformRotated(const PlaneRef& source, const PlaneRef& destination, bool nearest) {
  // The bottom-right corner completes the parallelogram of the other three. With a turn of at most
  // 45 degrees, the two candidates compared for each side below are enough to find the extremes.
  const LongPoint p4{c3_.v + (c1_.v - c0_.v), c3_.h + (c1_.h - c0_.h)};
  const int32_t top = std::min(c0_.v, c1_.v), left = std::min(c0_.h, c3_.h);
  const int32_t bottom = std::max(c3_.v, p4.v), right = std::max(c1_.h, p4.h);
  const int32_t width = size_.h, height = size_.v;
  // The divisor is the length of an image row between the box's left and right edges. With a top
  // edge of 80 across and 60 down and a left edge of 30 back and 40 down it is 80 + 60 / 40 * 30 =
  // 125, so a width of 100 gives 0.8. The third corner must lie below the first.
  const double scaleX =
      width / ((c1_.h - c0_.h) - double(c1_.v - c0_.v) / (c3_.v - c0_.v) * (c3_.h - c0_.h));
  double startTop, startBottom;
  // The starts say where the image column left falls in output columns, at the top and at the
  // bottom row. With c1 higher, the top row meets the right edge, hence the added width, and the
  // bottom row the left edge; otherwise it is the reverse.
  if (c1_.v < c0_.v) {
    startTop = (left - c1_.h) * scaleX + width;
    startBottom = (left - c3_.h) * scaleX;
  } else {
    startTop = (left - c0_.h) * scaleX;
    startBottom = (left - p4.h) * scaleX + width;
  }
  // The plane between the passes still has image rows but already has output columns.
  const LongRect band{top, 0, bottom, width};
  PlaneRef between = NewTiledPlane(band, 8);
  {
    const TProgressRange half(0, 2);
    AffinePass(true, source, between, {top, left, bottom, right}, band, startTop, startBottom, scaleX, nearest);
  }
  const TProgressRange half(1, 2);
  // In that plane the box's top edge runs from c0's row at column 0 to c1's row at the far side,
  // which gives the two starts of the column pass.
  const double scaleY = double(height) / (c3_.v - c0_.v);
  AffinePass(false, between, destination, band, destination->Bounds(), (top - c0_.v) * scaleY,
             (top - c1_.v) * scaleY, scaleY, nearest);
}

TCropCommand* NewCropCommand(TImageDocument* document, LongPoint corner0, LongPoint corner1, LongPoint corner3,
                             LongPoint size, const CropResolution& resolution) {
  return InitializedCommand(new TCropCommand,
                            [&](TCropCommand* c) { c->Init(document, corner0, corner1, corner3, size, resolution); });
}

// ---------------------------------------------------------------------------
// Trim

namespace {

// The selection's bounds clipped to the image when it is a plain rectangle.
bool PlainSelectionRect(TImageDocument* document, LongRect& rect) {
  if (document == nullptr || !document->HasSelection() || document->SelectionCoversAll()) return false;
  PlaneRef plane;
  bool isFull = false;
  document->GetSelectionAreaClipped(rect, plane, isFull);
  if (rect.IsEmpty()) return false;
  if (isFull || !plane) return true;
  // The bounds alone don't prove a rectangle: an ellipse, a hole or a soft edge leaves mask values
  // below 255 inside them.
  bool allZero = false, all255 = false;
  GetMaskUniformity(plane, rect, allZero, all255, false);
  return all255;
}

}  // namespace

TCropMenuUnit::TCropMenuUnit() : TLinkedPrefsUnit(kNoFourCC, 1, "crop") {}

void TCropMenuUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  LongRect rect;
  SetCommandEnabled(kCropCommand, state != nullptr && PlainSelectionRect(state->imageDocument, rect));
}

bool TCropMenuUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  if (command != kCropCommand) return false;
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  TrimToSelection(state->rasterView);
  return true;
}

void TrimToSelection(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  LongRect rect;
  // Checked again here because the view may have no document or no suitable selection; nothing is
  // posted then.
  if (!PlainSelectionRect(document, rect)) return;
  // The size equals the rectangle's own, so Init finds that no resampling is needed.
  const LongPoint size{rect.bottom - rect.top, rect.right - rect.left};
  PostImageCommand(NewCropCommand(document, {rect.top, rect.left}, {rect.top, rect.right},
                                           {rect.bottom, rect.left}, size,
                                           {document->Resolution(), document->ResolutionUnit()}));
}
