/*
 * Places photos into other photos, either through a template or straight from a file or an open
 * document. The template way is a chain of commands, each posting the next once its own work is
 * through: place, fit and copy, after which a step runner opens the template, pastes, deselects
 * and reports ready. The chain carries the relative path and the rectangle along in its commands
 * and looks up the front photo afresh at each stage. The direct way resizes the second photo and
 * copies its layer across without the clipboard. Image commands are posted and then waited for,
 * because the code after them relies on their result.
 */
#include "guided/PicturePlacing.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/ClipboardHandler.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/objects/ObjectDeque.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/StepRunner.h"
#include "guided/PostedCommands.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/commands/DuplicateCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"
#include "operations/GeometryCommand.h"
#include "operations/ImageSizeDialog.h"
#include "appframe/Alerts.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"
#include "tools/MoveTool.h"
#include "editing/SelectionCommands.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"

namespace {

bool NamesJpeg(const std::string& path) {
  return path.find(".JPG") != std::string::npos || path.find(".jpg") != std::string::npos;
}

// Points are given as (v, h). Half the extent is added to the near edge and odd extents round
// down: 10 to 15 gives 12.
LongPoint CentreOf(const LongRect& r) { return {r.top + (r.bottom - r.top) / 2, r.left + (r.right - r.left) / 2}; }

// Opens a file when the command queue reaches it.
class TOpenPhotoAction : public TOneShotAction {
 public:
  // The path is kept by value, as the command runs later than the call that posted it.
  explicit TOpenPhotoAction(std::string path) : path_(std::move(path)) {
    InitUndoableCommand(kOpenCommand, nullptr, false, false, nullptr);
  }

 protected:
  void Act() override {
    const auto& open = GetApplicationServices().openDocumentFromCommand;
    if (open) open(kOpenPathCommand, 0, path_);
  }

 private:
  std::string path_;
};

// A missing image and one without layers both count as 0, so callers can tell a flat photo (0)
// from one with a single layer (1).
int16_t LayerCount(const TImageDocument& document) {
  const TLayeredImage* image = document.GetLayeredImage();
  return image == nullptr || image->HasNoLayers() ? int16_t(0) : image->CountLayers();
}

constexpr CommandNumber kTemplatePlaceCommand = 20003;
// Item 94 is looked up with GetDataFolderPath, the four items below it with GetGuideString.
constexpr int16_t kTemplatesItem = 94;
constexpr int16_t kTemplatePrefixItem = 45;
constexpr int16_t kTemplateFolderItem = 48;
constexpr int16_t kPhotoLayerItem = 46;
constexpr int16_t kPhotoPlaceItem = 119;
// 45530 as the 16-bit code it is stored in.
constexpr ErrorCode kFileNotAcceptedErr = ErrorCode(45530 - 65536);
constexpr int32_t kDeselectMenuCommand = 1016;
constexpr uint32_t kTemplateRunnerTicks = 10;

std::string LayerNameOf(const TLayeredImage& image, int16_t index) {
  CountedString name;
  image.GetLayerName(index, name);
  return std::string(name.View());
}

// The photo of the view flattened and sized as the size (v, h).
void FlattenAndSize(TRasterView* view, LongPoint size) {
  TImageDocument* photo = view->Document();
  // A single layer is left as it is; only several are merged. The wait lets the merge finish
  // before the bounds are read.
  if (LayerCount(*photo) > 1) {
    PostImageCommand(NewMergeLayersCommand(view, false));
    WaitForPostedCommands(view);
  }
  const LongRect bounds = photo->BoundsRef();
  // A photo that already has the size is not resampled.
  if (bounds.bottom - bounds.top == size.v && bounds.right - bounds.left == size.h) return;
  ImageSizeRequest request;
  // The limits keep an empty rectangle from asking for a size of 0 and a huge one from overflowing
  // the 16-bit fields.
  request.width = int16_t(std::clamp<int32_t>(size.h, 1, 30000));
  request.height = int16_t(std::clamp<int32_t>(size.v, 1, 30000));
  // The photo keeps its own resolution, so only its pixel dimensions change.
  request.resolution = photo->Resolution();
  request.resolutionUnit = photo->ResolutionUnit();
  DoResizeImage(view, request);
  WaitForPostedCommands(view);
}

// Copies the (flat) photo of the source view into the target as a new layer
// named as given, above the target's current layer, centred in the
// rectangle.
void CopyPhotoAsNamedLayer(TRasterView* source, TView* target, TImageDocument* targetDocument,
                           const LongRect& rectangle, const CountedString& name, int16_t insertIndex) {
  SheetOptions options;
  ResetLayerOptions(options);
  options.SetName(name);
  const TLayeredImage* image = source->Document()->GetLayeredImage();
  // An image without layers is copied as layer 0.
  const int16_t layer = image == nullptr || image->HasNoLayers() ? int16_t(0) : image->GetCurrentLayerIndex();
  // The command gets a pointer to the local options, so the function waits for the queue before
  // they go out of scope.
  PostImageCommand(NewLayerCopyCommand(kDragLayerCommand, source, layer, target, insertIndex, CentreOf(rectangle),
                                       &options));
  WaitForPostedCommands(source);
  (void)targetDocument;
}

// Where a photo goes into a page or art: above its photo's place (the layer
// named as guide string 119), else above its lowest layer.
int16_t PhotoInsertIndex(const TImageDocument& page) {
  const TLayeredImage* image = page.GetLayeredImage();
  if (image == nullptr || image->HasNoLayers()) return 1;
  const std::string place = GetGuideString(kPhotoPlaceItem);
  // The first layer of that name wins. Found at index 2, the photo goes in at 3; without a match
  // it goes in at 1, right above index 0.
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    if (LayerNameOf(*image, i) == place) return int16_t(i + 1);
  return 1;
}

void NoteStep(const char* step) {
  // Without an observer the step passes unnoted.
  if (const auto& observe = PlacingStepObserver()) observe(step);
}

// The template chain's steps after the copy: each waits while no photo is
// in front.
class TPostCommandStep : public TGuideStep {
 public:
  // The step owns the command until RunStep hands it to the application; a step destroyed before
  // it ran frees it.
  explicit TPostCommandStep(TCommandBase* command) : command_(command) {}
  ~TPostCommandStep() override {
    if (command_ != nullptr) command_->Free();
  }
  bool RunStep() override {
    TCommandBase* command = command_;
    // Cleared before posting, so the destructor cannot free a command that now belongs to the
    // queue.
    command_ = nullptr;
    if (gApplication != nullptr) gApplication->PostCommand(command);
    // True ends the step at once; the waiting for the opened photo is done by the TFrontPhotoStep
    // that follows.
    return true;
  }

 private:
  TCommandBase* command_;
};

// A step that acts on the photo in front: it waits while there is none,
// and is noted under its name when it acts.
class TFrontPhotoStep : public TGuideStep {
 public:
  // Only the pointer to the name is kept, so the name must outlive the step; the callers here pass
  // string literals.
  TFrontPhotoStep(const char* name, std::function<void(TRasterView& view)> act)
      : name_(name), act_(std::move(act)) {}
  bool RunStep() override {
    TRasterView* view = GuideView();
    // False keeps the step in place, to be tried again at the runner's next turn.
    if (view == nullptr) return false;
    NoteStep(name_);
    act_(*view);
    return true;
  }

 private:
  const char* name_;
  std::function<void(TRasterView& view)> act_;
};

// Opens the template as a new untitled photo with its photo layer current.
class TTemplateOpenCommand : public TOneShotAction {
 public:
  explicit TTemplateOpenCommand(std::string path) : path_(std::move(path)) {
    InitUndoableCommand(kOpenCommand, nullptr, false, false, nullptr);
  }

 protected:
  void Act() override {
    NoteStep("open");
    // Declared outside the guarded block so that the failure path below can free a page that was
    // opened but not finished.
    TImageDocument* page = nullptr;
    FailureFrame frame;
    const bool done = frame.Try([&] {
      TBaseDocument* opened = OpenFileWithFormat(path_, 0);
      page = dynamic_cast<TImageDocument*>(opened);
      if (page == nullptr) {
        // A document of another kind never reaches page, so it has to be freed here before the
        // failure is raised.
        if (opened != nullptr) opened->Free();
        RaiseFailure(kFileNotAcceptedErr, 0);
      }
      page->MakeWindows(0);
      MakeDocumentUntitled(page);
      page->ShowWindows(true);
      SelectLayerNamed(page, CountedString(GetGuideString(kPhotoLayerItem)));
    });
    if (done) {
      frame.Pop();
      return;
    }
    if (page != nullptr) page->Free();
    // The error and message are read while the frame still holds them, then raised again after it
    // is popped, so that they reach the handler outside.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    // The alert names the template.
    const size_t slash = path_.find_last_of('\\');
    // Only the part after the last backslash is shown, or the whole path if it has none.
    const CountedString name(slash == std::string::npos ? path_ : path_.substr(slash + 1));
    SetAlertParameters(&name, nullptr, nullptr, nullptr);
    RaiseFailure(error, message);
  }

 private:
  std::string path_;
};

// The copy of the sized photo goes to the clipboard; then a runner opens
// the template, pastes the photo into its rectangle, drops the selection
// and tells the activity.
class TTemplateCopyCommand : public TOneShotAction {
 public:
  TTemplateCopyCommand(std::string relative, const LongRect& fitted) : relative_(std::move(relative)), fitted_(fitted) {
    InitUndoableCommand(kCopyCommand, nullptr, false, false, nullptr);
  }

 protected:
  void Act() override {
    TRasterView* view = GuideView();
    if (view == nullptr) return;
    NoteStep("copy");
    // The resize came after the selection made in the first step, so everything is selected again
    // for the copy.
    PostImageCommand(NewSelectAllCommand(view));
    WaitForPostedCommands(view);
    PostCopyCommand(view);
    WaitForPostedCommands(view);
    // The copy carries the photo into the template; it is not the person's.
    GetClipboardHandler().MarkClipForOwnSteps();
    FileSpec folder;
    // A true result means the folder was not found; the chain stops here with an alert, and the
    // template-ready command is never posted.
    if (GetDataFolderPath(kTemplatesItem, folder)) {
      ShowAlert(kMissingTemplatesAlert);
      return;
    }
    std::string path = FileSpecToPath(folder);
    // The separator is added only where the folder path lacks it.
    if (!path.empty() && path.back() != '\\') path += '\\';
    // The relative path may join folder and name with a colon, as NewTemplatePlaceCommandInFolder
    // does, so it is converted before it is appended.
    path += ConvertGuidePath(relative_);
    // 255 characters still pass, 256 fail. The check comes before the steps are made, so a failure
    // leaves none of them behind.
    if (path.size() > 255) RaiseFailure(kBadNameErr, 0);
    // Added at the front, run from the back: open, paste, deselect, ready.
    TObjectDeque* steps = NewObjectDeque();
    steps->InsertFirst(new TPostCommandStep(new TTemplateOpenCommand(path)));
    // The rectangle is captured by value, because the runner reaches this step after Act has
    // returned and the command may be gone.
    steps->InsertFirst(new TFrontPhotoStep(
        "paste", [rect = fitted_](TRasterView& view) { PostPasteIntoRectCommand(&view, rect, false); }));
    steps->InsertFirst(new TFrontPhotoStep("deselect", [](TRasterView&) { SendMenuCommand(kDeselectMenuCommand); }));
    // Posted last, so the activity hears of the template only after the paste and the deselect
    // have been started.
    steps->InsertFirst(new TFrontPhotoStep("ready", [](TRasterView&) { PostGuideCommand(kTemplateReadyCommand); }));
    (new TStepRunner)->Start(kTemplateRunnerTicks, steps);
  }

 private:
  std::string relative_;
  LongRect fitted_;
};

// The photo is sized to the template's rectangle, fitted to its
// proportions.
class TTemplateFitCommand : public TOneShotAction {
 public:
  TTemplateFitCommand(std::string relative, const LongRect& rectangle)
      : relative_(std::move(relative)), rectangle_(rectangle) {
    InitUndoableCommand(kTemplatePlaceCommand, nullptr, false, true, nullptr);
  }

 protected:
  void Act() override {
    TRasterView* view = GuideView();
    // If the photo has gone in the meantime, the chain ends quietly, as no further command is
    // posted.
    if (view == nullptr || view->Document() == nullptr) return;
    NoteStep("fit");
    LongRect fitted = rectangle_;
    // The fitted rectangle serves twice: its size becomes the photo's size, and the copy command
    // passes it on as the place for the paste, so the two agree.
    FitRectToAspect(view->Document()->BoundsRef(), fitted);
    FlattenAndSize(view, {fitted.bottom - fitted.top, fitted.right - fitted.left});
    if (gApplication != nullptr) gApplication->PostCommand(new TTemplateCopyCommand(relative_, fitted));
  }

 private:
  std::string relative_;
  LongRect rectangle_;
};

// The first step: the photo flattened and all of it selected.
class TTemplatePlaceAction : public TOneShotAction {
 public:
  TTemplatePlaceAction(std::string relative, const LongRect& rectangle)
      : relative_(std::move(relative)), rectangle_(rectangle) {
    InitUndoableCommand(kTemplatePlaceCommand, nullptr, false, true, nullptr);
  }

 protected:
  void Act() override {
    TRasterView* view = GuideView();
    if (view == nullptr || view->Document() == nullptr) return;
    NoteStep("place");
    // Unlike FlattenAndSize, this flattens a photo with even one layer.
    if (LayerCount(*view->Document()) > 0) {
      PostImageCommand(NewLayerStructureCommand(kFlattenImageCommand, view, true));
      WaitForPostedCommands(view);
    }
    PostImageCommand(NewSelectAllCommand(view));
    WaitForPostedCommands(view);
    // Posted rather than run directly, so the fit starts as a command of its own when the queue
    // gets to it.
    if (gApplication != nullptr) gApplication->PostCommand(new TTemplateFitCommand(relative_, rectangle_));
  }

 private:
  std::string relative_;
  LongRect rectangle_;
};

}  // namespace

// Returns a reference to the one flag, so callers both read and set it through this call.
bool& GuidedPlacingFlag() {
  static bool flag = false;
  return flag;
}

LongPoint FitSizeToAspect(LongPoint source, LongPoint target) {
  // Products are taken in 64 bits, as two large 32-bit sides would overflow. Cross-multiplying
  // compares the proportions without division.
  const int64_t W = target.h, H = target.v, w = source.h, h = source.v;
  // A source with an empty side has no proportions, so the whole target is returned.
  if (w <= 0 || h <= 0) return target;
  // The source relatively wider: the full width, a shorter height.
  if (W * h < H * w) return {int32_t(std::max<int64_t>(1, W * h / w)), int32_t(W)};
  // The full height, a narrower width; equal proportions also end here and give the target itself.
  // In the branch above, 400 wide by 300 high into 200 by 200 compares 60000 with 80000 and gives
  // 200 wide by 150 high. At least 1 is kept, so a very thin photo does not vanish.
  return {int32_t(H), int32_t(std::max<int64_t>(1, H * w / h))};
}

void FitRectToAspect(const LongRect& source, LongRect& target) {
  // The room is measured once up front, because the edges of the target are changed one after the
  // other below.
  const LongPoint room{target.bottom - target.top, target.right - target.left};
  const LongPoint from{source.bottom - source.top, source.right - source.left};
  if (from.v <= 0 || from.h <= 0) return;
  const LongPoint fitted = FitSizeToAspect(from, room);
  // The shorter side keeps its centre.
  if (fitted.v != room.v) {
    const int32_t half = fitted.v / 2;
    // For a room from 0 to 200 and a fitted height of 150, half is 75: the top becomes 100 - 75 =
    // 25 and the bottom 200 + 75 - 100 = 175. Halves round down, so with odd sizes the result can
    // be a pixel off the fitted height; callers should measure the rectangle afterwards, as
    // TTemplateFitCommand does.
    target.top = target.top + room.v / 2 - half;
    target.bottom = target.bottom + half - room.v / 2;
  } else {
    // Also reached when nothing needs to shrink; both halves are then equal and the edges stay
    // put.
    const int32_t half = fitted.h / 2;
    target.left = target.left + room.h / 2 - half;
    target.right = target.right + half - room.h / 2;
  }
}

// Selects the first layer of that name and waits, so the layer is current on return. A null
// document, one without layers, an unknown name or a document without a view changes nothing.
void SelectLayerNamed(TImageDocument* document, const CountedString& name) {
  const TLayeredImage* image = document != nullptr ? document->GetLayeredImage() : nullptr;
  if (image == nullptr || image->HasNoLayers()) return;
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    if (LayerNameOf(*image, i) != name.View()) continue;
    if (TView* view = FindViewForDocument(document, nullptr, nullptr)) {
      PostSelectLayerCommand(view, i, false);
      WaitForPostedCommands(view);
    }
    return;
  }
}

// The view argument is not used: the commands work on whichever photo is in front when they run.
// The name is appended to the prefix string as it stands, without a separator.
TCommandBase* NewTemplatePlaceCommand(TRasterView*, const std::string& name, const LongRect& rectangle) {
  return new TTemplatePlaceAction(GetGuideString(kTemplatePrefixItem) + name, rectangle);
}

TCommandBase* NewTemplatePlaceCommandInFolder(TRasterView*, const std::string& name, const LongRect& rectangle) {
  return new TTemplatePlaceAction(GetGuideString(kTemplateFolderItem) + ":" + name, rectangle);
}

void PlacePhotoDocumentInRect(TImageDocument* photo, const LongRect& rectangle, const CountedString& layerName) {
  TRasterView* view = GuideView();
  if (view == nullptr || view->Document() == nullptr || photo == nullptr) return;
  auto* source = dynamic_cast<TRasterView*>(FindViewForDocument(photo, nullptr, nullptr));
  if (source == nullptr) RaiseFailure(kMemFullErr, 0);
  // The photo takes the rectangle's exact height and width, so a caller that wants its proportions
  // kept has to fit the rectangle first. The photo itself is altered, and it is not closed here.
  FlattenAndSize(source, {rectangle.bottom - rectangle.top, rectangle.right - rectangle.left});
  CopyPhotoAsNamedLayer(source, view, view->Document(), rectangle, layerName, PhotoInsertIndex(*view->Document()));
}

LongPoint FitPhotoSize(LongPoint photo, LongPoint room) {
  // Photos are only ever made smaller: one that fits comes back unchanged, while 800 by 600 in a
  // room of 400 by 400 becomes 400 by 300.
  if (photo.h <= room.h && photo.v <= room.v) return photo;
  if (photo.h <= 0 || photo.v <= 0 || room.h <= 0 || room.v <= 0) return photo;
  return FitSizeToAspect(photo, room);
}

std::function<void(const char* step)>& PlacingStepObserver() {
  static std::function<void(const char*)> observer;
  return observer;
}

void PostOpenPhotoFile(const FileSpec& file) {
  const std::string path = FileSpecToPath(file);
  if (gApplication == nullptr) return;
  gApplication->PostCommand(new TOpenPhotoAction(path));
}

void PlacePhotoFile(const FileSpec& file, const LongRect* bounds, bool asLayer) {
  const std::string path = FileSpecToPath(file);
  TRasterView* view = GuideView();
  // With no photo in front there is nothing to place into, so the file is opened as a photo of its
  // own.
  if (view == nullptr || view->Document() == nullptr) {
    PostOpenPhotoFile(file);
    return;
  }
  TImageDocument* current = view->Document();
  // Checked before the file is opened, to spare the work. With bounds given, or when not placing
  // as a layer, only CanDropImageOn decides further down.
  if (asLayer && bounds == nullptr && LayerCount(*current) >= kMostLayersForPlacing) {
    ShowAlert(kTooManyLayersAlert);
    return;
  }
  TImageDocument* second = nullptr;
  FailureFrame frame;
  frame.Try([&] {
    // An unknown format lookup may answer below 0; it is raised to 0, the value also passed for
    // files not named as JPEG.
    const int16_t format = NamesJpeg(path) ? std::max<int16_t>(FindFileFormatByName("JPEG"), 0) : int16_t(0);
    TBaseDocument* opened = OpenFileWithFormat(path, format);
    // Kept outside the guarded block, so the close after it finds the document however the block
    // ended.
    second = dynamic_cast<TImageDocument*>(opened);
    if (second == nullptr) {
      if (opened != nullptr) opened->Free();
      RaiseFailure(kNoFileFormatErr, 0);
    }
    // Its views and window are made, never shown.
    second->MakeWindows(0);
    TView* source = FindViewForDocument(second, nullptr, nullptr);
    if (source == nullptr) RaiseFailure(kMemFullErr, 0);
    if (LayerCount(*second) > 1) {
      PostImageCommand(NewMergeLayersCommand(source, false));
      WaitForPostedCommands(view);
    }
    // Measured after the merge has been waited for.
    const LongRect photo = second->BoundsRef(), room = current->BoundsRef();
    const LongPoint size{photo.bottom - photo.top, photo.right - photo.left};
    const LongPoint fitted = FitPhotoSize(size, {room.bottom - room.top, room.right - room.left});
    if (!(fitted == size)) {
      ImageSizeRequest request;
      request.width = int16_t(fitted.h);
      request.height = int16_t(fitted.v);
      // The photo takes the resolution of the one it goes into, whereas FlattenAndSize keeps the
      // photo's own.
      request.resolution = current->Resolution();
      request.resolutionUnit = current->ResolutionUnit();
      DoResizeImage(source, request);
      WaitForPostedCommands(view);
    }
    // The photo goes across as a layer copy rather than through the
    // clipboard: the person's clip stays, and no clip is left owned by the
    // document freed below.
    const TLayeredImage* image = second->GetLayeredImage();
    const int16_t layer = image == nullptr || image->HasNoLayers() ? int16_t(0) : image->GetCurrentLayerIndex();
    // This return leaves only the guarded block, so the temporary document is still closed below.
    if (!CanDropImageOn(source, layer, view)) {
      ShowAlert(kTooManyLayersAlert);
      return;
    }
    // Without bounds the photo lands in the middle of the whole picture. Bounds set only the
    // centre; the size was fitted to the whole picture above.
    const LongPoint centre = CentreOf(bounds != nullptr ? *bounds : current->BoundsRef());
    PostImageCommand(NewLayerCopyCommand(kDragLayerCommand, source, layer, view, -1, centre, nullptr));
    WaitForPostedCommands(view);
    // Reached only once the layer copy has been waited for; a refusal or a failure leaves the
    // person's tool as it was.
    SelectTool(GetMoveTool());
  });
  // The second document goes once the queue reaches it, also after a failure.
  if (second != nullptr) PostCloseTemporaryDocument(second);
  frame.Pop();
}
