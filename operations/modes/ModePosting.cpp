/*
 * Turns a requested image mode into a posted command. TModeNumberCommand::DoIt picks a posting
 * function by mode number; that function reads the document, asks where an answer is needed and
 * hands the results to a new command through Post. Questions come before Post, so a declined alert
 * or cancelled dialog leaves by a raised failure while no conversion command exists yet. The
 * bitmap and bitmap-to-grey paths also update the shared ModeConversionSettings, which supply
 * their values the next time.
 */
#include "operations/modes/ModePosting.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "operations/modes/BitmapConversion.h"
#include "operations/modes/ConversionDialogs.h"
#include "operations/modes/ModeChangeCommand.h"
#include "operations/modes/ModeConversionSettings.h"
#include "operations/modes/ScreenDialogs.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kDissolveMode = 9;
constexpr int16_t kColourLossAlert = 3022;
constexpr int16_t kDuotoneLossAlert = 3023;
constexpr int16_t kTwoChannelsAlert = 3024;
constexpr int16_t kChannelsAlert = 3025;

// Item 1 goes on; any other answer stops silently.
void AskOrStop(int16_t alert) {
  // With no runAlert installed the question counts as accepted and the conversion goes on.
  const FailureAlertServices& alerts = FailureServices();
  if (alerts.runAlert && alerts.runAlert(alert) != 1) RaiseFailure(kUserCancelled, 0);
}

// The callers' lambdas capture their locals by reference, so init has to run within this call and
// must not be kept for later.
template <class Command, class Init>
void Post(Init&& init) {
  PostImageCommand(InitializedCommand(new Command, init));
}

}  // namespace

// The two results differ on purpose: true with someLayer still false means a flat or layerless
// document, true with someLayer set means blend modes that need flattening.
bool LayersNeedFlattening(const TImageDocument& document, bool& someLayer) {
  someLayer = false;
  const TLayeredImage* image = document.GetLayeredImage();
  if (document.IsFlat() || image == nullptr || image->HasNoLayers()) return true;
  const int16_t count = image->CountLayers();
  if (count == 1) return false;
  // Starts at 1 because the bottom sheet's blend mode does not count: modes 0, 9, 9 give false,
  // while 0, 9, 0 give true.
  for (int16_t i = 1; i < count; ++i)
    if (image->GetSheet(i)->options.blendMode != kDissolveMode) someLayer = true;
  return someLayer;
}

void PostBitmapModeCommand(TRasterView* view) {
  TImageDocument& document = *view->Document();
  WarnAboutHiddenLayers(document, true);
  if (document.GetStoredChannelCount() > 1)
    AskOrStop(document.GetStoredChannelCount() == 2 ? kTwoChannelsAlert : kChannelsAlert);
  ModeConversionSettings& settings = RememberedModeConversion();
  // A stored resolution of 0 means nothing is remembered, and the dialog then opens with the
  // document's own resolution and unit.
  const bool remembered = settings.bitmapResolution > 0;
  const BitmapDialogAnswer answer =
      RunBitmapDialog(remembered ? settings.bitmapResolution : document.Resolution(),
                      remembered ? settings.bitmapResolutionUnit : document.ResolutionUnit(), document.Resolution(),
                      document.ResolutionUnit(), settings.bitmapMethod);
  Fixed resolution = answer.resolution > 0 ? answer.resolution : document.Resolution();
  // An answer equal to the document's own is stored as 0, so the next document is offered its own
  // resolution. After 300 for a 300 document, a 72 document opens with 72; after 150, it opens
  // with 150.
  if (resolution == document.Resolution() && answer.unit == document.ResolutionUnit()) {
    settings.bitmapResolution = 0;
    settings.bitmapResolutionUnit = 1;
  } else {
    settings.bitmapResolution = resolution;
    settings.bitmapResolutionUnit = answer.unit;
  }
  settings.bitmapMethod = answer.method;
  // The resolution and method are already remembered here, so they stay even if this second dialog
  // is cancelled and nothing is posted.
  if (answer.method == kScreenMethod) RunBitmapScreenDialog(settings.bitmapScreen);
  const THalftoneScreen screen = settings.bitmapScreen;
  Post<TBitmapModeCommand>(
      [&](TBitmapModeCommand* c) { c->InitBitmap(view, resolution, answer.unit, answer.method, screen); });
}

void PostGrayscaleModeCommand(TRasterView* view) {
  TImageDocument& document = *view->Document();
  if (document.Mode() == kModeBitmap) {
    ModeConversionSettings& settings = RememberedModeConversion();
    const LongRect& bounds = document.BoundsRef();
    // The ratio is held between 1 and 16 and never exceeds either side of the image: a remembered
    // 20 on a 10 by 200 bitmap becomes 10. The reduced value is also what is remembered.
    const int32_t ratio = std::max<int32_t>(
        1, std::min({int32_t(settings.graySizeRatio), 16, bounds.right - bounds.left, bounds.bottom - bounds.top}));
    settings.graySizeRatio = int16_t(ratio);
    Post<TBitmapToGrayCommand>([&](TBitmapToGrayCommand* c) { c->InitRatio(view, int16_t(ratio)); });
    return;
  }
  const ChannelMaskBits target = view->TargetMask();
  const int16_t channels = document.GetStoredChannelCount();
  // Just one channel is kept when it is the sole target, the composite is not targeted and its
  // number differs from the stored channel count.
  const bool keepOne = channels > 1 && CountBits(target) == 1 && !view->TargetsComposite() &&
                       FirstChannelInMask(target) != channels;
  bool someLayer = false;
  const bool needFlattening = LayersNeedFlattening(document, someLayer);
  // Keeping one channel always flattens; otherwise a duotone document is never flattened here,
  // whatever its layers.
  const bool flatten = keepOne || (document.Mode() != kModeDuotone && needFlattening);
  if (keepOne) {
    WarnAboutHiddenLayers(document, flatten);
    AskOrStop(channels == 2 ? kTwoChannelsAlert : kChannelsAlert);
  } else if (!someLayer) {
    const ImageMode m = document.Mode();
    if (m == kModeIndexed || m == kModeRGB || m == kModeCMYK || m == kModeLab)
      AskOrStop(kColourLossAlert);
    else if (m == kModeDuotone)
      AskOrStop(kDuotoneLossAlert);
  }
  Post<TGrayscaleModeCommand>([&](TGrayscaleModeCommand* c) { c->InitGray(view, keepOne, flatten); });
}

void PostIndexedModeCommand(TRasterView* view) {
  TImageDocument& document = *view->Document();
  WarnAboutHiddenLayers(document, true);
  // Only RGB needs the palette and dither answers; any other mode goes to the grey-to-indexed
  // command without a dialog.
  if (document.Mode() == kModeRGB) {
    const IndexedDialogAnswer answer = RunIndexedDialog(document);
    Post<TIndexedModeCommand>(
        [&](TIndexedModeCommand* c) { c->InitIndexed(view, answer.exact, answer.dither, answer.table); });
    return;
  }
  Post<TGrayToIndexedCommand>([&](TGrayToIndexedCommand* c) { c->InitGrayToIndexed(view); });
}

void PostRGBModeCommand(TRasterView* view) {
  bool someLayer = false;
  const bool flatten = LayersNeedFlattening(*view->Document(), someLayer);
  Post<TRGBModeCommand>([&](TRGBModeCommand* c) { c->InitRGB(view, flatten); });
}

void PostSameModeCommand(TRasterView* view) {
  Post<TSameModeCommand>([&](TSameModeCommand* c) { c->InitSame(view); });
}

void TModeNumberCommand::Init(TRasterView* view, int16_t mode) {
  InitUndoableCommand(kModeNumberCommand, gApplication, false, false, nullptr);
  view_ = view;
  mode_ = mode;
}

void TModeNumberCommand::DoIt() {
  TImageDocument* document = view_ != nullptr ? view_->Document() : nullptr;
  // The mode is compared when the command runs, not when it was posted, so a document that has
  // reached the mode in between is left alone.
  if (document == nullptr || document->Mode() == mode_) return;
  switch (mode_) {
    case kModeBitmap: PostBitmapModeCommand(view_); break;
    case kModeGrayscale: PostGrayscaleModeCommand(view_); break;
    case kModeIndexed: PostIndexedModeCommand(view_); break;
    case kModeRGB: PostRGBModeCommand(view_); break;
    default: break;
  }
}

void PostModeNumberCommand(TRasterView* view, int16_t mode) {
  auto* command = new TModeNumberCommand;
  command->Init(view, mode);
  PostImageCommand(command);
}
