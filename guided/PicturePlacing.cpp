#include "guided/PicturePlacing.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/FileFormatServices.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/StepRunner.h"
#include "guided/PostedCommands.h"
#include "imagedata/commands/DuplicateCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"
#include "operations/GeometryCommand.h"
#include "operations/ImageSizeDialog.h"
#include "shell/Alerts.h"
#include "shell/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"
#include "tools/MoveTool.h"
#include "tools/Tool.h"
#include "views/RasterView.h"

namespace {

bool NamesJpeg(const std::string& path) {
  return path.find(".JPG") != std::string::npos || path.find(".jpg") != std::string::npos;
}

LongPoint CentreOf(const LongRect& r) { return {r.top + (r.bottom - r.top) / 2, r.left + (r.right - r.left) / 2}; }

// Opens a file when the command queue reaches it.
class TOpenPhotoAction : public TOneShotAction {
 public:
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

int16_t LayerCount(const TImageDocument& document) {
  const TLayeredImage* image = document.GetLayeredImage();
  return image == nullptr || image->HasNoLayers() ? int16_t(0) : image->CountLayers();
}

constexpr CommandNumber kTemplatePlaceCommand = 20003;
constexpr int16_t kTemplatesItem = 94;
constexpr int16_t kTemplatePrefixItem = 45;
constexpr int16_t kTemplateFolderItem = 48;
constexpr int16_t kPhotoLayerItem = 46;
constexpr int16_t kPhotoPlaceItem = 119;
// 45530 as the 16-bit code it is stored in.
constexpr ErrorCode kFileNotAcceptedErr = ErrorCode(45530 - 65536);

std::string LayerNameOf(const TLayeredImage& image, int16_t index) {
  CountedString name;
  image.GetLayerName(index, name);
  return std::string(name.View());
}

// The photo of the view flattened and sized as the size (v, h).
void FlattenAndSize(TRasterView* view, LongPoint size) {
  TImageDocument* photo = view->Document();
  if (LayerCount(*photo) > 1) {
    PostImageCommand(NewMergeLayersCommand(view, false));
    WaitForPostedCommands(view);
  }
  const LongRect bounds = photo->BoundsRef();
  if (bounds.bottom - bounds.top == size.v && bounds.right - bounds.left == size.h) return;
  ImageSizeRequest request;
  request.width = int16_t(std::clamp<int32_t>(size.h, 1, 30000));
  request.height = int16_t(std::clamp<int32_t>(size.v, 1, 30000));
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
  const int16_t layer = image == nullptr || image->HasNoLayers() ? int16_t(0) : image->GetCurrentLayerIndex();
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
  for (int16_t i = 0; i < image->CountLayers(); ++i)
    if (LayerNameOf(*image, i) == place) return int16_t(i + 1);
  return 1;
}

// The template chain, run as the queue reaches it.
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
    FileSpec folder;
    if (GetDataFolderPath(kTemplatesItem, folder)) {
      ShowAlert(kTemplatesMissingAlert);
      return;
    }
    std::string path = FileSpecToPath(folder);
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += ConvertGuidePath(relative_);
    if (path.size() > 255) RaiseFailure(kBadNameErr, 0);

    TImageDocument* photo = view->Document();
    LongRect fitted = rectangle_;
    FitRectToAspect(photo->BoundsRef(), fitted);
    FlattenAndSize(view, {fitted.bottom - fitted.top, fitted.right - fitted.left});

    TImageDocument* page = nullptr;
    FailureFrame frame;
    const bool done = frame.Try([&] {
      TBaseDocument* opened = OpenFileWithFormat(path, 0);
      page = dynamic_cast<TImageDocument*>(opened);
      if (page == nullptr) {
        if (opened != nullptr) opened->Free();
        RaiseFailure(kFileNotAcceptedErr, 0);
      }
      page->MakeWindows(0);
      MakeDocumentUntitled(page);
      TView* target = FindViewForDocument(page, nullptr, nullptr);
      if (target == nullptr) RaiseFailure(kMemFullErr, 0);
      // The photo goes above the template's background, under its art.
      CopyPhotoAsNamedLayer(view, target, page, fitted, CountedString(GetGuideString(kPhotoLayerItem)),
                            PhotoInsertIndex(*page));
      page->ShowWindows(true);
      SelectLayerNamed(page, CountedString(GetGuideString(kPhotoLayerItem)));
    });
    if (!done && page != nullptr) page->Free();
    frame.Pop();
    PostGuideCommand(kTemplateReadyCommand);
  }

 private:
  std::string relative_;
  LongRect rectangle_;
};

}  // namespace

bool& GuidedPlacingFlag() {
  static bool flag = false;
  return flag;
}

void FitRectToAspect(const LongRect& source, LongRect& target) {
  const int64_t W = target.right - target.left, H = target.bottom - target.top;
  const int64_t w = source.right - source.left, h = source.bottom - source.top;
  if (w <= 0 || h <= 0) return;
  if (W * h < H * w) {
    const int64_t half = W * h / w / 2;
    target.top = int32_t(target.top + H / 2 - half);
    target.bottom = int32_t(target.bottom + half - H / 2);
  } else {
    const int64_t half = H * w / h / 2;
    target.left = int32_t(target.left + W / 2 - half);
    target.right = int32_t(target.right + half - W / 2);
  }
}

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
  FlattenAndSize(source, {rectangle.bottom - rectangle.top, rectangle.right - rectangle.left});
  CopyPhotoAsNamedLayer(source, view, view->Document(), rectangle, layerName, PhotoInsertIndex(*view->Document()));
}

LongPoint FitPhotoSize(LongPoint photo, LongPoint room) {
  const int64_t w = photo.h, h = photo.v, W = room.h, H = room.v;
  if (w <= W && h <= H) return photo;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return photo;
  if (h * W >= w * H) return {int32_t(H), int32_t(std::max<int64_t>(1, w * H / h))};
  return {int32_t(std::max<int64_t>(1, h * W / w)), int32_t(W)};
}

void PostOpenPhotoFile(const FileSpec& file) {
  const std::string path = FileSpecToPath(file);
  if (gApplication == nullptr) return;
  gApplication->PostCommand(new TOpenPhotoAction(path));
}

void PlacePhotoFile(const FileSpec& file, const LongRect* bounds, bool asLayer) {
  const std::string path = FileSpecToPath(file);
  TRasterView* view = GuideView();
  if (view == nullptr || view->Document() == nullptr) {
    PostOpenPhotoFile(file);
    return;
  }
  TImageDocument* current = view->Document();
  if (asLayer && bounds == nullptr && LayerCount(*current) >= kMostLayersForPlacing) {
    ShowAlert(kTooManyLayersAlert);
    return;
  }
  TImageDocument* second = nullptr;
  FailureFrame frame;
  frame.Try([&] {
    const int16_t format = NamesJpeg(path) ? std::max<int16_t>(FindFileFormatByName("JPEG"), 0) : int16_t(0);
    TBaseDocument* opened = OpenFileWithFormat(path, format);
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
    const LongRect photo = second->BoundsRef(), room = current->BoundsRef();
    const LongPoint size{photo.bottom - photo.top, photo.right - photo.left};
    const LongPoint fitted = FitPhotoSize(size, {room.bottom - room.top, room.right - room.left});
    if (!(fitted == size)) {
      ImageSizeRequest request;
      request.width = int16_t(fitted.h);
      request.height = int16_t(fitted.v);
      request.resolution = current->Resolution();
      request.resolutionUnit = current->ResolutionUnit();
      DoResizeImage(source, request);
      WaitForPostedCommands(view);
    }
    const TLayeredImage* image = second->GetLayeredImage();
    const int16_t layer = image == nullptr || image->HasNoLayers() ? int16_t(0) : image->GetCurrentLayerIndex();
    if (!CanDropImageOn(source, layer, view)) {
      ShowAlert(kTooManyLayersAlert);
      return;
    }
    const LongPoint centre = CentreOf(bounds != nullptr ? *bounds : current->BoundsRef());
    PostImageCommand(NewLayerCopyCommand(kDragLayerCommand, source, layer, view, -1, centre, nullptr));
    WaitForPostedCommands(view);
    SelectTool(GetMoveTool());
  });
  // The second document goes once the queue reaches it, also after a failure.
  if (second != nullptr) PostCloseTemporaryDocument(second);
  frame.Pop();
}
