/*
 * Wraps a clip document in a view that can sit on the clipboard, and turns it into other forms on
 * request. The view frees the document it was given. RenderForClipboard serves other programs: it
 * checks the preference and the size limit, then passes Windows formats to RenderClip, which
 * flattens the clip where needed before the shared renderer makes the handle. DrawIntoDocument
 * skips that rendering and converts the clip's channels straight into a float. ExportClipToFormat
 * uses RenderClip on a temporary clip, without the preference and limit checks.
 */
#include "formats/clipboard/ClipboardExportView.h"

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardRendering.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ChannelModeConversion.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Clipboard.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {


// The clip as other programs get it in the format: flattened over white
// when it has soft or transparent parts.
HANDLE RenderClip(TImageDocument& clip, UINT format) {
  TImageDocument* flat = nullptr;
  {
    // Flattening gets a quarter of the progress; the block closes that range before the renderer
    // reports its own.
    TProgressRange quarter(0.25);
    flat = FlattenClip(clip);
  }
  FailureCleanup freeFlat([&] {
    if (flat != nullptr) flat->Free();
  });
  ClipboardRenderer renderer;
  // With no flattened copy the clip itself is rendered, and it stays with its owner, so just the
  // copy is freed here.
  HANDLE handle = RenderImageForClipboard(renderer, flat != nullptr ? *flat : clip, format);
  freeFlat.Unregister();
  if (flat != nullptr) flat->Free();
  return handle;
}

}  // namespace

TClipboardExportView::~TClipboardExportView() {
  if (clip_ != nullptr) clip_->Free();
}

void TClipboardExportView::InitClipboardExportView(TImageDocument* clip, FourCharCode identifier) {
  InitView(nullptr, nullptr, {0, 0}, {0, 0}, kSizeFixed, kSizeFixed);
  SetIdentifier(identifier);
  // Set last: if InitView fails, the view does not yet own the clip and its destructor leaves it
  // alone.
  clip_ = clip;
}

void TClipboardExportView::RenderForClipboard() {
  if (clip_ == nullptr || CurrentPreferences().exportClipboard == 0) return;
  PollEventsAndCheckCancel(true);
  const int32_t limit = ClipboardSizeLimit();
  if (limit > 0 && !ClipboardRenderingForDesktop() && clip_->GetMemorySize() > uint32_t(limit))
    RaiseFailure(kClipTooLargeError, 0);
  TClipboardHandler& handler = GetClipboardHandler();
  const TClipboardHandler::Rendering rendering = handler.CurrentRendering();
  // A stream request is served before the kind is looked at, so it works even when the kind is
  // none of the three rendered below.
  if (rendering.stream != nullptr) clip_->WriteToOleStream(nullptr, rendering.stream);
  const int32_t kind = rendering.kind;
  if (kind != kScrapBitmap && kind != kScrapDib && kind != kScrapPalette) return;
  HANDLE handle = RenderClip(*clip_, UINT(kind));
  handler.PutScrapData(kind, handle, 0);
}

void TClipboardExportView::GetClipInfo(int32_t& resolution, ImageMode& mode, int32_t& reserved,
                                       LongPoint& size) const {
  reserved = 0;
  if (clip_ == nullptr) {
    resolution = 0;
    mode = kModeGrayscale;
    size = {0, 0};
    return;
  }
  resolution = clip_->Resolution();
  mode = clip_->Mode();
  const LongRect& bounds = clip_->BoundsRef();
  // Height first: 200 rows by 300 columns give {200, 300}.
  size = {bounds.bottom - bounds.top, bounds.right - bounds.left};
}

void TClipboardExportView::DrawIntoDocument(TImageDocument& target, TFloatImage& floatImage) const {
  if (clip_ == nullptr) return;
  const LongRect from = clip_->BoundsRef();
  const LongRect to = floatImage.Bounds();
  TLayeredImage* image = clip_->GetLayeredImage();
  if (const PlaneRef& alpha = image->GetChannelRef(kTransparencySlot)) {
    PlaneRef shape;
    // The view shifts the clip's transparency onto the float: with the clip at (0, 0) and the
    // float at top 40, left 10, the offset is {40, 10}.
    NewPlaneView(alpha, {to.top - from.top, to.left - from.left})->CopyRectToNew(shape, to, false);
    floatImage.SetShapePlane(shape);
  }
  ChannelPlanes planes;
  floatImage.GetTargetChannels(planes);
  // The shape carries the transparency, so the float's own transparency channel, if it has one, is
  // made opaque throughout.
  if (planes[kTransparencySlot]) planes[kTransparencySlot]->FillAll(255);
  ChannelPlanes colours = planes;
  // Clearing the slot in a copy of the list keeps transparency out of the mode conversion and
  // leaves the plane itself untouched.
  colours[kTransparencySlot].Clear();
  ChannelPlanes clipPlanes;
  image->GetTargetChannels(clipPlanes);
  clipPlanes[kTransparencySlot].Clear();
  ConvertChannelsBetweenModes(*clip_, clipPlanes, from, target, colours, to);
}

TClipboardExportView* NewClipboardExportView(TImageDocument* clip) {
  auto* view = new TClipboardExportView;
  view->InitClipboardExportView(clip);
  return view;
}

TClipboardExportView* AsInternalClip(TBaseObject* view) {
  auto* clip = dynamic_cast<TClipboardExportView*>(view);
  if (clip == nullptr) return nullptr;
  const FourCharCode id = clip->Identifier();
  return id == kClipboardExportViewID || id == kVectorClipViewID ? clip : nullptr;
}

bool IsInternalClip(TBaseObject* view) { return AsInternalClip(view) != nullptr; }

int32_t ClipboardSizeLimit() {
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  int32_t limit = 0;
  if (!hooks.getProperty || !hooks.getProperty(FourCC("CBMS"), FourCC("8RUZ"), &limit)) return 0;
  return limit > 0 ? limit : 0;
}

bool ClipFitsClipboardLimit(TBaseObject* view) {
  const TClipboardExportView* clip = AsInternalClip(view);
  if (clip == nullptr || clip->ClipDocument() == nullptr) return true;
  const int32_t limit = ClipboardSizeLimit();
  // A clip exactly at the limit fits, matching the test in RenderForClipboard.
  return limit <= 0 || clip->ClipDocument()->GetMemorySize() <= uint32_t(limit);
}

HANDLE ExportClipToFormat(TView* view, UINT format) {
  TImageDocument* clip = BuildClipDocument(view);
  FailureCleanup freeClip([&] { clip->Free(); });
  HANDLE handle = RenderClip(*clip, format);
  freeClip.Unregister();
  clip->Free();
  return handle;
}
