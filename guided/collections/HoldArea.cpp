/*
 * Keeps a single floating window of photos set aside and answers the guide commands that open it,
 * fill it, empty it and bring a photo back. Commands arrive at DoHoldCommand; a pick in the grid
 * or the closing of the panel only posts one. The hold folder on disk is the real store: the
 * panel's list is read from it, and the main button's state is worked out from that list, so a
 * change to the folder is followed by AfterPhotoHeld, which refreshes them in that order.
 * CreateHoldArea sets the shared gHoldArea pointer, and the functions that use it accept null.
 */
#include "guided/collections/HoldArea.h"

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/views/ViewBuilder.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/thumbnails/ThumbnailDrag.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/File.h"
#include "platform/user/WindowManager.h"
#include "appframe/Alerts.h"
#include "toolbox/CursorState.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {


// Null until CreateHoldArea has finished and again after ForgetHoldArea. The pointer does not own
// the window.
TVXPalette* gHoldArea = nullptr;

// Adds the separator only where it is missing: "C:\Hold" becomes "C:\Hold\", and "C:\Hold\" stays
// as it is. An empty folder stays empty, since a lone separator would name the root of the drive.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// A missing builder, a failed build and a view of another class all end in the same failure, so
// the caller needs no null test. A view of the wrong class is freed first, as nobody else holds
// it.
TVXHoldImagePanel* BuildHoldPanel() {
  TViewBuilder* builder = GetViewBuilder();
  TView* built = builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, kHoldPanelView, {}) : nullptr;
  auto* panel = dynamic_cast<TVXHoldImagePanel*>(built);
  if (panel == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return panel;
}

TVXPalette* BuildHoldWindow() {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* built = builder != nullptr ? builder->CreateWindowFromTemplate(kHoldWindowView, nullptr) : nullptr;
  auto* window = dynamic_cast<TVXPalette*>(built);
  if (window == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return window;
}

// Beside the main buttons, its top at main button 10060's.
void PlaceBesideHoldButton(TVXPalette* window) {
  TGuideShell* shell = GetGuideShell();
  TVXButton* button = shell != nullptr ? shell->FindMainButton(kHoldButtonCommand) : nullptr;
  TFloatPalette* main = shell != nullptr ? shell->MainPalette() : nullptr;
  // Without the button or the main palette there is nothing to line up with, and the window keeps
  // its position.
  if (button == nullptr || main == nullptr) return;
  const LongRect outer = window->OuterFrame(), content = window->GetFrame();
  const LongPoint top = button->LocalToRootPoint({0, 0});
  const int32_t screenTop = main->GetFrame().top + top.v;
  // SetFrame is given the content frame, so the left border's width is added to make the outer
  // edges meet: with the main palette ending at 100 and a border of 4, the content starts at 104.
  const int32_t left = main->OuterFrame().right + (content.left - outer.left);
  const int32_t height = content.bottom - content.top, width = content.right - content.left;
  window->SetFrame({screenTop, left, screenTop + height, left + width}, false);
}

bool ActivityRunning() {
  TGuideShell* shell = GetGuideShell();
  return shell != nullptr && shell->Activity() != nullptr;
}

// 10060: the button gives way to the area, or the area to the button.
void ToggleHoldArea() {
  TGuideShell* shell = GetGuideShell();
  TVXButton* button = shell != nullptr ? shell->FindMainButton(kHoldButtonCommand) : nullptr;
  // The button's visibility, not the window's, decides the direction. A missing button therefore
  // leads to the hiding branch.
  if (button != nullptr && button->IsShown()) {
    button->SetShown(false, true);
    button->SetState(0, false);
    button->SetEnabledAndRedraw(false, false);
    ShowHoldArea(true);
    if (!ActivityRunning()) ShowClueCardLater(kHoldAreaClueCard);
    return;
  }
  ShowHoldArea(false);
  if (button != nullptr) {
    button->SetShown(true, true);
    button->SetEnabledAndRedraw(true, true);
    // Opening the area set the button's state to 0, so the state has to be worked out again from
    // the list.
    UpdateHoldButton();
  }
}

// The list is reloaded even while the area is hidden, because UpdateHoldButton counts its files;
// only the redraw depends on the window being shown.
void RefreshHoldArea() {
  if (TVXHoldImagePanel* panel = HoldAreaPanel()) {
    panel->ReloadIfChanged();
    if (HoldAreaShown() && panel->List() != nullptr) panel->List()->RequestFullRedraw();
  }
}

}  // namespace

// ---- The view and the panel ----

bool TVXHoldImageView::HandleMouseDown(LongPoint point, void* event, int32_t) {
  // The press goes to the thumbnail drag tracker in place of the grid's own tracking loop.
  TrackThumbnailPress(*this, point, event, ThumbnailDropRule::kOntoPhoto);
  return true;
}

void TVXHoldImageView::ApplyCursor(LongPoint point, PortRegion*) {
  // Modal levels up to 1 count as free; from level 2 on, the arrow shows even over a thumbnail.
  const bool free = gApplication == nullptr || gApplication->ModalLevel() <= 1;
  if (free && CellAtPoint(point) > 0)
    SetCursorFromId(kGrabCursor);
  else
    SetCursorFromRecord(kArrowCursorRecord);
}

// The pick is posted and not carried out here, because the command may hide the very window that
// is handling the event. Other grid events are left unanswered.
bool TVXHoldImagePanel::DoGridEvent(EventCode code) {
  if (code != kCellPickedEvent) return false;
  PostGuideCommand(kBringBackHeldCommand);
  return true;
}

// The main button is hidden while the area is open, so the posted command takes the hiding branch
// of ToggleHoldArea, which shows the button again.
void TVXHoldImagePanel::NotifyClosing() {
  TVXFileThumbPanel::NotifyClosing();
  // At the end of the run the windows close with nobody to answer.
  if (gApplication != nullptr && !gApplication->Quitting() && GetGuideShell() != nullptr)
    PostGuideCommand(kHoldButtonCommand);
}

// ---- The area ----

FileSpec HoldFolder() {
  FileSpec folder;
  GetDataFolderPath(kHoldFolderItem, folder);
  return folder;
}

TVXPalette* CreateHoldArea() {
  const FileSpec folder = HoldFolder();
  std::string path;
  // A folder that cannot be named or made leaves the area empty; start-up
  // goes on.
  if (IgnoreFailure([&] { path = FileSpecToPath(folder); }) && GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    CreateDirectory(path.c_str(), nullptr);
  TVXHoldImagePanel* panel = BuildHoldPanel();
  TVXPalette* window = nullptr;
  // The window pointer tells which object to free: while it is null, as during the title and
  // folder steps, the panel is freed by itself.
  FailureCleanup onFailure([&] {
    if (window != nullptr)
      window->Free();
    else
      panel->Free();
  });
  panel->SetTitle(CountedString(GetGuideString(kHoldTitle)), false);
  panel->SetFolder(folder);
  window = BuildHoldWindow();
  MakeGuidedWindow(window);
  window->AddPanel(panel, true, false);
  window->Resize(kZoomBaseSize);
  // Comes after the resize, because the placing carries over the content size the window has at
  // that moment.
  PlaceBesideHoldButton(window);
  onFailure.Unregister();
  // The shared pointer and the refresher are set only after the steps that can fail, so a failed
  // build leaves neither pointing at a freed window.
  gHoldArea = window;
  SetHoldAreaRefresher(RefreshHoldArea);
  return window;
}

TVXPalette* HoldArea() { return gHoldArea; }

TVXHoldImagePanel* HoldAreaPanel() {
  return gHoldArea != nullptr ? dynamic_cast<TVXHoldImagePanel*>(gHoldArea->GetFrontPanel()) : nullptr;
}

// Counts the panel's list, not the folder, so the answer is only as fresh as the last reload.
bool HoldAreaListsPhotos() {
  TVXHoldImagePanel* panel = HoldAreaPanel();
  return panel != nullptr && panel->Files().Count() > 0;
}

bool HoldAreaShown() { return gHoldArea != nullptr && gHoldArea->IsShown(); }

void ShowHoldArea(bool shown) {
  if (gHoldArea == nullptr || gHoldArea->IsShown() == shown) return;
  if (shown) {
    // Reloads before the window opens, so that it comes up with the folder's present files.
    RefreshHoldArea();
    gHoldArea->OpenAndSelect();
    gHoldArea->BringForward();
  } else {
    // ToggleShown flips the state; it hides here only because the test above has found the window
    // shown.
    gHoldArea->ToggleShown();
  }
}

// The refresher goes together with the pointer, so that no later change calls back into a
// forgotten area.
void ForgetHoldArea() {
  gHoldArea = nullptr;
  SetHoldAreaRefresher(nullptr);
}

void UpdateHoldButton() {
  TGuideShell* shell = GetGuideShell();
  if (TVXButton* button = shell != nullptr ? shell->FindMainButton(kHoldButtonCommand) : nullptr)
    button->SetState(HoldAreaListsPhotos() ? 1 : 0, true);
}

// The reload must come first, since the button's state is taken from the reloaded list.
void AfterPhotoHeld() {
  RefreshHoldArea();
  UpdateHoldButton();
}

void HoldDocument(TBaseDocument* document) {
  auto* fileBased = dynamic_cast<TFileBasedDocument*>(document);
  if (fileBased == nullptr) return;
  const FileSpec folder = HoldFolder();
  const std::string path = FileSpecToPath(folder);
  if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectory(path.c_str(), nullptr);
  CountedString name;
  document->GetName(name);
  RequestHoldSave(WithSeparator(path) + name.ToString());
  // The request goes with this save, whether it ends, is cancelled or fails.
  FailureCleanup disarm([] {
    if (TGuideShell* shell = GetGuideShell()) shell->SetSaveDialogRequest(0);
  });
  // Saved now, not through a posted command: the document closes next.
  fileBased->SaveByCommand(kSaveAsCommand);
  disarm.Unregister();
  if (TGuideShell* shell = GetGuideShell()) shell->SetSaveDialogRequest(0);
  // Reached only when the save has raised no failure. The document must not be used after this
  // call.
  document->CloseAndFree();
}

// With the folder "C:\Hold", "C:\Hold\a.jpg" passes, while "C:\Holder\a.jpg" fails because the
// separator is part of the compared prefix. The comparison is exact, so a difference in case also
// refuses the path.
bool HoldFolderHolds(const std::string& folder, const std::string& path) {
  if (folder.empty()) return false;
  const std::string inside = WithSeparator(folder);
  if (path.size() <= inside.size() || path.compare(0, inside.size(), inside) != 0) return false;
  // A name of the folder itself: no further separator, and no step up.
  const std::string name = path.substr(inside.size());
  return name.find('\\') == std::string::npos && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool DeleteHeldPhoto(const FileSpec& file) {
  std::string path, folder;
  if (!IgnoreFailure([&] {
        path = FileSpecToPath(file);
        folder = FileSpecToPath(HoldFolder());
      }))
    return false;
  // Only a photo of the hold folder is ever deleted.
  if (!HoldFolderHolds(folder, path)) return false;
  // Relies on the folder test above: the prefix is known to match, so cutting it off leaves the
  // bare file name for the alert.
  const CountedString name(path.substr(WithSeparator(folder).size()));
  SetAlertParameters(&name, nullptr, nullptr, nullptr);
  if (ShowAlert(kDeleteHeldAlert) != 1) return false;
  // A deletion that fails answers false just like a cancelled question, so the caller keeps the
  // selection and reloads nothing.
  return DeleteFile(path.c_str()) != 0;
}

// True means the command belongs here, even when it ended in an alert; false is kept for numbers
// this area does not know.
bool DoHoldCommand(int32_t command) {
  switch (command) {
    case kHoldButtonCommand: ToggleHoldArea(); return true;
    case kHoldPhotoCommand: {
      TImageDocument* document = GuideDocument();
      if (document == nullptr) {
        ShowAlert(kDocumentNeededAlert);
        return true;
      }
      // A cancelled or failed save leaves by a raised failure, which skips the refresh and the
      // clue card.
      HoldDocument(document);
      AfterPhotoHeld();
      ShowClueCardLater(kHoldClueCard);
      return true;
    }
    case kBringBackHeldCommand: {
      FileSpec file;
      TVXHoldImagePanel* panel = HoldAreaPanel();
      if (panel == nullptr || panel->SelectedFile(file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      PlacePhotoAsLayer(file);
      // The shown test matters because the call is a toggle: on a hidden area it could open it.
      if (ActivityRunning() && HoldAreaShown()) ToggleHoldArea();
      return true;
    }
    case kDeleteHeldCommand: {
      FileSpec file;
      TVXHoldImagePanel* panel = HoldAreaPanel();
      if (panel == nullptr || panel->SelectedFile(file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      // A cancelled question leaves the photo chosen.
      if (!DeleteHeldPhoto(file)) return true;
      // The selection is a cell number, which after the reload could stand for the file that moved
      // up into that place.
      panel->List()->ClearSelection();
      AfterPhotoHeld();
      return true;
    }
    default: return false;
  }
}
