/*
 * Builds a flat, single-layer copy of a document for output. MakeOutputDocumentCopy picks the
 * target mode, sets up the copy's attributes and settings, then takes the document's flattened
 * channels through up to two stages: scaling to the output size, and conversion to the target
 * mode. When the modes agree the planes go straight into the copy. Otherwise grey and RGB planes
 * serve as the intermediate forms. Resampling, diffusion and the system palette come from the
 * shared service table, which must be filled before a copy that needs them is made.
 */
#include "formats/postscript/OutputDocument.h"

#include <algorithm>
#include <optional>

#include "formats/postscript/CompositeRGBRows.h"
#include "formats/postscript/OutputPictureServices.h"
#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/BitmapToGray.h"
#include "imagedata/ChannelConversions.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"

namespace {

// The bitmap conversion method of the output copies: error diffusion.
constexpr int16_t kOutputBitmapMethod = 3;
constexpr int16_t kMostReduction = 15;
constexpr int32_t kNoMemoryLimit = 0x7FFFFFFF;

// The source mode as the kinds read it.
ImageMode RuleMode(ImageMode mode) {
  switch (mode) {
    case kModeMultichannel: return kModeGrayscale;
    case kModeDuotone: return kModeIndexed;
    // HSL and HSB fold into RGB here so that IsColourSource counts them as colour.
    case kModeHSL:
    case kModeHSB: return kModeRGB;
    default: return mode;
  }
}

bool IsColourSource(ImageMode mode) { return mode == kModeRGB || mode == kModeCMYK || mode == kModeLab; }

int32_t Height(const LongRect& r) { return r.bottom - r.top; }
int32_t Width(const LongRect& r) { return r.right - r.left; }

const OutputPictureServices& Services() { return GetOutputPictureServices(); }

void Resample(const PlaneRef& source, const PlaneRef& destination, const LongRect& from, const LongRect& to,
              bool nearest) {
  // An empty entry fails as not implemented instead of calling an empty std::function.
  if (!Services().resample) FailUnimplemented();
  Services().resample(source, destination, from, to, nearest);
}

void GrayToBitmap(const PlaneRef& gray, const PlaneRef& bits, const LongRect& from, const LongRect& to) {
  if (!Services().grayToBitmap) FailUnimplemented();
  Services().grayToBitmap(gray, bits, from, to, kOutputBitmapMethod);
}

// Planes of the mode's colour channels as RGB planes over the rectangle.
ChannelPlanes RGBPlanesOf(ImageMode mode, const ColorTable768& table, const ChannelPlanes& planes,
                          const LongRect& rect) {
  // RGB needs no work: the caller gets the same plane references, not copies, and must only read
  // them.
  if (mode == kModeRGB) return planes;
  ChannelPlanes rgb;
  for (int16_t c = 0; c < 3; ++c) rgb[c] = NewTiledPlane(rect, 8);
  PixelMapRef buffer;
  int16_t rows = 0;
  NewBandBuffer(buffer, rgb[0], 3 * Width(rect), 0, rows);
  TCompositeRGBRows source(mode, table, planes);
  TBandIterator bands(rgb[0], rect, rows);
  TilePiece band;
  while (bands.Next(band)) {
    // Fill takes the area to read from the buffer's bounds, so they must move to the band first.
    buffer->SetBounds(band.rect);
    {
      // Filling gets half of the band's progress, which leaves the rest for the copying below.
      TProgressRange half(0.5);
      source.Fill(*buffer);
    }
    // Splits the interleaved rows: plane c takes every third byte, starting at byte c.
    for (int16_t c = 0; c < 3; ++c) buffer->CopyToChannelAt(rgb[c], 3, c);
  }
  return rgb;
}

// The grey picture of the planes: greyscale as it is, the others through
// their colour table or luminance.
PlaneRef GrayPlaneOf(ImageMode mode, const ColorTable768& table, const ChannelPlanes& planes, const LongRect& rect) {
  if (mode == kModeGrayscale) return planes[0];
  PlaneRef gray = NewTiledPlane(rect, 8);
  if (mode == kModeBitmap) {
    planes[0]->CopyTo(gray, rect, false);
  } else if (mode == kModeIndexed) {
    // The table is reduced to one grey per index once, so each pixel costs only a lookup.
    uint8_t map[256];
    GrayMapOfColorTable(table, map);
    MapChannelThroughTable(planes[0], gray, map);
  } else {
    const ChannelPlanes rgb = RGBPlanesOf(mode, table, planes, rect);
    ConvertRGBPlanesToGray(rgb[0], rgb[1], rgb[2], gray);
  }
  return gray;
}

}  // namespace

// The grey/CMYK flag outranks the kind. Kind 3 returns the unfolded source, so a duotone stays
// duotone there, while kind 1 turns it into indexed. Any kind not listed gives bitmap.
ImageMode OutputTargetMode(ImageMode source, int16_t kind, bool grayOrCMYK) {
  if (grayOrCMYK) return kind == kOutputIndexedPreview ? kModeCMYK : kModeGrayscale;
  const ImageMode rule = RuleMode(source);
  switch (kind) {
    case kOutputIndexedPreview: return IsColourSource(rule) ? ImageMode(kModeIndexed) : rule;
    case kOutputRGBPreview: return IsColourSource(rule) ? ImageMode(kModeRGB) : rule;
    case kOutputSourceMode: return source;
    case kOutputIndexed: return kModeIndexed;
    default: return kModeBitmap;
  }
}

// A failed allocation is swallowed and gives null, but a failure in Initialize frees the half-made
// document through the cleanup. The cleanup must be unregistered before the return, since the
// caller owns the document from then on.
TOutputDocument* NewOutputDocument() {
  TOutputDocument* document = nullptr;
  IgnoreFailure([&] { document = new TOutputDocument; });
  if (document == nullptr) return nullptr;
  FailureCleanup freeIt([&] { document->Free(); });
  document->Initialize(nullptr, -1);
  freeIt.Unregister();
  return document;
}

// Raises k while a picture reduced k + 1 times still covers both limits. For 1000 high by 800 wide
// with limits 300 and 200, k reaches 3 (333 by 266) and stops, because 1000 / 4 = 250 is below
// 300. Keeping k below both sides means that neither reduced side falls to 0.
int16_t BitmapReductionFactor(int32_t height, int32_t width, int32_t maxHeight, int32_t maxWidth) {
  int16_t k = 1;
  while (k < kMostReduction && k < width && k < height && width / (k + 1) >= maxWidth &&
         height / (k + 1) >= maxHeight)
    ++k;
  return k;
}

OutputDocumentRef MakeOutputDocumentCopy(TImageDocument& document, int32_t maxHeight, int32_t maxWidth,
                                         int16_t kind, bool grayOrCMYK, bool at72dpi) {
  const LongRect area = document.BoundsRef();
  const int32_t W = Width(area), H = Height(area);
  maxHeight = std::max(maxHeight, 1);
  maxWidth = std::max(maxWidth, 1);
  // A 16-bit depth or an origin other than 0, 0 also takes the scaling path, as the copy is 8-bit
  // or bitmap and starts at 0, 0. Both limits are then used as they stand: a 100 by 100 image with
  // limits 50 high and 200 wide becomes 50 by 200.
  const bool scaling = maxWidth < W || maxHeight < H || document.Depth() == 16 || area.top != 0 || area.left != 0;
  const LongRect out = scaling ? LongRect{0, 0, maxHeight, maxWidth} : LongRect{0, 0, H, W};

  // Multichannel is read as greyscale (its first channel), duotone as
  // indexed; HSL and HSB keep their planes until made RGB.
  ImageMode source = document.Mode();
  if (source == kModeMultichannel) source = kModeGrayscale;
  if (source == kModeDuotone) source = kModeIndexed;
  const ImageMode target = OutputTargetMode(document.Mode(), kind, grayOrCMYK);
  // Kind 3 keeps the document's own mode, whatever the kinds read it as.
  const bool same = source == target || (!grayOrCMYK && kind == kOutputSourceMode);

  // From here on the reference owns the copy, so a failure in any later step frees it.
  OutputDocumentRef copy(NewOutputDocument());
  if (!copy) RaiseFailure(kMemFullErr, 0);
  const int16_t targetChannels = CompositeColourChannels(target);
  copy->SetImageAttributes({Height(out), Width(out)}, target, target == kModeBitmap ? 1 : 8, targetChannels,
                           kMemFullErr);
  copy->PrintSettings() = document.PrintSettings();
  copy->GrayRange() = document.GrayRange();
  copy->SetResolutionUnit(document.ResolutionUnit());
  copy->SetDuotoneInkCount(document.DuotoneInkCount());
  int32_t resolution = document.Resolution();
  // Scaling the resolution with the width keeps the printed width: 3000 pixels at 300 per inch cut
  // to 750 give 75 per inch, still 10 inches.
  if (scaling) resolution = at72dpi ? kDefaultResolution : FixedMultiply(resolution, FixedDivide(Width(out), W));
  copy->SetResolution(resolution);
  copy->ColorTable() = document.ColorTable();

  ChannelPlanes flattened;
  {
    // Flattening reports no progress of its own.
    TProgressSuspension quiet;
    document.GetFlattenedChannelRefs(flattened, false);
  }
  const int16_t sourceChannels = CompositeColourChannels(source);

  // The copy and this array refer to the same planes, so filling targetPlanes below fills the
  // copy.
  ChannelPlanes targetPlanes;
  if (!same)
    for (int16_t c = 0; c < targetChannels; ++c) {
      targetPlanes[c] = NewTiledPlane(out, target == kModeBitmap ? 1 : 8);
      copy->SetChannelRef(c, targetPlanes[c]);
    }

  ChannelPlanes planes = flattened;
  if (scaling) {
    // Scaling takes half of the progress only when a conversion follows it.
    std::optional<TProgressRange> half;
    if (!same) half.emplace(0.5);
    planes = ChannelPlanes();
    // Bits cannot be blended, so a bitmap is first averaged down to grey by a whole factor and
    // then diffused to bits again at the exact output size.
    if (source == kModeBitmap) {
      const int16_t k = BitmapReductionFactor(H, W, Height(out), Width(out));
      const LongRect reduced{0, 0, std::max(H / k, 1), std::max(W / k, 1)};
      PlaneRef gray = NewTiledPlane(reduced, 8);
      ConvertBitmapChannelToGray(flattened[0], gray, k, kNoMemoryLimit);
      planes[0] = NewTiledPlane(out, 1);
      GrayToBitmap(gray, planes[0], reduced, out);
    } else {
      // Only the RGB preview interpolates, and not for indexed sources: their samples are table
      // indices, and a blend of two indices would name an unrelated colour.
      const bool nearest = !(kind == kOutputRGBPreview && source != kModeIndexed);
      for (int16_t c = 0; c < sourceChannels; ++c) {
        TProgressRange step(c, sourceChannels);
        PlaneRef from = flattened[c];
        // The resampling service takes 8-bit planes, so a 16-bit channel is narrowed first.
        if (from && from->Depth() == 16) {
          PlaneRef narrow = NewTiledPlane(area, 8);
          from->CopyTo(narrow, area, false);
          from = narrow;
        }
        planes[c] = NewTiledPlane(out, 8);
        Resample(from, planes[c], area, out, nearest);
      }
    }
  }

  if (same) {
    // Without scaling these are the flattened channel references themselves.
    for (int16_t c = 0; c < targetChannels; ++c) copy->SetChannelRef(c, planes[c]);
    return copy;
  }

  TProgressRange half(0.5);
  const ColorTable768& table = document.ColorTable();
  switch (target) {
    case kModeBitmap:
      GrayToBitmap(GrayPlaneOf(source, table, planes, out), targetPlanes[0], out, out);
      break;
    case kModeGrayscale:
      GrayPlaneOf(source, table, planes, out)->CopyTo(targetPlanes[0], out, false);
      break;
    case kModeRGB: {
      const ChannelPlanes rgb = RGBPlanesOf(source, table, planes, out);
      for (int16_t c = 0; c < 3; ++c) rgb[c]->CopyTo(targetPlanes[c], out, false);
      break;
    }
    case kModeIndexed: {
      if (!Services().loadSystemPalette) FailUnimplemented();
      // The system palette replaces the document's table in the copy and must be loaded before the
      // pixels are matched to it. The source colours are still read through the document's own
      // table.
      Services().loadSystemPalette(copy->ColorTable());
      const ChannelPlanes rgb = RGBPlanesOf(source, table, planes, out);
      ConvertRGBPlanesToIndexed(rgb[0], rgb[1], rgb[2], targetPlanes[0], copy->ColorTable());
      break;
    }
    default:
      // Into CMYK only a CMYK source goes (and needs no conversion): any
      // other source leaves the inks empty.
      for (int16_t c = 0; c < targetChannels; ++c) targetPlanes[c]->FillAll(255);
      break;
  }
  return copy;
}
