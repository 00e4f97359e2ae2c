/*
 * Turns pointer positions, drags and colours into the text lines of the Info palette. An entry
 * point gives up while updates are blocked; otherwise it has BuildInfoState gather a state, adds
 * its own drag values and passes the result to CommitInfoState. That compares it with the last
 * committed state and, on a difference, formats a record and hands it to the showRecord hook.
 * Options, labels, hooks, the suspend count and the last state live in one shared object.
 * Positions and lengths travel as 1/32 image pixels until they are formatted, and the labels must
 * be loaded before a record can show them.
 */
#include "imageviews/InfoReadouts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "framework/controls/NumberText.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/Progress.h"
#include "toolbox/StringList.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint16_t kInfoLabelList = 1710;
// In tenths of a percent, so a scale reads at most 99999.9 before its percent label.
constexpr int32_t kScaleLimit = 999999;

// Label table entries.
enum : int {
  kLabelH = 0,
  kLabelV = 1,
  kLabelVectorH = 2,
  kLabelVectorV = 3,
  kLabelAngle = 4,
  kLabelDistance = 5,
  kLabelWidth = 6,
  kLabelHeight = 7,
  kLabelScale1 = 8,
  kLabelScale2 = 9,
  // The two entries after this one are reached by offset for green and blue, as are those after
  // kLabelHue for saturation and brightness. The three of a group must stay adjacent.
  kLabelRed = 10,
  kLabelHue = 17,
  kLabelOpacity = 23,
  kLabelPercent = 28,
  kLabelPairSeparator = 29,
  kLabelDegrees = 30,
  kLabelGrey = 33,
};

struct Readouts {
  InfoOptions options;
  std::array<CountedString, kInfoLabelCount> labels;
  // A nesting count, not a flag: updates resume when it is back at 0.
  int16_t suspended = 0;
  // The state committed last. It is the reference for the change test and the base that
  // SetInfoMode and SetInfoUnit modify.
  InfoState last;
  InfoHooks hooks;
};

Readouts& State() {
  static Readouts readouts;
  return readouts;
}

const CountedString& Label(int entry) { return State().labels[size_t(entry)]; }

// Entry points test this before building a state, which spares the colour sampling while a
// progress display is active.
bool Blocked() { return State().suspended != 0 || IsProgressActive(); }

TRasterView* AsRasterView(TView* view) { return IsRasterView(view) ? static_cast<TRasterView*>(view) : nullptr; }

bool IsScratchView(const TView* view) {
  const auto& hook = State().hooks.isScratchView;
  return view != nullptr && hook && hook(view);
}

// With no hook set the answer is false and both output arguments keep their values.
bool ColourElsewhere(TColorValue& colour, TView*& scratchView) {
  const auto& hook = State().hooks.colourElsewhere;
  return hook && hook(colour, scratchView);
}

CountedString Text(const std::string& text) { return CountedString(text); }

std::string Str(const CountedString& s) { return std::string(s.View()); }

// The number, blanks in front up to three characters, then the labels.
std::string ComponentText(int32_t value, const std::string& suffix) {
  std::string text = std::to_string(value);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text + suffix;
}

// Stands for an absent component; it has to lie outside the values a colour component can take.
constexpr int32_t kMissing = -1000;

// The first value leads: if it is missing the text is empty, even when the second exists. A lone 7
// without suffix becomes "7" behind two blanks.
CountedString ColourPair(int32_t a, int32_t b, const std::string& suffix) {
  if (a == kMissing) return {};
  std::string text = ComponentText(a, suffix);
  if (b != kMissing) text += Str(Label(kLabelPairSeparator)) + ComponentText(b, suffix);
  return Text(text);
}

// Pads the shorter text in front so that both end in the same column: "3.5" beside "12.25" gets
// two blanks. At most one of the two tests applies, since the first leaves the lengths equal.
void Equalise(CountedString& a, CountedString& b) {
  std::string x = Str(a), y = Str(b);
  if (x.size() < y.size()) x.insert(0, y.size() - x.size(), ' ');
  if (y.size() < x.size()) y.insert(0, x.size() - y.size(), ' ');
  a = Text(x);
  b = Text(y);
}

int32_t RoundAway(double value) { return RoundHalfAway(value); }

// The value counts units of the last decimal place: 150 with two decimals stands for 1.50.
std::string DecimalText(int64_t value, int16_t decimals, bool trim) {
  CountedString out;
  NumberToString(out, value, decimals, trim, false);
  return Str(out);
}

// Takes ten times a 1/32-pixel value, so that lengths can bring one more digit of precision than
// coordinates. The result has at most nine characters; any excess is cut from the front.
CountedString FormatUnitValue(int64_t tenTimes, int16_t unit, Fixed resolution, bool cutToPixels) {
  std::string text;
  if (unit == 0 || unit == kFractionalPixelsUnit) {
    // Converts to hundredths of a pixel, rounded by the added 16 before the division by 32. A
    // value of 48 (1.5 pixels) arrives as 480: (4800 + 16) >> 5 is 150.
    int64_t x = (tenTimes * 10 + 16) >> 5;
    // Integer division drops the fraction toward zero, so 150 becomes 100 and -150 becomes -100.
    if (unit == 0 && cutToPixels) x = x / 100 * 100;
    text = DecimalText(x, 2, unit == 0 && cutToPixels);
  } else {
    // Without a positive resolution 72 pixels an inch are assumed, which also avoids a division by
    // zero.
    const double ppi = resolution > 0 ? double(resolution) / 65536.0 : 72.0;
    // Undoes the factor ten but keeps the 32, so q is 32 times the length in inches. At 72 pixels
    // an inch, 72 pixels arrive as 23040 and give 32; with three decimals that is 32000, and
    // (32000 + 16) >> 5 is 1000, shown as 1.000.
    double q = double(tenTimes) / ppi * 0.1;
    int decimals = 3;
    switch (unit) {
      case 2:
        q *= 2.54;
        decimals = 2;
        break;
      case 3:
        q *= PointsPerInch();
        decimals = 1;
        break;
      case 4:
        q *= PointsPerInch() / 12;
        decimals = 2;
        break;
      default:
        break;
    }
    // The clamp keeps the conversion to int64_t, and the 16 added after it, within range for
    // extreme lengths.
    const double scaled = std::clamp(std::trunc(q * std::pow(10.0, decimals)), -9.0e17, 9.0e17);
    text = DecimalText((int64_t(scaled) + 16) >> 5, decimals, false);
  }
  if (text.size() >= 10) text.erase(0, text.size() - 9);
  return Text(text);
}

// Chooses a mode from the channels being edited when the colour itself names none. Several
// targeted colour channels give the document's own mode; a single one gives RGB if it is among the
// first three of an RGB document, otherwise grey. In an RGB document, channel 1 alone gives RGB
// and channel 3 alone gives grey.
int16_t NaturalMode(TRasterView* view) {
  if (view == nullptr || view->Document() == nullptr) return kInfoRGB;
  const ImageMode mode = view->Document()->Mode();
  const ChannelMaskBits target = view->TargetMask();
  const int16_t colourTargets = CountBits(target & FirstChannelsMask(3));
  if (mode == kModeIndexed && (target & 1) != 0) return kInfoRGB;
  if (mode == kModeRGB && colourTargets > 1) return kInfoRGB;
  if (mode == kModeLab && colourTargets > 1) return kInfoLab;
  if (mode == kModeCMYK && CountBits(target & FirstChannelsMask(4)) > 1) return kInfoCMYK;
  const int16_t n = FirstChannelInMask(target);
  // Reached with an empty target mask, among others: no channel found means grey.
  if (n >= kChannelSlotCount) return kInfoGrey;
  return mode == kModeRGB && n <= 2 ? kInfoRGB : kInfoGrey;
}

// More than one targeted colour channel counts as the composite. Modes without a rule here, and
// views without a document, keep the value passed in.
bool CompositeTargetedBy(TRasterView* view, bool current) {
  if (view == nullptr || view->Document() == nullptr) return current;
  const ChannelMaskBits target = view->TargetMask();
  switch (view->Document()->Mode()) {
    case kModeIndexed:
    case kModeDuotone:
      return (target & 1) != 0;
    case kModeRGB:
    case kModeLab:
      return CountBits(target & FirstChannelsMask(3)) > 1;
    case kModeCMYK:
      return CountBits(target & FirstChannelsMask(4)) > 1;
    default:
      return current;
  }
}

// Hidden layers don't count, and a document without a layered image passes.
bool AllVisibleLayersPlain(const TImageDocument& document) {
  const TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr) return true;
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    if (image->IsLayerVisible(i) && !image->IsPlainLayer(i)) return false;
  return true;
}

// A length in view units to 1/32 image pixel.
int32_t LengthToImageSubpixel(int32_t length, int16_t zoom) {
  // Zooms from 2 up magnify and negative ones reduce: a length of 100 is 3200 / 2 = 1600 (50
  // pixels) at zoom 2, and 3200 * 2 = 6400 (200 pixels) at zoom -2. The products are 32-bit, so
  // the length must stay well below 2^26.
  int32_t x = length * 32;
  if (zoom >= 2)
    x /= zoom;
  else if (zoom <= 0)
    x *= -zoom;
  return x;
}

// Other kinds of view count as unmagnified.
int16_t ZoomOf(TView* view) {
  TRasterView* raster = AsRasterView(view);
  return raster != nullptr ? raster->Zoom() : 1;
}

// One colour readout on lines base.. of the record.
void AddColourReadout(InfoDisplayRecord& record, const InfoState& state, int readout, int16_t mode) {
  const int base = readout == 1 ? 0 : 5;
  const bool have1 = state.colour1Valid, have2 = state.colour2Valid;
  // Stays on the first line for a mode that has no component lines below.
  int opacityLine = base;
  // Missing colours only blank the values; the labels and the row count stay, so the layout holds
  // still as the pointer leaves the image.
  auto pair = [&](auto component, const std::string& suffix) {
    return ColourPair(have1 ? component(state.colour1) : kMissing, have2 ? component(state.colour2) : kMissing,
                      suffix);
  };
  const std::string percent = Str(Label(kLabelPercent));
  if (mode == kInfoGrey) {
    record.labels[size_t(base)] = Label(kLabelGrey);
    record.values[size_t(base)] = pair([](const TColorValue& c) { return int32_t(c.GetGrayPercent()); }, percent);
    // One line plus a gap row. The three-component modes add 4 in the same way.
    record.rowCount += 2;
    opacityLine = base + 1;
  } else if (mode == kInfoHSB) {
    const std::string degrees = Str(Label(kLabelDegrees));
    record.labels[size_t(base)] = Label(kLabelHue);
    record.labels[size_t(base + 1)] = Label(kLabelHue + 1);
    record.labels[size_t(base + 2)] = Label(kLabelHue + 2);
    record.values[size_t(base)] = pair([](const TColorValue& c) { return int32_t(c.GetHSBDisplay().degrees); }, degrees);
    record.values[size_t(base + 1)] =
        pair([](const TColorValue& c) { return int32_t(c.GetHSBDisplay().saturation); }, percent);
    record.values[size_t(base + 2)] =
        pair([](const TColorValue& c) { return int32_t(c.GetHSBDisplay().brightness); }, percent);
    record.rowCount += 4;
    opacityLine = base + 3;
  } else if (mode == kInfoRGB) {
    for (int c = 0; c < 3; ++c) {
      record.labels[size_t(base + c)] = Label(kLabelRed + c);
      record.values[size_t(base + c)] = pair(
          [c](const TColorValue& colour) {
            const Levels8 rgb = colour.GetRGB8();
            return int32_t(c == 0 ? rgb.r : c == 1 ? rgb.g : rgb.b);
          },
          "");
    }
    record.rowCount += 4;
    opacityLine = base + 3;
  }
  // Opacity belongs to readout 1 alone. kNoOpacityLine omits the line, while -1 keeps its label
  // with an empty value. Other values run from 0 to 255 and are scaled to percent: 128 gives
  // (12800 + 127) / 255 = 50.
  if (readout == 1 && state.opacity != kNoOpacityLine) {
    record.labels[size_t(opacityLine)] = Label(kLabelOpacity);
    if (state.opacity != -1)
      record.values[size_t(opacityLine)] = Text(std::to_string((state.opacity * 100 + 127) / 255) + percent);
    record.rowCount += 1;
  }
}

}  // namespace

InfoOptions& CurrentInfoOptions() { return State().options; }
std::array<CountedString, kInfoLabelCount>& InfoLabels() { return State().labels; }
InfoHooks& GetInfoHooks() { return State().hooks; }
const InfoState& LastInfoState() { return State().last; }

void LoadInfoLabels() {
  for (int n = 0; n < kInfoLabelCount; ++n) {
    std::string text = IndexedString(kInfoLabelList, uint16_t(n + 1));
    // Short labels leave room for the numbers beside them. Until this function has run the labels
    // are empty.
    if (text.size() > 3) text.resize(3);
    State().labels[size_t(n)] = Text(text);
  }
}

// Decides whether the palette is redrawn. A new field of InfoState must be added to the list, or a
// change in it alone won't be shown. The colours are compared separately through IsEqual.
bool SameInfoState(const InfoState& a, const InfoState& b) {
  auto fields = [](const InfoState& s) {
    return std::tie(s.view, s.pointInImage, s.showPosition, s.showFirst, s.showSecond, s.positionValid, s.showStart,
                    s.showVector, s.showAngleDistance, s.showSize, s.showScale, s.showAngle, s.sampleColour,
                    s.colour1Valid, s.colour2Valid, s.compositeTargeted, s.mode1, s.mode2, s.opacity, s.unit,
                    s.position, s.start, s.vector, s.resolution, s.size, s.sizeResolution, s.scale1, s.scale2,
                    s.angle);
  };
  return fields(a) == fields(b) && a.colour1.IsEqual(b.colour1) && a.colour2.IsEqual(b.colour2);
}

// ---------------------------------------------------------------------------
// Formatting

CountedString FormatInfoCoordinate(int32_t value, int16_t unit, Fixed resolution) {
  // Widened before the multiplication so that large coordinates don't overflow. In pixels the
  // fraction is cut: 48 shows as 1.
  return FormatUnitValue(int64_t(value) * 10, unit, resolution, true);
}

CountedString FormatInfoLength(int32_t tenTimesValue, int16_t unit, Fixed resolution) {
  // Unit 0 is swapped for the fractional one because a distance between pixels is rarely whole.
  return FormatUnitValue(tenTimesValue, unit == 0 ? kFractionalPixelsUnit : unit, resolution, false);
}

CountedString FormatInfoAngle(int32_t tenths) {
  // A drag straight to the left yields -1800, since negating a zero v gives -0.0 and atan2 then
  // answers minus pi. It is shown as 180.0 instead.
  if (tenths == -1800) tenths = 1800;
  CountedString out;
  NumberToString(out, tenths, 1, false, false);
  return Text(Str(out) + Str(Label(kLabelDegrees)));
}

// Each kind of readout has fixed lines: colours 0 to 8, position 9 and 10, start 11 and 12, vector
// 13 and 14, angle 15, distance 16, size 17 and 18, scales 19 and 20. Unused lines stay empty, and
// rowCount tells how many rows the used ones need.
InfoDisplayRecord BuildInfoDisplayRecord(const InfoState& s) {
  InfoDisplayRecord record;
  // Every group adds its lines plus one gap, and the -1 takes back the gap after the last.
  // Position and one RGB readout without opacity give -1 + 3 + 4 = 6: two lines, a gap and three
  // lines.
  record.rowCount = -1;
  record.mode1 = s.mode1;
  record.mode2 = s.mode2;
  // No tool of the program shows positions with fractions of a pixel.
  record.unit = s.unit;
  const int16_t unit = record.unit;
  auto coordinatePair = [&](int line, int labelH, int labelV, LongPoint p, Fixed resolution) {
    record.labels[size_t(line)] = Label(labelH);
    record.labels[size_t(line + 1)] = Label(labelV);
    record.values[size_t(line)] = FormatInfoCoordinate(p.h, unit, resolution);
    record.values[size_t(line + 1)] = FormatInfoCoordinate(p.v, unit, resolution);
    Equalise(record.values[size_t(line)], record.values[size_t(line + 1)]);
    record.rowCount += 3;
  };
  if (s.showPosition) {
    if (s.positionValid) {
      coordinatePair(9, kLabelH, kLabelV, s.position, s.resolution);
    } else {
      // Off the image the labels and rows remain while the values are blank, so the rows below
      // don't move.
      record.labels[9] = Label(kLabelH);
      record.labels[10] = Label(kLabelV);
      record.rowCount += 3;
    }
  }
  if (s.sampleColour) {
    record.secondColourShown = s.colour2Valid;
    if (s.showFirst) AddColourReadout(record, s, 1, s.mode1);
    // A second readout in the same mode would repeat the first, so it is left out.
    if (s.showSecond && (!s.showFirst || s.mode1 != s.mode2)) AddColourReadout(record, s, 2, s.mode2);
  }
  if (s.showPosition) {
    if (s.showStart) coordinatePair(11, kLabelH, kLabelV, s.start, s.resolution);
    if (s.showVector) coordinatePair(13, kLabelVectorH, kLabelVectorV, s.vector, s.resolution);
    if (s.showAngleDistance) {
      // v grows downward, hence the minus sign: angles count upward from the right. A vector of v
      // -32 and h 32 gives 450, shown as 45.0.
      const double angle = std::atan2(-double(s.vector.v), double(s.vector.h)) * 1800 / std::numbers::pi;
      record.labels[15] = Label(kLabelAngle);
      record.values[15] = FormatInfoAngle(RoundAway(angle));
      // Squared in floating point, as the products could exceed 32 bits. The factor ten is what
      // FormatInfoLength expects: 3 by 4 pixels is 96 by 128, distance 160, passed on as 1600.
      const double distance = std::sqrt(double(s.vector.h) * s.vector.h + double(s.vector.v) * s.vector.v) * 10;
      record.labels[16] = Label(kLabelDistance);
      record.values[16] = FormatInfoLength(RoundAway(distance), unit, s.resolution);
      record.rowCount += 3;
    }
    if (s.showSize) {
      // A side of -1 is shown as 0. The order is height, then width, matching v and h.
      const LongPoint size{s.size.v == -1 ? 0 : s.size.v, s.size.h == -1 ? 0 : s.size.h};
      coordinatePair(17, kLabelWidth, kLabelHeight, size, s.sizeResolution);
    }
    if (s.showScale) {
      const std::string percent = Str(Label(kLabelPercent));
      CountedString a, b;
      NumberToString(a, std::min(s.scale1, kScaleLimit), 1, false, false);
      NumberToString(b, std::min(s.scale2, kScaleLimit), 1, false, false);
      record.labels[19] = Label(kLabelScale1);
      record.labels[20] = Label(kLabelScale2);
      record.values[19] = Text(Str(a) + percent);
      record.values[20] = Text(Str(b) + percent);
      Equalise(record.values[19], record.values[20]);
      record.rowCount += 3;
    }
    if (s.showAngle) {
      record.labels[15] = Label(kLabelAngle);
      record.values[15] = FormatInfoAngle(s.angle);
      record.rowCount += 2;
    }
  }
  // Nothing was added, so there is no last gap to take back.
  if (record.rowCount == -1) record.rowCount = 0;
  // Labels were appended after the numbers were limited, so the length is checked again; here the
  // end is cut.
  for (CountedString& value : record.values) {
    std::string text = Str(value);
    if (text.size() > 9) value = Text(text.substr(0, 9));
  }
  return record;
}

namespace {
constexpr int16_t kModeItems[] = {-1, 8, 0, 1, 2, 7, 12};
}  // namespace

int16_t InfoModeItem(int16_t mode) {
  // A mode that isn't in the table falls back to item 1, the actual colour.
  for (int16_t i = 0; i < int16_t(std::size(kModeItems)); ++i)
    if (kModeItems[i] == mode) return int16_t(i + 1);
  return 1;
}

int16_t InfoModeOfItem(int16_t item) {
  // Items count from 1; one outside the table also means the actual colour.
  if (item < 1 || item > int16_t(std::size(kModeItems))) return kInfoActualColour;
  return kModeItems[item - 1];
}

// An explicit request passes unchanged. Only the actual colour is worked out, from the state's
// colour, view and compositeTargeted, so those must be set first.
int16_t ResolveInfoMode(const InfoState& state, int16_t requested) {
  if (requested != kInfoActualColour) return requested;
  int16_t mode = state.colour1.space;
  switch (mode) {
    case 3: case 4: case 5: case 6: case 10: case 11:
      mode = kInfoCMYK;
      break;
    default:
      break;
  }
  TRasterView* view = AsRasterView(state.view);
  // A targeted duotone composite overrides the colour's own space.
  if (state.compositeTargeted && view != nullptr && view->Document() != nullptr &&
      view->Document()->Mode() == kModeDuotone)
    mode = kInfoDuotone;
  if (mode == -1) mode = NaturalMode(ActiveImageView());
  // The actual colour of Lab and CMYK images is read out as RGB. A space of 4, for example,
  // becomes kInfoCMYK above and kInfoRGB here.
  if (mode == kInfoLab || mode == kInfoCMYK) mode = kInfoRGB;
  return mode;
}

// ---------------------------------------------------------------------------
// The pipeline

InfoState BuildInfoState(TView* view, LongPoint point, bool sampleColour, bool showSelection, bool pointInImage,
                         bool useOther) {
  const InfoOptions& options = State().options;
  InfoState s;
  s.view = view;
  s.pointInImage = pointInImage;
  s.sampleColour = sampleColour;
  s.compositeTargeted = true;
  s.showPosition = options.showPosition;
  s.showFirst = options.showFirst;
  s.showSecond = options.showSecond;
  s.unit = CurrentPreferences().rulerUnits;

  TRasterView* raster = AsRasterView(view);
  TImageDocument* document = raster != nullptr ? raster->Document() : nullptr;
  if (raster != nullptr && document != nullptr) {
    // The point (-1, -1) means no point and is left alone; other view points become 1/32 image
    // pixels, the scale used from here on.
    if (!pointInImage && point != LongPoint{-1, -1}) point = raster->ViewToImageSubpixel(point);
    s.resolution = s.sizeResolution = document->Resolution();
    // The image bounds go to view coordinates and back, so the edges are compared on the same grid
    // as the converted point. Bottom and right are exclusive.
    const LongRect shown = raster->ImageToViewRect(document->BoundsRef());
    const LongPoint topLeft = raster->ViewToImageSubpixel({shown.top, shown.left});
    const LongPoint bottomRight = raster->ViewToImageSubpixel({shown.bottom, shown.right});
    const bool inside = point.v >= topLeft.v && point.v < bottomRight.v && point.h >= topLeft.h &&
                        point.h < bottomRight.h;
    if (inside) {
      if (!IsScratchView(view)) {
        s.positionValid = true;
        // The ruler origin is in whole pixels. A point at h 352 (pixel 11) with the origin at 10
        // gives 32, one pixel to the right of it.
        s.position = {point.v - 32 * document->RulerOrigin().v, point.h - 32 * document->RulerOrigin().h};
      }
      if (sampleColour) {
        const LongPoint at = raster->ImageSubpixelToView(point);
        int16_t opacity = -1;
        TColorValue colour;
        s.colour1Valid = raster->SampleColorAndOpacity(at, colour, opacity, 0);
        if (s.colour1Valid) s.colour1 = colour;
        // If the sampling reports no opacity the state keeps kNoOpacityLine and the line is
        // omitted.
        if (opacity != -1) s.opacity = opacity;
      }
    } else {
      if (AllVisibleLayersPlain(*document)) s.opacity = -1;
      TView* scratch = nullptr;
      TColorValue colour;
      // Outside the image another colour source may answer. The view changes only if that source
      // names a scratch view.
      if (useOther && ColourElsewhere(colour, scratch)) {
        s.colour1 = colour;
        s.colour1Valid = true;
        if (scratch != nullptr) s.view = scratch;
      }
    }
    // The selection size is reported for the active view alone, even when the pointer is outside
    // the image.
    if (showSelection && raster == ActiveImageView() && document->HasSelection()) {
      LongRect area;
      PlaneRef plane;
      bool isFull = false;
      document->GetSelectionAreaClipped(area, plane, isFull);
      if (!area.IsEmpty()) {
        s.showSize = true;
        s.size = {(area.bottom - area.top) * 32, (area.right - area.left) * 32};
      }
    }
  } else if (view == nullptr) {
    // With no view the colour may come from elsewhere, and s.view becomes whatever that source
    // set, possibly null. Otherwise the active view serves as context for the modes.
    TView* scratch = nullptr;
    TColorValue colour;
    if (sampleColour && useOther && ColourElsewhere(colour, scratch)) {
      s.colour1 = colour;
      s.colour1Valid = true;
      s.view = scratch;
    } else {
      s.view = ActiveImageView();
    }
  }
  // Must come last: the modes depend on the final view and colour, and on compositeTargeted, which
  // itself depends on that view.
  s.compositeTargeted = CompositeTargetedBy(AsRasterView(s.view), s.compositeTargeted);
  s.mode1 = ResolveInfoMode(s, options.mode1);
  s.mode2 = ResolveInfoMode(s, options.mode2);
  return s;
}

// While suspended the state is dropped without being remembered, so a later commit is still
// compared with what was committed before. Force skips the comparison, not the suspension.
void CommitInfoState(const InfoState& state, bool force) {
  Readouts& r = State();
  if (r.suspended != 0) return;
  if (!force && SameInfoState(state, r.last)) return;
  const InfoDisplayRecord record = BuildInfoDisplayRecord(state);
  if (r.hooks.showRecord) r.hooks.showRecord(record, force);
  // Remembered even when no hook takes the record.
  r.last = state;
}

// Replaces the reference state without showing anything, so the next commit is drawn only if it
// differs from this idle state.
void ResetLastInfoState() {
  InfoState s = BuildInfoState(nullptr, {-1, -1}, true, false, true, true);
  State().last = s;
}

// Calls must be paired with ResumeInfoUpdates. Updates dropped in between are not replayed.
void SuspendInfoUpdates() { ++State().suspended; }
void ResumeInfoUpdates() { --State().suspended; }

// ---------------------------------------------------------------------------
// Entry points

void UpdateInfoFromPoint(TView* view, LongPoint point, bool pointInImage, bool sampleColour, bool showSelection) {
  if (Blocked()) return;
  // The scratch view's colour is obtained through the hook on the path without a view.
  if (IsScratchView(view)) {
    ClearInfoPoint();
    return;
  }
  CommitInfoState(BuildInfoState(view, point, sampleColour, showSelection, pointInImage, true), false);
}

void ClearInfoPoint() {
  if (Blocked()) return;
  CommitInfoState(BuildInfoState(nullptr, {-1, -1}, true, true, false, true), false);
}

void UpdateInfoFromColor(const TColorValue& colour) {
  if (Blocked()) return;
  // Other sources are switched off so they can't compete with the given colour.
  InfoState s = BuildInfoState(nullptr, {-1, -1}, true, true, false, false);
  s.colour1 = colour;
  s.colour1Valid = true;
  // BuildInfoState resolved the modes before this colour was set, so they are worked out again.
  s.mode1 = ResolveInfoMode(s, State().options.mode1);
  s.mode2 = ResolveInfoMode(s, State().options.mode2);
  CommitInfoState(s, false);
}

namespace {

// The common start of the tracking entry points; false when the scratch
// view cleared the readout instead.
bool TrackingState(TView* view, LongPoint point, bool showSelection, bool pointInImage, InfoState& s) {
  // The clearing has already committed a state, so the caller must stop and commit none of its
  // own.
  if (IsScratchView(view)) {
    ClearInfoPoint();
    return false;
  }
  const InfoOptions& o = State().options;
  // Samples the colour only if at least one readout is shown.
  s = BuildInfoState(view, point, o.showFirst || o.showSecond, showSelection, pointInImage, true);
  return true;
}

// A width and height (view pixels unless pointInImage) as the size lines.
void SetSizeReadout(InfoState& s, TView* view, int32_t width, int32_t height, bool pointInImage) {
  if (!pointInImage) {
    width = LengthToImageSubpixel(width, ZoomOf(view));
    height = LengthToImageSubpixel(height, ZoomOf(view));
  }
  s.showSize = true;
  s.size = {height, width};
}

}  // namespace

void UpdateInfoWhileMarquee(TView* view, LongPoint point, LongPoint start, LongPoint size, bool pointInImage) {
  InfoState s;
  if (Blocked() || !TrackingState(view, point, false, pointInImage, s)) return;
  if (State().options.showPosition) {
    TRasterView* raster = AsRasterView(view);
    if (!pointInImage && raster != nullptr) {
      start = raster->ViewToImageSubpixel(start);
      // The start is moved down to its pixel's edge: 100 becomes 96, and -10 becomes -32 because
      // the shift rounds toward minus infinity.
      start = {(start.v >> 5) << 5, (start.h >> 5) << 5};
      size = raster->ViewToImageSubpixel(size);
    }
    s.showStart = true;
    s.start = start;
    s.showSize = true;
    s.size = size;
  }
  CommitInfoState(s, false);
}

void UpdateInfoWhileTracking(TView* view, LongPoint point, LongPoint vector, bool pointInImage) {
  // Unlike the other tracking calls, this one also asks for the selection size, so it can appear
  // beside the vector.
  InfoState s;
  if (Blocked() || !TrackingState(view, point, true, pointInImage, s)) return;
  if (State().options.showPosition) {
    TRasterView* raster = AsRasterView(view);
    if (!pointInImage && raster != nullptr) vector = raster->ViewToImageSubpixel(vector);
    s.showVector = s.showAngleDistance = true;
    s.vector = vector;
  }
  CommitInfoState(s, false);
}

void UpdateInfoWithRectAndValues(TView* view, LongPoint point, int32_t width, int32_t height, Fixed resolution,
                                 int32_t angle, bool pointInImage) {
  InfoState s;
  if (Blocked() || !TrackingState(view, point, false, pointInImage, s)) return;
  if (State().options.showPosition) {
    SetSizeReadout(s, view, width, height, pointInImage);
    // Replaces the document's resolution for the size lines only; the position keeps the
    // document's.
    s.sizeResolution = resolution;
    s.showAngle = true;
    s.angle = angle;
  }
  CommitInfoState(s, false);
}

void UpdateInfoWithValue(TView* view, LongPoint point, int32_t angle, bool pointInImage) {
  InfoState s;
  if (Blocked() || !TrackingState(view, point, false, pointInImage, s)) return;
  if (State().options.showPosition) {
    s.showAngle = true;
    s.angle = angle;
  }
  CommitInfoState(s, false);
}

void UpdateInfoWithRect(TView* view, LongPoint point, int32_t width, int32_t height, int32_t scale1,
                        int32_t scale2, bool pointInImage) {
  InfoState s;
  if (Blocked() || !TrackingState(view, point, false, pointInImage, s)) return;
  if (State().options.showPosition) {
    SetSizeReadout(s, view, width, height, pointInImage);
    s.showScale = true;
    // The scales are in tenths of a percent and need no zoom conversion, unlike the width and
    // height.
    s.scale1 = scale1;
    s.scale2 = scale2;
  }
  CommitInfoState(s, false);
}

void SetInfoMode(int readout, int16_t mode, bool force) {
  InfoOptions& o = State().options;
  int16_t& option = readout == 1 ? o.mode1 : o.mode2;
  if (mode == option && !force) return;
  // The option is stored even while updates are blocked; the next state built will use it.
  option = mode;
  if (Blocked()) return;
  // Works on a copy of the last state, so the colour and position on show are kept and just this
  // readout's mode changes.
  InfoState s = State().last;
  (readout == 1 ? s.mode1 : s.mode2) = ResolveInfoMode(s, mode);
  CommitInfoState(s, false);
}

void SetInfoUnit(int16_t unit, bool force) {
  if (unit == CurrentPreferences().rulerUnits && !force) return;
  // Stored first and regardless of blocking, since BuildInfoState reads the unit from the
  // preferences.
  CurrentPreferences().rulerUnits = unit;
  if (!Blocked()) {
    InfoState s = State().last;
    s.unit = unit;
    CommitInfoState(s, false);
  }
  // The unit is the rulers' too, so document views are redrawn even when the readout is blocked.
  if (const auto& redraw = GetPreferencesApplyServices().invalidateAllDocumentViews) redraw();
}

bool InfoPanelIsShown() {
  const auto& shown = State().hooks.panelIsShown;
  return shown && shown();
}
