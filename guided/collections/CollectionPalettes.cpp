/*
 * Builds the three thumbnail palettes, runs them modally and answers the picks made in them.
 * RunCollectionPalette makes one panel per subfolder, enters the window in gRunning and blocks
 * until the run ends; the front-panel and close functions find the window through that array. A
 * pick does not place anything itself: the panel posts a command, and DoCollectionCommand or an
 * activity reads the selected file from the palette while it is still running, then closes it.
 * Closing only ends the run, and RunCollectionPalette frees the window afterwards.
 */
#include "guided/collections/CollectionPalettes.h"

#include <array>

#include "framework/application/Application.h"
#include "framework/views/ViewBuilder.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/PicturePlacing.h"
#include "guided/StepRunner.h"
#include "guided/thumbnails/FolderSearch.h"
#include "guided/thumbnails/ThumbnailDrag.h"
#include "guided/GuidedAlerts.h"
#include "appframe/Alerts.h"
#include "toolbox/CursorState.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "imagedata/document/ImageDocument.h"
#include "tools/MoveTool.h"
#include "editing/Tool.h"

namespace {

constexpr FourCharCode kOpenButtonID = FourCC("open");

// What differs between the palettes: the view numbers to build from, the guide string for the
// title, and whether the last tab rather than the first is in front at the start.
struct CollectionTraits {
  int16_t windowView;
  int16_t panelView;
  int16_t title;
  bool lastInFront;
};
// Must stay in the order of the Collection enum, because IndexOf turns the enum value straight
// into an index here and in gRunning.
constexpr std::array<CollectionTraits, 3> kTraits{{
    {kBackgroundWindowView, kBackgroundPanelView, kBackgroundTitle, false},
    {kDecorationWindowView, kDecorationPanelView, kDecorationTitle, true},
    {kTemplatesWindowView, kTemplatesPanelView, kTemplatesTitle, false},
}};

// An entry is set just before the modal run and cleared before its window is freed; null means
// that the palette is not running.
std::array<TVXPaletteModal*, 3> gRunning{};
// Goes up earlier than the gRunning entry, as soon as the window is built, so it already covers
// the time spent filling the tabs.
bool gBackgroundRunning = false;

size_t IndexOf(Collection collection) { return size_t(collection); }

// Never answers null: a missing builder, a failed build or a view of the wrong class raises a
// failure, and a window of the wrong class is freed first.
TVXPaletteModal* BuildWindow(int16_t view) {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* built = builder != nullptr ? builder->CreateWindowFromTemplate(view, nullptr) : nullptr;
  auto* window = dynamic_cast<TVXPaletteModal*>(built);
  if (window == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return window;
}

// Works like BuildWindow, but for a panel built without a parent; the caller adds it to the
// window.
TVXFileThumbPanel* BuildPanel(int16_t view) {
  TViewBuilder* builder = GetViewBuilder();
  TView* built = builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, view, {}) : nullptr;
  auto* panel = dynamic_cast<TVXFileThumbPanel*>(built);
  if (panel == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return panel;
}

// Null when the palette is not running, and also when its front panel is not a thumbnail panel.
TVXFileThumbPanel* FrontPanelOf(Collection collection) {
  TVXPaletteModal* window = gRunning[IndexOf(collection)];
  return window != nullptr ? dynamic_cast<TVXFileThumbPanel*>(window->GetFrontPanel()) : nullptr;
}

// Only asks the window to close. The array entry and the window are left to RunCollectionPalette,
// which is still inside its modal run at this point.
void ClosePalette(Collection collection) {
  if (TVXPaletteModal* window = gRunning[IndexOf(collection)]) window->Close();
}

// The folder of a collection with its subfolder guide string, or false after
// the collection's alert when the collection is missing.
bool CollectionFolder(int16_t item, int16_t subfolderItem, int16_t missingAlert, FileSpec& folder) {
  // A true answer means that the folder was not found.
  if (GetDataFolderPath(item, folder)) {
    ShowAlert(missingAlert);
    return false;
  }
  if (subfolderItem != 0) {
    std::string path = FileSpecToPath(folder);
    // Adds the separator only where the folder path does not already end in one, so the joined
    // path does not get two.
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += ConvertGuidePath(GetGuideString(subfolderItem));
    // A name that does not fit is refused, never cut.
    if (path.size() > 255) RaiseFailure(kBadNameErr, 0);
    folder = FileSpec{0, 0, path};
  }
  return true;
}

}  // namespace

// ---- The views ----

TVXCollectionView::TVXCollectionView() { OpenLibrary(); }

// The press counts as handled whether or not it turns into a drag.
bool TVXCollectionView::HandleMouseDown(LongPoint point, void* event, int32_t) {
  TrackThumbnailPress(*this, point, event, ThumbnailDropRule::kOutsideWindow);
  return true;
}

void TVXCollectionView::ApplyCursor(LongPoint point, PortRegion*) {
  // A modal level of exactly 2 is taken as the palette running; at another level the arrow is
  // shown even over a thumbnail.
  const bool running = gApplication != nullptr && gApplication->ModalLevel() == 2;
  if (running && CellAtPoint(point) > 0)
    SetCursorFromId(kGrabCursor);
  else
    SetCursorFromRecord(kArrowCursorRecord);
}

// ---- The panels ----

bool TVXCollectionPanel::DoGridEvent(EventCode code) {
  if (code != kCellPickedEvent) return false;
  // Posted rather than carried out here, so the pick is answered outside the grid's own event
  // handling.
  PostGuideCommand(PickCommand());
  return true;
}

int32_t TVXBackgroundPanel::PickCommand() const {
  return GuideView() != nullptr ? kPlaceBackgroundCommand : kOpenBackgroundCommand;
}

bool TVXBackgroundPanel::DoGridEvent(EventCode code) {
  if (!TVXCollectionPanel::DoGridEvent(code)) return false;
  // The panel is hidden but not freed, so the posted command can still read the selected file from
  // it.
  SetShown(false, true);
  return true;
}

// ---- The palettes ----

void TVXCollectionPalette::NotifyClosing() {
  // Has to bear being called twice in one run, by the closing and again by RunCollectionPalette
  // after RunModal, hence the check before hiding.
  TVXPaletteModal::NotifyClosing();
  if (IsShown()) SetShown(false, false);
  EndRun();
}

void TVXBackgroundPalette::NotifyClosing() {
  // The base class hides the window and ends the run first; only then is the activity told.
  TVXCollectionPalette::NotifyClosing();
  if (TGuideShell* shell = GetGuideShell(); shell != nullptr && shell->Activity() != nullptr)
    PostGuideCommand(kBackgroundPaletteClosedCommand);
}

// ---- Running them ----

void RunCollectionPalette(Collection collection, const FileSpec& folder, bool withOpenButton) {
  const CollectionTraits& traits = kTraits[IndexOf(collection)];
  TVXPaletteModal* window = nullptr;
  const bool background = collection == Collection::kBackgrounds;
  // The one cleanup for both failure and normal end. The array entry is cleared before the window
  // is freed, so the front-panel functions cannot reach a freed window, and only if it is this
  // run's own, so a run that fails early leaves another's entry alone.
  auto finish = [&] {
    if (gRunning[IndexOf(collection)] == window) gRunning[IndexOf(collection)] = nullptr;
    if (window != nullptr) CloseAndFreeGuidedWindow(window);
    window = nullptr;
    if (background) gBackgroundRunning = false;
  };
  // Registered before the window exists, so that a failure at any later step, even halfway through
  // the tabs, still cleans up.
  FailureCleanup onFailure(finish);
  window = BuildWindow(traits.windowView);
  window->SetModal(true);
  if (background) gBackgroundRunning = true;
  window->SetTitle(CountedString(GetGuideString(traits.title)));
  if (TVXPaletteTitle* title = GuideTitleOf(window)) {
    SetTitleColors(title, 3);
    title->SetClickGuard(0);
  }
  int16_t panels = 0;
  for (const FileSpec& category : ListFolder(folder, kListFolders)) {
    TVXFileThumbPanel* panel = BuildPanel(traits.panelView);
    panel->SetTitle(CountedString(DisplayName(category)), false);
    panel->SetFolder(category);
    window->AddPanel(panel, false, false);
    ++panels;
  }
  // Without the open button, every tab's copy of it goes.
  if (background && !withOpenButton)
    for (int16_t i = 1; i <= window->PanelCount(); ++i)
      if (TView* open = window->GetPanel(i)->FindSubView(kOpenButtonID)) {
        // The button is disabled as well as hidden. Decorations and templates do not come here,
        // whatever withOpenButton says.
        open->SetShown(false, false);
        open->SetEnabledAndRedraw(false, false);
      }
  // A folder without subfolders gives no tabs; the window is then never shown and goes straight to
  // the cleanup.
  if (panels > 0) {
    // With four categories, decorations open on tab 4, backgrounds and templates on tab 1.
    window->SelectPanelAt(traits.lastInFront ? panels : int16_t(1), true);
    // The size is set before centring, so that the window is centred at its final size.
    window->Resize(kZoomBaseSize);
    window->CenterOnScreen(true, true);
    window->CancelCentring();
    window->SetShown(true, true);
    window->BringForward();
    gRunning[IndexOf(collection)] = window;
    // A close during the run only ends it: the window goes afterwards.
    window->SetFreeOnClose(false);
    // Blocks until EndRun. Picks and close requests are answered from inside this call, through
    // the gRunning entry set above.
    window->RunModal();
    // Makes sure that the window is hidden and the closing steps are done, however the run ended.
    window->NotifyClosing();
  }
  // Taken off before finish is called directly, so that the cleanup does not run a second time.
  onFailure.Unregister();
  finish();
  // Posted after the window is gone, and also when there were no categories to show. A missing
  // templates folder returns earlier, in RunTemplatesPalette, and posts nothing.
  if (collection == Collection::kTemplates) PostGuideCommand(kTemplatesPaletteEndedCommand);
}

void RunBackgroundPalette(bool withOpenButton) {
  FileSpec folder;
  // Subfolder 0 means that the categories lie directly in the collection's folder.
  if (!CollectionFolder(kSamplePhotosItem, 0, kMissingBackgroundsAlert, folder)) return;
  RunCollectionPalette(Collection::kBackgrounds, folder, withOpenButton);
}

void RunDecorationPalette(int16_t subfolderItem) {
  if (gRunning[IndexOf(Collection::kDecorations)] != nullptr) return;
  FileSpec folder;
  if (!CollectionFolder(kDecorationsItem, subfolderItem, kMissingDecorationsAlert, folder)) return;
  RunCollectionPalette(Collection::kDecorations, folder, false);
}

void RunTemplatesPalette(int16_t subfolderItem) {
  if (gRunning[IndexOf(Collection::kTemplates)] != nullptr) return;
  FileSpec folder;
  if (!CollectionFolder(kTemplatesItem, subfolderItem, kMissingTemplatesAlert, folder)) return;
  RunCollectionPalette(Collection::kTemplates, folder, false);
}

TVXFileThumbPanel* FrontBackgroundPanel() { return FrontPanelOf(Collection::kBackgrounds); }
TVXFileThumbPanel* FrontDecorationPanel() { return FrontPanelOf(Collection::kDecorations); }
TVXFileThumbPanel* FrontTemplatesPanel() { return FrontPanelOf(Collection::kTemplates); }
// The pointer is good only during the run, since the window is freed when it ends.
TVXPaletteModal* RunningCollectionPalette(Collection collection) { return gRunning[IndexOf(collection)]; }

int32_t SelectedFile(TVXFileThumbPanel* panel, FileSpec& spec) {
  // Cleared first, so that a missing panel leaves an empty spec rather than the caller's old one.
  spec = FileSpec{};
  return panel != nullptr ? panel->SelectedFile(spec) : 0;
}

void CloseBackgroundPalette() { ClosePalette(Collection::kBackgrounds); }

void CloseDecorationPalette() {
  ClosePalette(Collection::kDecorations);
  // Done even when no palette is running, which the decoration command relies on.
  SelectTool(GetLayerMoveTool());
}

void CloseTemplatesPalette() { ClosePalette(Collection::kTemplates); }

bool BackgroundPaletteRunning() { return gBackgroundRunning; }

// A pick command without a selection brings up an alert and still counts as answered. In each pick
// the file is read before the palette is closed, because the selection is reached through the
// running palette.
bool DoCollectionCommand(int32_t command) {
  FileSpec file;
  switch (command) {
    case kPlaceBackgroundCommand:
      if (SelectedFile(FrontBackgroundPanel(), file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      CloseBackgroundPalette();
      PlacePhotoAsLayer(file);
      return true;
    case kOpenBackgroundCommand:
      if (SelectedFile(FrontBackgroundPanel(), file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      CloseBackgroundPalette();
      PostOpenPhotoFile(file);
      StartOpenedPhotoRunner();
      return true;
    case kClosePalettesCommand:
      CloseBackgroundPalette();
      // Uses ClosePalette rather than CloseDecorationPalette, so that a plain close leaves the
      // current tool alone.
      ClosePalette(Collection::kDecorations);
      CloseTemplatesPalette();
      return true;
    case kPlaceDecorationCommand: {
      TImageDocument* document = GuideDocument();
      if (document == nullptr) {
        ShowAlert(kDecorationsNeedPhotoAlert);
        return true;
      }
      if (SelectedFile(FrontDecorationPanel(), file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      // The palette's run ends first; the placed layer is then the layer-move
      // tool's to move.
      ClosePalette(Collection::kDecorations);
      // The bounds are those of the whole document; the card activity answers the same command
      // with the part being shown.
      PlacePhotoInBounds(file, document->BoundsRef());
      // The close was already requested above; this call is here to select the layer-move tool
      // once the layer has been placed.
      CloseDecorationPalette();
      return true;
    }
    default: return false;
  }
}
