/*
 * Creates, sizes, fills, resets and tears down a picture document, and reports its changes to the
 * user interface. Set-up has a fixed order: the attributes are stored, the size goes to the
 * layered image and is checked together with them, and only then are planes of that size allocated
 * and filled. The constructor and a reset share one routine for the starting field values.
 * Interface work goes through a table of optional callbacks, each tested before it is called.
 */
#include "imagedata/document/ImageDocument.h"

#include <utility>

#include "color/SpotFunctionHandles.h"
#include "framework/application/Application.h"
#include "framework/application/CommitAllCommands.h"
#include "framework/documents/DocumentCommand.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/document/DocumentRowSource.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/DocumentLifetime.h"
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/StringList.h"

namespace {

constexpr FourCharCode kImageDocumentClass = FourCC("tgid");
constexpr int16_t kSaveChangesAlert = 3003;
constexpr uint16_t kDocumentTexts = 250;
constexpr int16_t kTransparentContents = 3;
constexpr int16_t kBackgroundContents = 2;

}  // namespace

// The table is built on the first call, so callbacks can be installed whatever the order of static
// initialisation.
ImageViewServices& GetImageViewServices() {
  static ImageViewServices services;
  return services;
}

TImageDocument::TImageDocument() { InitFields(); }

TImageDocument::~TImageDocument() {
  NotifyDocumentGone(this);
  // The layered image is reference counted and may outlive the document, so its back pointer is
  // cleared before the reference goes.
  if (image_) image_->SetDocument(nullptr);
  image_.Clear();
  ClearChannelPlanes(ownPlanes_);
  selection_.Clear();
  outlined_.Clear();
  int32_t open = 0;
  if (gApplication != nullptr) open = gApplication->Documents().GetSize();
  // The argument is true when at most one document is still listed, or when there is no
  // application object.
  VMCleanUp(open <= 1);
  // The object the document served hears that its window is gone.
  if (TDocumentOleLink* link = std::exchange(oleLink_, nullptr)) link->DocumentDestroyed();
}

FourCharCode TImageDocument::GetClassID() const { return kImageDocumentClass; }

void TImageDocument::Free() {
  ResetContents();
  TFileBasedDocument::Free();
}

// Leaves image_, formatIndex_, the colour table and the row source alone; ResetContents deals with
// the pixels and the row source itself. The save options are copied from the settings unit, so
// that unit must exist before a document is constructed.
void TImageDocument::InitFields() {
  channelCount_ = 1;
  mode_ = kModeGrayscale;
  depth_ = 8;
  channels_.fill(ChannelDefaultRecord());
  selection_.Clear();
  SetRedrawPending();
  resolution_ = kDefaultResolution;
  resolutionUnit_ = 1;
  grayRange_ = DefaultGrayRange();
  printSettings_ = DocumentPrintSettings{};
  fileInfo_.reset();
  rulerOrigin_ = {};
  modifiedSinceOpen_ = false;
  quickMaskOn_ = false;
  quickMaskKind_ = 0;
  ClearChannelPlanes(ownPlanes_);
  flat_ = false;
  colorOnly_ = false;
  saveOptions_ = ImageDocPrefs().saveOptions;
}

void TImageDocument::ResetContents() {
  if (image_) image_->ReleaseAll();
  rowSource_.reset();
  selection_.Clear();
  SetRedrawPending();
  InitFields();
  // Spot functions only this document's screens held may go now.
  MarkHandleListChanged();
}

// The base set-up runs outside the failure frame. If the layered image cannot be made, the
// document is released through Free.
void TImageDocument::Initialize(TFileObject* file, int16_t formatIndex) {
  InitFileBasedDocument(file);
  FailureFrame frame;
  if (!frame.Try([&] {
        NewLayeredImage(image_, this);
        formatIndex_ = formatIndex;
      })) {
    Free();
  }
  frame.Pop();
}

void TImageDocument::InitializeImage(int32_t height, int32_t width, ImageMode mode, int16_t depth,
                                     int32_t resolution, int16_t channelCount, bool fillWithBackground) {
  SetImageAttributes({height, width}, mode, depth, channelCount, kMemFullErr);
  // A resolution below 1.0 (0x10000) or above 9999.0 is ignored and the current one stays: 0
  // changes nothing, while 300 << 16 is stored.
  if (resolution > 0xFFFF && resolution <= kMaxResolution) resolution_ = resolution;
  AllocateChannels(false, false);
  FillChannelsWithBackground(fillWithBackground);
}

// The attributes are stored before the size because CheckLimits, called from SetImageSize, judges
// them together. When it fails, the given error is raised and the new values remain in the fields.
void TImageDocument::SetImageAttributes(LongPoint size, ImageMode mode, int16_t depth, int16_t channelCount,
                                        ErrorCode error) {
  mode_ = mode;
  depth_ = depth;
  channelCount_ = channelCount;
  SetImageSize(size, error);
}

void TImageDocument::SetImageSize(LongPoint size, ErrorCode error) {
  image_->SetBounds({0, 0, size.v, size.h});
  if (!CheckLimits()) RaiseFailure(error, 0);
}

// Reads the stored fields, so mode, depth, channel count and bounds must be set beforehand. Apart
// from bitmap, which needs exactly one channel, the modes accept extra channels up to the limit of
// 24: RGB with 5 channels at depth 16 passes, while RGB with 2 channels or CMYK at depth 16 fails.
bool TImageDocument::CheckLimits() const {
  if (channelCount_ < 1 || channelCount_ > kMaxStoredChannels) return false;
  const LongRect& bounds = image_->Bounds();
  const int32_t height = bounds.bottom - bounds.top, width = bounds.right - bounds.left;
  if (height <= 0 || width <= 0 || height > kMaxImageSide || width > kMaxImageSide) return false;
  bool modeOk = false;
  switch (mode_) {
    case kModeBitmap: modeOk = depth_ == 1 && channelCount_ == 1; break;
    case kModeGrayscale: modeOk = depth_ == 8 || depth_ == 16; break;
    case kModeRGB: modeOk = (depth_ == 8 || depth_ == 16) && channelCount_ >= 3; break;
    case kModeCMYK: modeOk = depth_ == 8 && channelCount_ >= 4; break;
    case kModeLab: modeOk = depth_ == 8 && channelCount_ >= 3; break;
    default: modeOk = depth_ == 8; break;
  }
  if (!modeOk) return false;
  // A plane's tile table holds at most 32,767 tiles: a larger image would
  // pass here and fail only when its planes are made.
  const int64_t bytes = TileGeometryFor(height, width, depth_);
  return bytes / VMPageSize() <= 0x7FFF;
}

// Takes size, depth and channel count from the fields, so they must be set and checked first. The
// transparency plane is an extra mask bit that channelCount_ does not count. With fill on, the
// planes get their empty values, not the background colour.
void TImageDocument::AllocateChannels(bool fill, bool withTransparency) {
  PollEventsAndCheckCancel(true);
  ChannelMaskBits mask = FirstChannelsMask(channelCount_);
  if (withTransparency) mask |= ChannelMask(kTransparencySlot);
  ChannelPlanes planes;
  AllocateChannelPlanes(planes, mask, image_->Bounds(), depth_);
  image_->SetTargetChannels(planes);
  if (fill) FillChannelsWithBackground(false);
}

void TImageDocument::FillChannelsWithBackground(bool useBackgroundColour) {
  for (int16_t i = 0; i < channelCount_; ++i) {
    // Polling before each plane lets a cancel take effect between channels.
    PollEventsAndCheckCancel(true);
    const PlaneRef& plane = image_->GetChannelRef(i);
    if (!plane) continue;
    const uint8_t value = useBackgroundColour ? ColorToChannelValue(false, ModeCompositeMask(mode_), i, true)
                                              : ChannelEmptyValue(false, i);
    plane->FillAll(value);
  }
}

// A null image is accepted, but BoundsRef and the other bounds methods must not be called until a
// real one is set, since they dereference it.
void TImageDocument::SetLayeredImage(const LayeredImageRef& image) {
  image_ = image;
  if (image_) {
    image_->SetDocument(this);
    InvalidateAllChannels(false);
  }
}

void TImageDocument::DoNewDocument() {
  const ImageViewServices& services = GetImageViewServices();
  if (!services.runNewImageDialog) RaiseFailure(kMemFullErr, 0);
  // A dialog that was not confirmed gives the untitled number this document
  // took back.
  FailureCleanup giveBack([] { ReleaseUntitledNumber(); });
  const int16_t contents = services.runNewImageDialog(this);
  // Raising kNoErr unwinds without an alert, and on the way the cleanup gives the untitled number
  // back.
  if (contents == 0) RaiseFailure(kNoErr, 0);
  // The number is in use from here on, so a later failure, for example while allocating planes, no
  // longer runs this cleanup.
  giveBack.Unregister();
  AllocateChannels(false, contents == kTransparentContents);
  // Contents 2 fills with the background colour; 1 and 3 fill with each channel's empty value.
  FillChannelsWithBackground(contents == kBackgroundContents);
  if (contents != kTransparentContents) return;
  // A new document starts as one transparent layer made of the new planes.
  SheetOptions options;
  MakeDefaultLayerName(options, 0, false);
  SheetRef layer;
  NewSheetFromOptions(layer, *this, options, true, false, false);
  image_->InsertLayer(0, layer, 0);
  image_->SetCurrentLayer(0, false);
}

void TImageDocument::MakeWindows(int16_t flag) {
  const ImageViewServices& services = GetImageViewServices();
  if (services.makeViews) services.makeViews(this, flag != 0);
}

void TImageDocument::CommitLastCommand() {
  TFileBasedDocument::CommitLastCommand();
  NotifyAllDocumentsAndWindows();
}

// A document without changes answers No at once, so closing goes on without an alert. Otherwise
// the alert gets the title and one of two texts, number 10 while the application quits and 9 for a
// plain close.
int16_t TImageDocument::AskSaveChanges() {
  if (GetChangeCount() == 0) return kSaveChangesNo;
  std::array<std::string, 4> parameters;
  CountedString title;
  GetName(title);
  parameters[0] = title.ToString();
  const bool quitting = gApplication != nullptr && gApplication->Quitting();
  parameters[1] = IndexedString(kDocumentTexts, quitting ? 10 : 9);
  return int16_t(RunDocumentAlert(kSaveChangesAlert, parameters));
}

// Refreshes palettes, tool target and views after the set of channels or layers changed, and marks
// a redraw as pending.
void TImageDocument::ChannelsChanged() {
  const ImageViewServices& services = GetImageViewServices();
  if (services.syncLayersPalette) services.syncLayersPalette();
  if (services.layersChanged) services.layersChanged(this);
  if (services.refreshToolTarget) services.refreshToolTarget();
  if (services.refreshDisplay) EachView([&](TView* view) { services.refreshDisplay(view); });
  SetRedrawPending();
}

void TImageDocument::RefreshRulers() {
  const ImageViewServices& services = GetImageViewServices();
  if (services.refreshRulers) EachView([&](TView* view) { services.refreshRulers(view); });
}

// The composite channel's mask has one bit for each colour channel, so counting the bits gives the
// channel count.
int16_t LayerChannelCountOf(const TImageDocument& document) {
  return CountBits(ChannelMask(document.CompositeChannel()));
}

CountedString MailAttachmentName(const CountedString& title, FourCharCode writtenType) {
  constexpr FourCharCode kNativeType = FourCC("8BTG");
  constexpr FourCharCode kNativeExtension = FourCC("KQD ");
  const std::string_view text = title.View();
  const size_t dot = text.rfind('.');
  // A last dot counts only when no path separator follows it: "Art v1.2" has an extension, "a.b/c"
  // has none.
  const bool hasExtension = dot != std::string_view::npos && text.find_first_of("\\/:", dot) == std::string_view::npos;
  if (hasExtension || writtenType != kNativeType) return title;
  std::string name(text);
  name += '.';
  // Takes the letters from the high byte down and skips the padding space, so "photo" becomes
  // "photo.KQD".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char letter = char((kNativeExtension >> shift) & 0xFF);
    if (letter != ' ') name += letter;
  }
  return CountedString(name);
}
