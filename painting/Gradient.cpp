/*
 * Turns two points and a settings record into the planes of a fill command. BuildGradientRamp
 * makes a shape table from position to blend progress, both 0 to 4096; this is converted to
 * channel values or mask coverage, and RenderGradientPlane then looks up each pixel's position in
 * the result. The colour kinds give a plane per target channel, the two transparency kinds
 * constant colour planes plus a graded mask. Dithered tables hold 8.8 values and the others whole
 * bytes, so a table and the dither flag passed with it must agree.
 */
#include "painting/Gradient.h"

#include <algorithm>
#include <cmath>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/NoiseBuffer.h"
#include "toolbox/ColorConversion.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/RasterView.h"

namespace {

constexpr MessageNumber kGradientMessage = MakeMessage(1001, 72);
constexpr int32_t kFarLimit = 32000;

// Entry of the ramp for a linear position m of L2 (0 before the start, 4096
// past the end).
int32_t LinearEntry(int64_t m, int64_t l2) {
  if (m <= 0) return 0;
  if (m >= l2) return 4096;
  // Half of l2 is added to round to the nearest entry: m = 1 with l2 = 3 gives 4097 / 3 = 1365.
  // The product needs 64 bits.
  return int32_t((m * 4096 + l2 / 2) / l2);
}

// Both arguments are squared distances, so the root of their ratio is the fraction of the radius:
// d2 at a quarter of l2 gives 0.5, entry 2048. Pixels on or beyond the circle take the last entry.
int32_t RadialEntry(int64_t d2, int64_t l2) {
  if (d2 >= l2) return 4096;
  return std::min<int32_t>(4096, int32_t(std::floor(4096.0 * std::sqrt(double(d2) / double(l2)))));
}

bool IsColourMode(ImageMode mode) { return mode == kModeRGB || mode == kModeCMYK || mode == kModeLab; }

}  // namespace

GradientSettings& SharedGradientSettings() {
  static GradientSettings settings;
  return settings;
}

void WriteGradientSettings(const GradientSettings& settings, TStreamWriter& writer) {
  writer.WriteShort(settings.kind);
  writer.WriteShort(settings.shape);
  writer.WriteShort(settings.midpoint);
  writer.WriteShort(settings.offset);
  writer.WriteShort(settings.dither ? 1 : 0);
}

void ReadGradientSettings(GradientSettings& settings, TStreamReader& reader) {
  // Out of range values would index past the ramp.
  settings.kind = reader.ReadShortClamped(0, 4);
  settings.shape = reader.ReadShortClamped(0, 1);
  settings.midpoint = reader.ReadShortClamped(13, 87);
  settings.offset = reader.ReadShortClamped(0, 99);
  settings.dither = reader.ReadShort() != 0;
}

// Follows a cubic Bezier from (0, 0) to (1, 1) whose two inner control points coincide at (d,
// 0.5), in 20 steps joined by straight segments. Together the segments fill the entries from n to
// 4096.
void BuildGradientRamp(GradientRamp& ramp, int16_t midpoint, int16_t offset, bool radial) {
  midpoint = std::clamp<int16_t>(midpoint, 13, 87);
  offset = std::clamp<int16_t>(offset, 0, 99);
  // The offset holds back the start of a radial ramp: 25 percent gives n = 1024, so entries 0 to
  // 1023 stay at progress 0 and the curve is squeezed into the rest. Linear ramps ignore it.
  const int32_t n = radial && offset != 0 ? (offset * 4096 + 50) / 100 : 0;
  std::fill(ramp.begin(), ramp.begin() + n, uint16_t(0));
  // Solves for the curve to reach half progress at the midpoint: at t = 0.5, x is 0.125 + 0.75 d.
  // Midpoint 50 gives d = 0.5, which makes x equal y and the ramp a straight line. The limits 13
  // and 87 keep d between 0 and 1, so x never runs backwards.
  const double d = (midpoint * 0.01 - 0.125) * 1.3333333333333333;
  const int32_t span = 4096 - n;
  int32_t e0 = n, v0 = 0;
  for (int i = 1; i <= 20; ++i) {
    const double t = i * 0.05;
    const double inner = 3 * t * (1 - t);
    const double x = t * t * t + d * inner;
    const double y = t * t * t + 0.5 * inner;
    int32_t e1 = n + int32_t(std::floor(x * span + 0.5));
    int32_t v1 = int32_t(std::floor(y * 4096 + 0.5));
    if (i == 20) e1 = v1 = 4096;
    e1 = std::clamp(e1, e0, 4096);
    // Two steps can round to the same entry when a large offset leaves a short span; the later
    // value then wins, and the division by de below is avoided.
    if (e1 == e0) {
      ramp[size_t(e0)] = uint16_t(v1);
    } else {
      const int32_t de = e1 - e0;
      for (int32_t j = e0; j <= e1; ++j) ramp[size_t(j)] = uint16_t(v0 + ((de >> 1) + (j - e0) * (v1 - v0)) / de);
    }
    e0 = e1;
    v0 = v1;
  }
}

void RenderGradientPlane(const PlaneRef& plane, const GradientRamp& ramp, bool dither, LongPoint start, LongPoint end,
                         bool radial) {
  const int64_t dv = int64_t(end.v) - start.v, dh = int64_t(end.h) - start.h;
  const int64_t l2 = dv * dv + dh * dh;
  // Coinciding points give no direction or radius, and l2 is a divisor below; the plane is left as
  // it was passed in.
  if (l2 == 0) return;
  TTileIterator pieces;
  pieces.InitOnPlane(plane.Get(), plane->Bounds(), false);
  TilePiece piece;
  std::vector<int32_t> entries;
  std::vector<uint8_t> noise;
  while (pieces.Next(piece)) {
    // Polled before the piece's write lock is taken.
    PollEventsAndCheckCancel(true);
    TTileWriteLock lock(plane.Get(), piece);
    uint8_t* row = lock.Pixels();
    entries.resize(size_t(piece.columns));
    noise.resize(size_t(piece.columns));
    for (int32_t y = piece.rect.top; y < piece.rect.bottom; ++y, row += lock.RowStride()) {
      const int64_t pv = y - int64_t(start.v);
      for (int32_t x = 0; x < piece.columns; ++x) {
        const int64_t ph = piece.rect.left + x - int64_t(start.h);
        // The linear position is the dot product of the pixel's offset with the drag, so moving at
        // right angles to the drag changes nothing. With a drag of 100 along h, a pixel 25 along
        // has m = 2500 and l2 = 10000, which is entry 1024.
        entries[size_t(x)] = radial ? RadialEntry(pv * pv + ph * ph, l2) : LinearEntry(pv * dv + ph * dh, l2);
      }
      // Noise is added to the 8.8 value before the low byte is dropped: 0x4080 becomes 0x41 where
      // the noise is 128 or more and 0x40 elsewhere. Ramp values must not exceed 0xFF00, or the
      // sum could pass 0xFFFF and wrap to 0.
      if (dither) {
        CopyNoise(noise.data(), piece.columns);
        EndNoiseRow();
        for (int32_t x = 0; x < piece.columns; ++x)
          row[x] = uint8_t((uint32_t(ramp[size_t(entries[size_t(x)])]) + noise[size_t(x)]) >> 8);
      } else {
        for (int32_t x = 0; x < piece.columns; ++x) row[x] = uint8_t(ramp[size_t(entries[size_t(x)])]);
      }
    }
  }
}

// ---- The command ----

void TGradientCommand::Initialize(TView* view, LongPoint start, LongPoint end, const GradientSettings& settings,
                                  const BlendState& state) {
  TFillCommand::Initialize(kGradientCommand, view, state, kFillSourceForeground, MaskSourceRef(), kGradientMessage);
  start_ = start;
  end_ = end;
  settings_ = settings;
  // BuildChannelRamp writes by index, so the table needs its full size beforehand.
  ramp_.assign(kRampEntries, 0);
}

void TGradientCommand::BuildChannelRamp(int16_t channel, const GradientRamp& shape) {
  TImageDocument* document = Document();
  auto* view = dynamic_cast<TRasterView*>(View());
  const ChannelMaskBits targets = FillChannels() & FirstChannelsMask(kTransparencySlot);
  const int16_t composite = document->ColorChannelCount();
  int16_t targetedComposite = 0;
  for (int16_t c = 0; c < composite; ++c)
    if (ChannelInMask(c, targets)) ++targetedComposite;
  // A hue sweep needs a colour mode, at least two targeted composite channels and one of the first
  // three channels. Otherwise the hue kinds fall back to the straight blend below.
  const bool hue = (settings_.kind == kGradientHueDecreasing || settings_.kind == kGradientHueIncreasing) &&
                   IsColourMode(document->Mode()) && targetedComposite > 1 && channel < 3;
  if (hue) {
    TColorValue foreground, background;
    GetBothPaintColors(foreground, background);
    const Hsx16 f = foreground.GetHSB(), b = background.GetHSB();
    // Hue is a circle of 65536 steps, and the sign of dh sets the way round. From 10000 to 20000
    // dh is 10000, which the decreasing kind turns into -55536. Equal hues give a full turn, and
    // the mask in SetHSB wraps the result.
    int32_t dh = int32_t(b.h) - int32_t(f.h);
    if (settings_.kind == kGradientHueDecreasing && dh >= 0) dh -= 65536;
    if (settings_.kind == kGradientHueIncreasing && dh <= 0) dh += 65536;
    const int32_t ds = int32_t(b.s) - int32_t(f.s), db = int32_t(b.x) - int32_t(f.x);
    for (int32_t i = 0; i < kRampEntries; ++i) {
      const int32_t r = shape[size_t(i)];
      TColorValue colour;
      colour.SetHSB(uint16_t((int32_t(f.h) + ((dh * r + 2048) >> 12)) & 0xFFFF),
                    uint16_t(int32_t(f.s) + ((ds * r + 2048) >> 12)), uint16_t(int32_t(f.x) + ((db * r + 2048) >> 12)));
      const Hsx16 back = colour.GetHSB();
      Rgb48Color rgb;
      ConvertHSVToRGB(HsvColor{back.h, back.s, back.x}, rgb);
      const uint16_t component = channel == 0 ? rgb.red : channel == 1 ? rgb.green : rgb.blue;
      // Scales 16 bits to 8.8 so that 65535 becomes 0xFF00, the highest value the dithering can
      // take.
      uint32_t value = uint32_t(component) * 256 / 257;
      // At both ends the value is rounded to a whole byte, so noise cannot speckle the pure end
      // colours.
      if (r == 0 || r == 4096) value = (value + 127) & 0xFF00;
      ramp_[size_t(i)] = uint16_t(value);
    }
  } else {
    int32_t f = 0, b = 0;
    // Other extra channels get their empty value at both ends, which makes their plane flat.
    if (channel < composite || channel == FirstChannelInMask(targets)) {
      f = view != nullptr ? view->ForegroundFillValue(channel) : FillValue(channel);
      b = view != nullptr ? view->BackgroundFillValue(channel) : FillValue(channel);
    } else {
      f = b = document->ChannelEmptyValue(false, channel);
    }
    // Progress 0 gives f and 4096 gives b, both as 8.8: from 0 to 255, progress 2048 yields 32640,
    // or 127.5.
    for (int32_t i = 0; i < kRampEntries; ++i)
      ramp_[size_t(i)] = uint16_t(f * 256 + ((int32_t(shape[size_t(i)]) * (b - f) * 256 + 2048) >> 12));
  }
  // Without noise the fraction is rounded away here: 32640 becomes 128.
  if (!settings_.dither)
    for (uint16_t& value : ramp_) value = uint16_t((value + 128) >> 8);
}

void TGradientCommand::MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area) {
  // Measured from the opposite edges, so that no pixel of the area is 32000 or more from either
  // point on an axis. For an area from 0 to 1000, a coordinate may run from -31000 to 31999.
  const auto inside = [&](LongPoint p) {
    return p.v >= area.bottom - kFarLimit && p.h >= area.right - kFarLimit && p.v < area.top + kFarLimit &&
           p.h < area.left + kFarLimit;
  };
  if (!inside(start_) || !inside(end_)) RaiseFailure(kGradientTooFar);
  if (settings_.kind < 0 || settings_.kind > 4) RaiseFailure(kNoErr);
  if (area.IsEmpty()) RaiseFailure(kNoErr);
  GradientRamp shape;
  BuildGradientRamp(shape, settings_.midpoint, settings_.offset, settings_.shape == 1);
  const bool radial = settings_.shape == 1;
  GradientRamp rendered;
  if (settings_.kind >= kGradientForegroundToTransparent) {
    MakeConstantPlanes(planes, area);
    // Coverage comes from the extra mask here, so the plane in the transparency slot is dropped.
    planes[kTransparencySlot].Clear();
    extraMask = NewTiledPlane(area, 8);
    TProgressTask task{int32_t(kGradientCommand)};
    const bool toTransparent = settings_.kind == kGradientForegroundToTransparent;
    for (int32_t i = 0; i < kRampEntries; ++i) {
      // Coverage runs from 0 up to 65280, or from 0 down to -65280 when fading out. The offsets
      // below lift the falling case: dithered, 0 - 256 wraps to 0xFF00 and -65536 to 0;
      // undithered, 65408 >> 8 is 255 and 128 >> 8 is 0.
      const int32_t value = (shape[size_t(i)] * (toTransparent ? -65280 : 65280) + 2048) >> 12;
      if (settings_.dither)
        rendered[size_t(i)] = uint16_t((value - (toTransparent ? 256 : 0)) & 0xFFFF);
      else
        rendered[size_t(i)] = uint16_t((value + (toTransparent ? 65408 : 128)) >> 8);
    }
    RenderGradientPlane(extraMask, rendered, settings_.dither, start_, end_, radial);
    return;
  }
  const ChannelMaskBits channels = FillChannels() & FirstChannelsMask(kTransparencySlot);
  // Counted beforehand so that each channel's progress range is an equal share of the whole.
  int32_t steps = 0;
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, channels)) ++steps;
  TProgressTask task{int32_t(kGradientCommand)};
  int32_t step = 0;
  for (int16_t c = 0; c < kTransparencySlot; ++c) {
    if (!ChannelInMask(c, channels)) continue;
    TProgressRange range(step++, steps);
    planes[c] = NewTiledPlane(area, 8);
    BuildChannelRamp(c, shape);
    std::copy(ramp_.begin(), ramp_.end(), rendered.begin());
    RenderGradientPlane(planes[c], rendered, settings_.dither, start_, end_, radial);
  }
}

TGradientCommand* NewGradientCommand(TView* view, LongPoint start, LongPoint end, const GradientSettings& settings,
                                     const BlendState& state) {
  return InitializedCommand(new TGradientCommand,
                            [&](TGradientCommand* c) { c->Initialize(view, start, end, settings, state); });
}

DirectionalGradient DirectionalGradientPoints(const LongRect& area, int16_t direction) {
  const int32_t t = area.top, l = area.left, b = area.bottom, r = area.right;
  const int32_t cv = t + (b - t) / 2, ch = l + (r - l) / 2, h = b - t, w = r - l;
  switch (direction) {
    case 1:
    // Radial from the centre to the top left corner, so the last entry is reached at the corners.
    case 2: return {{cv, ch}, {t, l}, true};
    case 3: return {{cv, l}, {cv, r}, false};
    case 4: return {{cv, r}, {cv, l}, false};
    // The diagonals extend the shorter side equally both ways to get a 45 degree line: an area 100
    // high and 300 wide runs from v -100 to 200 while h runs from 0 to 300.
    case 5:
      if (w >= h) return {{t - (w - h) / 2, l}, {b + (w - h) / 2, r}, false};
      return {{t, l - (h - w) / 2}, {b, r + (h - w) / 2}, false};
    case 6:
      if (w >= h) return {{t - (w - h) / 2, r}, {b + (w - h) / 2, l}, false};
      return {{t, r + (h - w) / 2}, {b, l - (h - w) / 2}, false};
    case 7: return {{t, ch}, {b, ch}, false};
    default: return {{b, ch}, {t, ch}, false};
  }
}

DirectionalGradientServices& GetDirectionalGradientServices() {
  static DirectionalGradientServices services;
  return services;
}

void DoDirectionalGradient(TRasterView* view, bool outside, int16_t direction) {
  TImageDocument* document = view->Document();
  LongRect area = document->BoundsRef();
  if (document->HasSelection()) {
    PlaneRef plane;
    bool full = false;
    document->GetSelectionArea(area, plane, full);
  }
  const DirectionalGradient points = DirectionalGradientPoints(area, direction);
  GradientSettings& settings = SharedGradientSettings();
  // Drops the user's kind, midpoint, offset and dithering for the defaults. The record is shared,
  // so later gradients that read it see these values too.
  settings = GradientSettings{};
  settings.shape = points.radial ? 1 : 0;
  const BlendState state{kBlendNormal, 0, 0, 255};
  const auto& make = GetDirectionalGradientServices().makeCommand;
  if (make)
    PostImageCommand(make(view, outside, points.start, points.end, settings, state));
  else
    PostImageCommand(NewGradientCommand(view, points.start, points.end, settings, state));
}
