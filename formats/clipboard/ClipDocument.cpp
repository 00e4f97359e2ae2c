/*
 * Turns a view's copy source into a document of its own and, on request, flattens that document
 * through its transparency. BuildClipDocument gets the rectangle, mask and planes from
 * GetCopySource, moves each plane to (0, 0) with CopyToOrigin and stores the shape in the
 * transparency slot, which FlattenClip later reads as alpha. The rectangle and shape of the latest
 * build also stay in file-level state for later pastes. Both builders free their half-made
 * document if a step raises, and otherwise hand it to the caller.
 */
#include "formats/clipboard/ClipDocument.h"

#include <algorithm>
#include <vector>

#include "framework/application/Application.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/CopySource.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

LongRect gCopyRect{0, 0, 0, 0};
bool gPasteInPlace = false;

// Kept until the program quits (released then, before the memory it lives
// in goes).
PlaneRef& ClipMaskSlot() {
  // Allocated and never deleted, so no static destructor releases the plane at exit;
  // ReleaseLastClipMask has to do it while plane memory still exists.
  static auto* mask = new PlaneRef;
  return *mask;
}

// Rows blended a band at a time.
constexpr int32_t kBandBytes = 262144;

// The plane's rectangle seen at (0, 0).
PlaneRef CopyToOrigin(const PlaneRef& plane, const LongRect& rect) {
  const LongRect at{0, 0, rect.bottom - rect.top, rect.right - rect.left};
  // The view's offset is the negated corner: with rect.top 40 and rect.left 10, image pixel (40,
  // 10) is read at (0, 0). The copy then makes a plane of just the rectangle's size.
  PlaneRef shifted = NewPlaneView(plane, {-rect.top, -rect.left});
  PlaneRef out;
  shifted->CopyRectToNew(out, at, false);
  return out;
}

}  // namespace

LongRect& RememberedCopyRect() { return gCopyRect; }
bool& PasteInPlaceFlag() { return gPasteInPlace; }
const PlaneRef& LastClipMask() { return ClipMaskSlot(); }
void ReleaseLastClipMask() { ClipMaskSlot().Clear(); }

TImageDocument* NewClipDocument() {
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  // A clip is not one of the photos the person has open.
  if (gApplication != nullptr) gApplication->RemoveDocument(document);
  return document;
}

bool GetCopySourceForView(TView* view, LongRect& rect, PlaneRef& mask, ChannelPlanes& planes) {
  bool empty = false;
  FailureFrame frame;
  if (!frame.Try([&] { GetCopySource(view, rect, mask, planes); })) {
    // Error and message are read before the frame is caught and popped, because they are needed to
    // raise the same failure again outside it. Only kNothingToLiftError becomes an answer; a
    // cancel or a memory failure still reaches the caller.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    if (error != kNothingToLiftError) RaiseFailure(error, message);
    return true;
  }
  frame.Pop();
  return empty;
}

TImageDocument* BuildClipDocument(TView* view) {
  TImageDocument* source = ImageDocumentOfView(view);
  if (source == nullptr) RaiseFailure(kNothingToLiftError, 0);
  TImageDocument* clip = NewClipDocument();
  // Covers everything up to the Unregister at the end, including a cancel from the polling in the
  // channel loop.
  FailureCleanup freeClip([&] { clip->Free(); });
  LongRect rect;
  PlaneRef mask;
  ChannelPlanes planes;
  GetCopySource(view, rect, mask, planes);
  gCopyRect = rect;
  const LongRect bounds{0, 0, rect.bottom - rect.top, rect.right - rect.left};
  // The clip's shape: the mask, or all of the rectangle.
  PlaneRef shape = mask ? CopyToOrigin(mask, rect) : NewSingleBlockPlane(bounds, 8, 255);
  // Made a second time rather than sharing the plane in shape, so changes to the clip's
  // transparency do not reach the remembered mask.
  ClipMaskSlot() = mask ? CopyToOrigin(mask, rect) : NewSingleBlockPlane(bounds, 8, 255);

  int16_t list[kChannelListLength];
  // Transparency is left out of the channels to copy, since the clip's own slot for it is filled
  // from shape below.
  const ChannelMaskBits target = ChannelPlanesMask(planes) & ~ChannelMask(kTransparencySlot);
  const ImageMode mode = ImageMode(GetChannelListForMode(source->Mode(), target, list));
  ChannelPlanes own;
  int16_t count = 0;
  for (int16_t code : list) {
    // Slots without a channel are skipped and count moves only when a plane is stored, so the
    // clip's channels are packed from 0 whatever their codes in the source.
    if (code == kNoChannel) continue;
    PollEventsAndCheckCancel(true);
    PlaneRef plane;
    if (code >= 0) {
      if (!planes[code]) continue;
      plane = CopyToOrigin(planes[code], rect);
      if (const ChannelInfo* info = source->GetChannelInfo(code)) clip->SetChannelInfo(count, *info);
    } else {
      // A negative code has no source plane, so a constant one stands in: 128 for -10, 255 for -9
      // and 0 for the others.
      plane = NewTiledPlane(bounds, source->Depth());
      plane->FillAll(code == -10 ? 128 : code == -9 ? 255 : 0);
    }
    own[count++] = plane;
    // Stops below the transparency slot, which would otherwise receive a channel and then be
    // overwritten by the shape.
    if (count == kTransparencySlot) break;
  }
  if (count == 0) RaiseFailure(kNothingToLiftError, 0);
  clip->SetImageAttributes({bounds.bottom, bounds.right}, mode, source->Depth(), count, kMemFullErr);
  clip->SetResolution(source->Resolution());
  clip->SetResolutionUnit(source->ResolutionUnit());
  clip->ColorTable() = source->ColorTable();
  clip->PrintSettings() = source->PrintSettings();
  own[kTransparencySlot] = shape;
  clip->GetLayeredImage()->SetTargetChannels(own);
  freeClip.Unregister();
  return clip;
}

TImageDocument* FlattenClip(TImageDocument& clip) {
  const PlaneRef& alpha = clip.GetLayeredImage()->GetChannelRef(kTransparencySlot);
  // Null means there is nothing to flatten, so the caller can use the clip itself; it is not a
  // failure.
  if (!alpha || alpha->IsUniform(255, true)) return nullptr;
  const LongRect& bounds = clip.BoundsRef();
  const int16_t count = clip.GetStoredChannelCount();
  const int16_t depth = clip.Depth();
  TImageDocument* flat = NewClipDocument();
  FailureCleanup freeFlat([&] { flat->Free(); });
  flat->SetImageAttributes({bounds.bottom - bounds.top, bounds.right - bounds.left}, clip.Mode(), depth, count,
                           kMemFullErr);
  flat->SetResolution(clip.Resolution());
  flat->ColorTable() = clip.ColorTable();
  flat->PrintSettings() = clip.PrintSettings();
  for (int16_t i = 0; i < count; ++i)
    if (const ChannelInfo* info = clip.GetChannelInfo(i)) flat->SetChannelInfo(i, *info);
  flat->AllocateChannels(false, false);
  // Soft edges blend into the empty value; pixels of indexed, bitmap and
  // 16-bit clips are either the clip's or the empty value.
  const bool linear = depth == 8 && clip.Mode() != kModeIndexed;
  const int32_t width = bounds.right - bounds.left;
  const int32_t sampleBytes = depth == 16 ? 2 : 1;
  const int32_t rowBytes = depth == 1 ? (width + 7) / 8 : width * sampleBytes;
  // The band is sized by pixels, one alpha byte each: a width of 1000 gives 262 rows. Images wider
  // than kBandBytes still get one row, so the loop advances.
  const int32_t bandRows = std::max<int32_t>(1, kBandBytes / std::max(width, 1));
  std::vector<uint8_t> alphaRows, rows;
  TProgressRange quarter(0.25);
  for (int32_t top = bounds.top; top < bounds.bottom; top += bandRows) {
    PollEventsAndCheckCancel(true);
    // The band is in the clip's coordinates and also addresses the flat document's planes, so both
    // must share an origin.
    const LongRect band{top, bounds.left, std::min(bounds.bottom, top + bandRows), bounds.right};
    const int32_t n = band.bottom - band.top;
    alphaRows.resize(size_t(width) * size_t(n));
    CopyPlaneRowsOut(*alpha, band, alphaRows.data(), width);
    rows.resize(size_t(rowBytes) * size_t(n));
    for (int16_t c = 0; c < count; ++c) {
      const PlaneRef& from = clip.GetChannelRef(c);
      const PlaneRef& to = flat->GetChannelRef(c);
      if (!from || !to) continue;
      const uint8_t empty = flat->ChannelEmptyValue(true, c);
      CopyPlaneRowsOut(*from, band, rows.data(), rowBytes);
      for (int32_t y = 0; y < n; ++y) {
        uint8_t* row = rows.data() + size_t(y) * size_t(rowBytes);
        const uint8_t* a = alphaRows.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
          if (depth == 1) {
            // Half coverage decides: alpha 128 and up keeps the clip's pixel, 127 and below takes
            // the empty value. Pixel 10 is bit 0x20 of byte 1, and only that bit changes.
            if (a[x] < 128) {
              const uint8_t bit = uint8_t(0x80 >> (x % 8));
              row[x / 8] = empty != 0 ? uint8_t(row[x / 8] | bit) : uint8_t(row[x / 8] & ~bit);
            }
          } else if (linear) {
            // Adding 127 rounds the division to nearest. A value of 100 at alpha 128 over empty
            // 255 gives (12800 + 32385 + 127) / 255 = 177; alpha 255 returns the pixel unchanged
            // and alpha 0 the empty value.
            row[x] = uint8_t((row[x] * a[x] + empty * (255 - a[x]) + 127) / 255);
          } else if (a[x] < 128) {
            for (int32_t b = 0; b < sampleBytes; ++b) row[size_t(x) * size_t(sampleBytes) + size_t(b)] = empty;
          }
        }
      }
      CopyPlaneRowsIn(*to, band, rows.data(), rowBytes);
    }
  }
  freeFlat.Unregister();
  return flat;
}
