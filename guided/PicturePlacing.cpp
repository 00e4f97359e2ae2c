#include "guided/PicturePlacing.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/FileFormatServices.h"
#include "guided/GuideEngine.h"
#include "guided/PostedCommands.h"
#include "imagedata/commands/DuplicateCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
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

}  // namespace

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
