/*
 * Runs the common part of a guided activity: its panel window, the rules for moving between step
 * tabs, and the guide commands. A click on a tab reaches StepTab of the shell's current activity
 * through StepTabCallback, and its answer decides whether the tab comes forward. Ending and
 * flattening are not done in that callback but posted as guide commands, which DoGuideCommand
 * carries out. EndActivity destroys the handler, so it has to be the last thing done with it. The
 * free functions at the end put questions to the current activity and give a default when none
 * runs.
 */
#include "guided/ActivityPanelHandler.h"

#include "framework/application/Application.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/ScreenSaverExport.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedFace.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/PostedCommands.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/ClueCards.h"
#include "guided/DocumentConforming.h"
#include "appframe/Alerts.h"
#include "tools/HandZoomTools.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "toolbox/Failure.h"
#include "editing/Tool.h"
#include "guided/GuideStrings.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/commands/FlattenWhenTooManyLayers.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/PagePreview.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/PaletteModule.h"

#include <algorithm>

namespace {

constexpr int32_t kDeselectCommand = 1016;
constexpr int16_t kShownGuideLayerItem = 119;
constexpr int16_t kPhotoSourceTab = 3;
constexpr int32_t kPhotoSizeCommand = 1030;

bool DocumentOpen() { return gApplication != nullptr && gApplication->Documents().GetSize() > 0; }

// The active photo at the largest zoom that shows it whole on the screen, its
// centre kept.
void FitActiveViewOnGuidedScreen() {
  TRasterView* view = ActiveImageView();
  if (view == nullptr || view->Document() == nullptr) return;
  ZoomViewKeepingCenter(view, ZoomFactorToFit(view, view->Document()->BoundsRef().Size(), true), true);
}

}  // namespace

void MakeDefaultToolCurrent() {
  TTool* pointer = GetPointerTool();
  if (SelectedTool() != pointer) SelectTool(pointer);
}

// The window is noted before the activity shows its own panel window, so that EndActivity can
// bring it back.
TActivityPanelHandler::TActivityPanelHandler() {
  if (TGuideShell* shell = GetGuideShell()) startingWindow_ = shell->ShownGuideWindow();
}

TActivityPanelHandler::~TActivityPanelHandler() {
  if (gApplication != nullptr && !gApplication->Quitting() && DocumentOpen()) FitActiveViewOnGuidedScreen();
  // The member is cleared before the window is freed, so a call back into this handler meanwhile
  // finds no window: FrontTab gives 0 and StepTab lets the tab pass.
  TFloatPalette* window = window_;
  window_ = nullptr;
  // At the end of the run the palettes may have gone before the activity.
  const auto& palettes = FloatingPalettes();
  // The pointer is only compared until it is found in the list, since the window it points to may
  // no longer exist.
  if (window != nullptr && std::find(palettes.begin(), palettes.end(), window) != palettes.end())
    CloseAndFreeGuidedWindow(window);
}

// The order of the calls fixes the tab numbers the step rules depend on: heading 1, picture 2,
// steps from 3, closing last. With three steps the closing tab is 6. An activity whose source
// panel is not its first step would not fit kPhotoSourceTab.
void TActivityPanelHandler::BuildPanelWindow(int16_t heading, int16_t picturePanel, std::span<const StepPanel> steps) {
  window_ = NewGuideWindow();
  if (TVXPaletteTitle* title = GuideTitleOf(window_)) {
    SetTitleColors(title, 0);
    title->SetTabCallback(StepTabCallback);
  }
  TPalettePanel* headingPanel = AddGuidePanel(window_, kHeadingPanel);
  if (heading != 0) headingPanel->SetTitle(CountedString(GetGuideString(heading)), false);
  AddPicturePanel(window_, picturePanel);
  for (const StepPanel& step : steps) {
    const bool source = step.view == kSourcePanel || step.view == kHoldSourcePanel;
    TPalettePanel* panel = source ? AddSourcePanel(window_, step.view) : AddGuidePanel(window_, step.view);
    if (step.title != 0) panel->SetTitle(CountedString(GetGuideString(step.title)), false);
  }
  AddGuidePanel(window_, kClosingPanel);
  // Every step's title shows whole, in as many rows as it takes.
  if (TVXPaletteTitle* title = GuideTitleOf(window_)) title->FitRows();
  // Tab 2 agrees with the initial value of step_, so the first move allowed is to tab 3.
  window_->SelectPanelAt(2, false);
  window_->Resize(kZoomFull);
  if (TGuideShell* shell = GetGuideShell()) shell->ShowGuideWindow(window_, 0);
}

int16_t TActivityPanelHandler::FrontTab() const {
  int16_t front = 0;
  if (window_ != nullptr) window_->GetPanelList(front);
  return front;
}

// Goes by the tab in front, not by step_; without a window the answer is false.
bool TActivityPanelHandler::IsPastStep3() const { return FrontTab() > 3; }

bool TActivityPanelHandler::ShowGuideLayer(bool visible) {
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) return false;
  TLayeredImage* image = document->GetLayeredImage();
  if (image == nullptr || image->HasNoLayers()) return false;
  const std::string name = GetGuideString(kShownGuideLayerItem);
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    CountedString layerName;
    image->GetLayerName(i, layerName);
    // Only the first layer with exactly this name is changed; later ones of the same name stay as
    // they are.
    if (layerName.Text() != name) continue;
    image->SetLayerVisible(i, visible);
    document->InvalidateAllChannels(true);
    return true;
  }
  return false;
}

void TActivityPanelHandler::CloseHintPanel() { TGuideLayerBehavior::CloseHintPanel(); }

// True means the tab is dealt with and answer holds the result for the callback; false means an
// ordinary move that StepTab still has to carry out.
bool TActivityPanelHandler::ClosingOrRefused(int16_t tab, bool closeHint, bool& answer) {
  answer = false;
  if (window_ == nullptr) {
    answer = true;
    return true;
  }
  // Tested before the neighbour rule, so the closing tab works from any step. The end is posted
  // because EndActivity destroys this handler, whose StepTab is still running; answer stays false,
  // so the closing tab does not come forward.
  if (tab == window_->PanelCount()) {
    if (closeHint) CloseHintPanel();
    PostGuideCommand(kEndActivityGuideCommand);
    return true;
  }
  const int16_t front = FrontTab();
  // Only direct neighbours pass. With tab 3 in front, 2 and 4 give differences of 1 and -1 and are
  // allowed, while 5 gives -2 and 3 itself gives 0, and both are refused.
  return tab == 1 || (front - tab != -1 && front - tab != 1);
}

bool TActivityPanelHandler::StepTab(int16_t tab) {
  bool answer = false;
  if (ClosingOrRefused(tab, ClosesHintOnTabs(), answer)) return answer;
  // step_ still holds the step being left, so this must come before it is stored. Going back from
  // 5 to 4 posts nothing.
  if (tab == 4 && step_ == 3) PostGuideCommand(kFlattenForActivityGuideCommand);
  // An override of ReachTab still sees the old step through Step().
  ReachTab(tab);
  step_ = tab;
  if (ClosesHintOnTabs()) CloseHintPanel();
  if (!KeepsToolOnTab(tab)) MakeDefaultToolCurrent();
  return true;
}

void TActivityPanelHandler::EndActivity() {
  if (DocumentOpen()) SendMenuCommand(kDeselectCommand);
  MakeDefaultToolCurrent();
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr) return;
  // Done before CloseActivity, since startingWindow_ goes with the handler.
  if (startingWindow_ != nullptr) shell->ShowGuideWindow(startingWindow_, 0);
  // Destroys this handler: nothing may follow.
  shell->CloseActivity();
}

bool TActivityPanelHandler::DoGuideCommand(int32_t command) {
  // Taken once on entry; both helpers below judge by the state before the command's own action.
  const bool document = DocumentOpen();
  // Commands that need no document open.
  auto withoutDocument = [&](auto&& action) {
    // The refusal still counts as handled, unlike the one in withDocument.
    if (document)
      ShowAlert(kCloseDocumentFirstAlert);
    else
      action();
    return true;
  };
  // Commands that need a document: false without one, so that the next
  // behaviour may answer too.
  auto withDocument = [&](auto&& action) {
    if (!document) {
      ShowAlert(kDocumentNeededAlert);
      return false;
    }
    action();
    return true;
  };
  switch (command) {
    case 9992:
    case 9994:
    case 9995:
    case 9996:
      // Answering true keeps these commands from going further, and the button pressed is put back
      // to state 0.
      ShowAlert(kRefusedMainButtonAlert);
      if (TGuideShell* shell = GetGuideShell())
        if (TVXButton* button = shell->FindMainButton(command)) button->SetState(0, true);
      return true;
    case kUndoGuideCommand:
      if (document) {
        SendMenuCommand(kUndoCommand);
        // The undo's posted commands are waited for first, so that the menus are set up from the
        // state after it.
        WaitForPostedCommands(ActiveImageView());
      }
      if (gApplication != nullptr) gApplication->SetupMenus();
      return true;
    case kOpenPhotoGuideCommand:
      // A running background palette is refused before the document check, so the busy alert takes
      // precedence when a document is open too.
      if (BackgroundPaletteRunning()) {
        ShowAlert(kBusyAlert);
        return true;
      }
      return withoutDocument([] { SendMenuCommand(kOpenCommand); });
    case kSamplePhotoGuideCommand:
      if (BackgroundPaletteRunning()) {
        ShowAlert(kBusyAlert);
        return true;
      }
      return withoutDocument([] { RunBackgroundPalette(true); });
    case kScanPhotoGuideCommand:
    case kDigitalPhotoGuideCommand:
    case kAcquireSource4GuideCommand:
    case kDriveFile5GuideCommand:
    case kAcquireSource10GuideCommand:
    case kDriveFile4GuideCommand:
    case kAcquireSource1GuideCommand:
      if (BackgroundPaletteRunning()) {
        ShowAlert(kBusyAlert);
        return true;
      }
      return withoutDocument([command] { RunGuidedOpenSource(command); });
    case kPrintPreviewGuideCommand:
      return withDocument([] {
        // An open document alone does not guarantee a guide photo, hence the second test.
        if (TImageDocument* photo = GuideDocument()) RunPagePreview(photo);
      });
    case kHoldPhotoItemGuideCommand:
      return withDocument([this] {
        HoldDocument(GuideDocument());
        AfterPhotoHeld();
        if (ShowsHoldTip()) ShowClueCardLater(kHoldClueCard);
      });
    case kScreenSaverGuideCommand: return withDocument([] { RunScreenSaverExport(); });
    case kPageSetupGuideCommand: return withDocument([] { SendMenuCommand(176); });
    case kPrintGuideCommand: return withDocument([] { SendMenuCommand(kPrintCommand); });
    case kSaveAsGuideCommand: return withDocument([] { SendMenuCommand(32); });
    case kPDFExportGuideCommand: return withDocument([] { SendMenuCommand(20005); });
    case kEndActivityGuideCommand:
    // The handler may be gone after EndActivity, so nothing but a constant is returned.
    case kCloseActivityGuideCommand: EndActivity(); return true;
    case kIdleActivityGuideCommand: return true;
    case kFlattenForActivityGuideCommand:
      // When flattening does not succeed, the activity goes back to the photo source tab. step_ is
      // set back as well, so that the next move to tab 4 posts the flattening again.
      if (document && !FlattenForActivity(GuideDocument()) && window_ != nullptr) {
        window_->SelectPanelAt(kPhotoSourceTab, true);
        step_ = kPhotoSourceTab;
      }
      return true;
    case kDeselectGuideCommand:
      // Without a document this is silently handled, with no alert.
      if (document) SendMenuCommand(kDeselectCommand);
      return true;
    default: return false;
  }
}

bool StepTabCallback(TView* title, int16_t tab) {
  if (title == nullptr) return true;
  TGuideShell* shell = GetGuideShell();
  TActivityPanelHandler* activity = shell != nullptr ? shell->Activity() : nullptr;
  // With no activity running, the tab is free to come forward.
  return activity == nullptr || activity->StepTab(tab);
}

void SetLandscapeFlag(bool landscape) {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr) return;
  if (TActivityPanelHandler* activity = shell->Activity()) activity->SetLandscape(landscape);
  // The shell's copy is set even when no activity runs.
  shell->SetLandscapeFlag(landscape);
}

bool AskActivityTrackingFlag() {
  TGuideShell* shell = GetGuideShell();
  return shell == nullptr || shell->Activity() == nullptr || shell->Activity()->TrackersFollowScroll();
}

void SwitchAwayFromToolInActivity() {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr || shell->Activity() == nullptr) return;
  TTool* marquee = GetMarqueeTool();
  // The null test keeps a missing marquee tool from matching when no tool is selected either.
  if (marquee != nullptr && SelectedTool() == marquee) SelectTool(GetLayerMoveTool());
}

namespace {

TActivityPanelHandler* CurrentActivity() {
  TGuideShell* shell = GetGuideShell();
  return shell != nullptr ? shell->Activity() : nullptr;
}

}  // namespace

void ShowPendingStepClueCard() {
  TActivityPanelHandler* activity = CurrentActivity();
  // TakeStepDone clears the flag before the tab is looked at, so a step finished with another tab
  // in front loses its tip instead of showing it later.
  if (activity != nullptr && activity->TakeStepDone() && activity->FrontTab() == kPhotoSourceTab)
    ShowClueCardLater(kPhotoOpenedClueCard);
}

void ShowSaveClueCardIfWanted() {
  // Once the save is over: the file is in its place before the tip shows.
  TActivityPanelHandler* activity = CurrentActivity();
  if (activity != nullptr && activity->WantsSaveTip()) ShowClueCardLater(kJPEGSavedClueCard);
}

int32_t CurrentActivityResizeCommandNumber() {
  TActivityPanelHandler* activity = CurrentActivity();
  // The default equals the base class's TransformCommandNumber, 1030; the two have to change
  // together.
  return activity != nullptr ? activity->TransformCommandNumber() : kPhotoSizeCommand;
}

bool AskActivityMoveFlag() {
  TActivityPanelHandler* activity = CurrentActivity();
  return activity == nullptr || activity->AllowsMove();
}

bool CurrentActivityKind() {
  TGuideShell* shell = GetGuideShell();
  // False without an activity, the same answer as the base class gives.
  return shell != nullptr && shell->Activity() != nullptr && shell->Activity()->MoveTrackerFlag();
}
