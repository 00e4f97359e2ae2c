/*
 * Connects the parts of the image editor at startup by running their installers and filling the
 * service records through which they call one another. Much of what is stored here is functions to
 * be run later, so they look up the application, the open documents and the active view at each
 * call instead of keeping them. Where a record deals in base documents or views, the functions
 * narrow them with dynamic_cast and pass over other kinds. InstallImageDocumentEngine is the one
 * entry point and sets the order of it all.
 */
#include "program/ImageDocumentHookup.h"

#include <functional>

#include "color/CheckerOptionsDialog.h"
#include "color/CubeDialog.h"
#include "operations/modes/ModeConversionPrefs.h"
#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/DocumentServices.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/commands/FlattenWhenTooManyLayers.h"
#include "imagedata/document/BackgroundVisibility.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/NewImageDialog.h"
#include "operations/filters/AreaFilters.h"
#include "operations/selection/SelectionModify.h"
#include "operations/CompositingOptionsDialog.h"
#include "tools/CropTool.h"
#include "operations/ImageSizeDialog.h"
#include "operations/SizeCommands.h"
#include "operations/LayerOptionsDialog.h"
#include "operations/adjustments/AdjustmentMenus.h"
#include "operations/colortable/ColorTableDialog.h"
#include "operations/filters/ImageServices.h"
#include "operations/PreviewFilterDialog.h"
#include "operations/RotateCommands.h"
#include "tools/TransformTools.h"
#include "operations/filters/ThumbnailReduction.h"
#include "formats/SettingsFiles.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "formats/clipboard/ScrapHandler.h"
#include "painting/BrushFiles.h"
#include "tools/BrushTools.h"
#include "painting/FillCommand.h"
#include "painting/OutlineCommand.h"
#include "painting/PaintStroke.h"
#include "tools/PaintingOptions.h"
#include "pixels/PixelRoutines.h"
#include "plugins/DisplayPixels.h"
#include "plugins/FilterMenu.h"
#include "plugins/PlugInHost.h"
#include "program/ServerDocumentHookup.h"
#include "appframe/CommandEntry.h"
#include "appframe/EditorApplication.h"
#include "appframe/Mail.h"
#include "appframe/StatusText.h"
#include "tools/LineOptions.h"
#include "tools/LineTool.h"
#include "tools/ToolsStartup.h"
#include "tools/TypeDialog.h"
#include "imageviews/ImageViewsStartup.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "imageviews/SamplingDialogs.h"
#include "imageviews/ViewServices.h"
#include "imageviews/ViewBuffer.h"

namespace {

// Does nothing while there is no application object, so the reactions built on it can be called at
// that stage too. Documents of other kinds are skipped.
void EachImageDocument(const std::function<void(TImageDocument&)>& procedure) {
  if (gApplication == nullptr) return;
  gApplication->ForEachDocument([&](TBaseDocument* document) {
    if (auto* image = dynamic_cast<TImageDocument*>(document)) procedure(*image);
  });
}

// A document that has no layered image counts as not showing the background.
bool ShowsBackground(const TImageDocument& document) {
  const TLayeredImage* image = document.GetLayeredImage();
  return image != nullptr && LayersShowBackground(*image);
}

// What a change of the preferences or of the transparency background asks of
// the open documents and their views.
void InstallPreferenceReactions() {
  PreferencesApplyServices& apply = GetPreferencesApplyServices();
  apply.prepareImageViewsAgain = [] {
    EachImageDocument([](TImageDocument& document) {
      // Looked up when the reaction runs, not when it is installed, so a service filled in later
      // is still found; an empty one is skipped.
      const auto& update = GetImageViewServices().updateDisplay;
      if (update) document.EachView([&](TView* view) { update(view, false); });
    });
  };
  apply.invalidateAllDocumentViews = [] {
    EachImageDocument([](TImageDocument& document) {
      // Each window is invalidated over its whole extent. The rulers are then refreshed view by
      // view, provided that service has been set.
      document.EachWindow([](TWindow* window) { window->InvalidateRect(window->GetExtent()); });
      const auto& rulers = GetImageViewServices().refreshRulers;
      if (rulers) document.EachView([&](TView* view) { rulers(view); });
    });
  };
  BackgroundServices& background = GetBackgroundServices();
  background.anyDocumentShowsBackground = [] {
    bool shows = false;
    // The visit has no early stop, so every document is still passed; once one shows the
    // background, `||` spares the others the layer test and keeps the answer true.
    EachImageDocument([&](TImageDocument& document) { shows = shows || ShowsBackground(document); });
    return shows;
  };
  background.invalidateBackgroundDocuments = [] {
    EachImageDocument([](TImageDocument& document) {
      // Documents whose layers hide the background look the same after the change, so only the
      // others are redrawn, through their composite channel.
      if (ShowsBackground(document)) document.InvalidateChannelsAll(ChannelMask(document.CompositeChannel()));
    });
  };
}

// The head of the target chain when the menus are set up: the window of the
// active image view, as its activation made it the target (its target view,
// so that the view's own menus stay in the chain), or none.
THandlerNode* CurrentImageWindowTarget() {
  // Each step may come to nothing: no active view, or a view without a window, answers null, and a
  // window without a target view stands for itself.
  TRasterView* view = ActiveImageView();
  TImageWindow* window = view != nullptr ? view->ImageWindow() : nullptr;
  if (window == nullptr) return nullptr;
  TView* target = window->GetTargetView();
  // The cast names the common base class, so that the view and the window can be the two arms of
  // one expression.
  return target != nullptr ? static_cast<THandlerNode*>(target) : window;
}

// Edit > Cut, Copy and the paste commands of the image views, through the
// clipboard exchange of the formats.
void InstallEditClipboardCommands() {
  // The hooks below only pass requests on: each takes the view the command was given for and posts
  // the matching clipboard command for it.
  InstallClipboardExchange();
  ImageViewHooks& hooks = GetImageViewHooks();
  // Whether a paste is possible depends on the document's depth as well as on the scrap; a view
  // without a document answers false.
  hooks.scrapHoldsPasteKind = [](TRasterView* view) {
    const TImageDocument* document = view->Document();
    return document != nullptr && ScrapHoldsPasteKind(document->Depth());
  };
  hooks.postCut = [](TRasterView* view) { PostCutCommand(view); };
  hooks.postCopy = [](TRasterView* view) { PostCopyCommand(view); };
  hooks.postPaste = [](TRasterView* view) { PostPasteCommand(view); };
  // One hook serves two commands, and `outside` chooses between them.
  hooks.postPasteInto = [](TRasterView* view, bool outside) {
    if (outside)
      PostPasteInto5068Command(view);
    else
      PostPasteIntoCommand(view);
  };
  hooks.postPasteAsLayer = [](TRasterView* view, bool layerFlag) { PostPasteAsLayerCommand(view, layerFlag); };
  // Answers in image coordinates, converted from the visible part of the view. For a view of
  // another kind it answers false and leaves `rect` alone; when nothing is visible it also answers
  // false, but `rect` has then been overwritten, so callers must go by the answer.
  GetClipboardCommandServices().visibleImageRect = [](TView* view, LongRect& rect) {
    auto* raster = dynamic_cast<TRasterView*>(view);
    if (raster == nullptr) return false;
    rect = raster->ViewToImageRect(raster->GetVisibleRect());
    return !rect.IsEmpty();
  };
}

}  // namespace

// Meant for startup, before documents are opened: the makers, dialogs and hooks that documents and
// views call on are put in place here. The pixel routines are started ahead of all the installers,
// and a new installer belongs after them.
void InstallImageDocumentEngine() {
  // The arithmetic tables, the noise buffer and the seed of the engine's
  // random numbers (a generator never seeded answers 0 for ever).
  StartPixelRoutines();
  InstallImageDocumentHooks();
  InstallImageViews();
  InstallViewBuffers();
  InstallSamplingDialogServices();
  // From here on new image documents are made by NewImageDocument, through a stored function.
  SetImageDocumentMaker(NewImageDocument);
  InstallNewImageDialog();
  InstallCheckerOptionsDialog();
  InstallCubeDialog();
  InstallPreferenceReactions();
  // The function itself is stored, not its present answer, so the target is worked out afresh
  // whenever it is asked for.
  GetCommandEntryServices().currentImageWindowTarget = CurrentImageWindowTarget;
  // While a photo is worked on, a file handed over by a later start, a
  // dropped file and the recent files are refused with the one-photo alert.
  GetApplicationServices().hasActiveImageView = [] { return ActiveImageView() != nullptr; };
  InstallLayerDialogs();
  InstallLayerOptionsDialog();
  InstallCompositingOptions();
  InstallAdjustments();
  InstallModeConversion();
  InstallColorTableEditor();
  InstallTools();
  InstallBrushTools();
  InstallPainting();
  RegisterPaintingOptions();
  // The outline command receives the expand and contract filters as two functions, in that order;
  // swapping them would exchange growing and shrinking.
  SetOutlineAreaFilters(RunAreaFilterExpand, RunAreaFilterContract);
  // The first function reads and the second writes. Both use kBrushFileType, and must go on
  // sharing it so that a brush file written here is of the type the reader asks for. The caller
  // supplies only the work on the stream and the message.
  SetBrushFileDialogs(
      [](const std::function<void(TStreamReader&)>& read, MessageNumber message) {
        return ReadSettingsFileOfType(kBrushFileType, read, message, nullptr);
      },
      [](const std::function<void(TStreamWriter&)>& write, MessageNumber message) {
        return WriteSettingsFile(73, CountedString(), kBrushFileType, write, message);
      });
  InstallFeatherPass();
  InstallPreviewDialogs();
  InstallThumbnailReduction();
  InstallSizeDialogs();
  InstallOrientationCommands();
  InstallTransformTools();
  InstallCropTool();
  InstallLineTool();
  RegisterLineOptions();
  InstallFillCommand();
  RegisterTypeDialog();
  InstallDisplayPixels();
  InstallFilterMenu();
  InstallPlugInHost();
  InstallSelectionModify();
  // Runs after InstallImageViews and fills in the clipboard entries of the image-view hooks one by
  // one, leaving the other entries of that record as they are.
  InstallEditClipboardCommands();
  // The status text gets its two memory figures from these functions, which are called when
  // needed, so no figure is fixed at startup.
  GetStatusSources().documentMemorySize = DocumentMemorySize;
  GetStatusSources().documentPixelMemory = DocumentPixelMemory;
  ResetMailSession();
  InstallMailServices();
  InstallServerDocumentHooks();
  // Only an image document can be flattened. For any other kind the call does nothing and
  // `makeUntitled` keeps the caller's value, so the caller must set it beforehand.
  GetDocumentServices().flattenWhenTooManyLayers = [](TBaseDocument* document, bool forced, uint8_t& makeUntitled) {
    if (auto* image = dynamic_cast<TImageDocument*>(document)) FlattenWhenTooManyLayers(*image, forced, makeUntitled);
  };
}
