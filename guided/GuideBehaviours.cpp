/*
 * Answers the numbered guide commands. HandleEvent takes the number out of the event and offers it
 * to DoGuideCommand; when that returns false, the event goes on to the base class. The window
 * behaviour lets the running activity try first, handles modes and guide windows itself and leaves
 * other numbers to DoWindowCommand. The activity starter looks the number up in the panel table
 * and replaces the running activity with a new one.
 */
#include "guided/GuideBehaviours.h"

#include <algorithm>
#include <array>
#include <utility>

#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedSelectionModes.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "tools/MoveTool.h"
#include "editing/Tool.h"
#include "framework/application/Application.h"
#include "guided/GuidedFace.h"
#include "guided/PostedCommands.h"
#include "guided/activities/ActivityHandlers.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/GuidedAlerts.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/AppFrameGlobals.h"

namespace {

constexpr int16_t kEffectsWindowClueCard = 17;

// Guide command and the picture panel of its activity.
constexpr std::array<std::pair<int32_t, int16_t>, 33> kActivities{{
    {10006, 10300}, {10008, 10305}, {10009, 10304}, {10011, 10306}, {10012, 10307}, {10013, 10308},
    {10120, 10313}, {10121, 10303}, {10122, 10315}, {10123, 10316}, {10124, 10320}, {10125, 10314},
    {10126, 10321}, {10127, 10302}, {10128, 10317}, {10129, 10301}, {10450, 10309}, {10451, 10311},
    {10452, 10310}, {10453, 10312}, {10454, 10322}, {10455, 10318}, {10456, 10319}, {10457, 10324},
    {10877, 10323}, {10900, 10304}, {10906, 10305}, {11040, 10325}, {11041, 10326}, {11042, 10327},
    {11043, 10328}, {11044, 10329}, {11045, 10330},
}};

void OpenHelpContents() {
  // Without an installed opener nothing happens, yet the callers still count the help command as
  // answered.
  if (const auto& open = GetCommandEntryServices().openHelpContents) open();
}

}  // namespace

// For example, 10006 gives 10300. Two commands may share a panel, as 10008 and 10906 share 10305,
// so a panel does not identify its command. No entry uses panel 0, which leaves 0 free to mean
// none.
int16_t ActivityPicturePanel(int32_t command) {
  for (const auto& [number, panel] : kActivities)
    if (number == command) return panel;
  return 0;
}

// Looks at the number alone; the caller must test the platform as well.
bool RefusedOnWindowsNT(int32_t command) {
  return command == kWatercolourActivityCommand || command == kFrescoActivityCommand;
}

namespace {

constexpr int32_t kUndoMenuCommand = 101;

// The guide commands the window behaviour answers besides the main buttons'.
bool DoWindowCommand(int32_t number, THandlerNode* source) {
  switch (number) {
    case 34:
      // The event goes back to the node the command came from; without one the command still
      // counts as answered.
      if (source != nullptr) source->HandleEvent(34, source, nullptr);
      return true;
    case kUndoGuideCommand:
      if (gApplication == nullptr) return true;
      // The menus are set up first so that the enabled test sees the present state. They are set
      // up again after the wait, because the undo may have changed what is enabled.
      gApplication->SetupMenus();
      if (IsCommandEnabled(kUndoMenuCommand)) SendMenuCommand(kUndoMenuCommand);
      if (GuideView() != nullptr) WaitForPostedCommands(GuideView());
      gApplication->SetupMenus();
      return true;
    case kZoomInGuideCommand: GuideZoomIn(); return true;
    case kZoomOutGuideCommand: GuideZoomOut(); return true;
    // These cases and the hold commands below return the helper's own answer, so a false lets
    // HandleEvent pass the event on.
    case kPlaceBackgroundCommand:
    case kOpenBackgroundCommand:
    case kClosePalettesCommand:
    case kPlaceDecorationCommand: return DoCollectionCommand(number);
    case kHoldButtonCommand:
    case kBringBackHeldCommand:
    case kDeleteHeldCommand:
    case kHoldPhotoCommand: return DoHoldCommand(number);
    case kSelectAllGuideCommand: SendMenuCommand(1017); return true;
    case kSelectNoneGuideCommand: SendMenuCommand(1016); return true;
    case kModifySelectionGuideCommand: SendMenuCommand(1108); return true;
    case kInvertSelectionGuideCommand:
      if (GuideView() == nullptr) return true;
      // Inverting needs a selection that leaves something over, so the two cases that would be
      // pointless get an alert instead of the menu command.
      if (!GuideHasSelection())
        ShowAlert(kNoSelectionAlert);
      else if (GuideSelectionCoversAll())
        ShowAlert(kWholeImageSelectedAlert);
      else
        SendMenuCommand(1018);
      return true;
    case kMoveToolGuideCommand:
      // Closing the hint panel brings the default tool back, so it must come before the Move tool
      // is selected or it would replace it.
      TGuideLayerBehavior::CloseHintPanel();
      SelectTool(GetMoveTool());
      return true;
    case kFirstSelectionVariantGuideCommand:
    case kSecondSelectionVariantGuideCommand:
    case kThirdSelectionVariantGuideCommand: {
      // Relies on the three command numbers following one another: the offsets 0, 1 and 2 show
      // cards 5, 6 and 7.
      const int32_t variant = number - kFirstSelectionVariantGuideCommand;
      // The card runs modally and the engine puts its default tool back
      // around a modal window: the tool is chosen once the card is closed.
      ShowClueCard(int16_t(5 + variant));
      SetGuidedSelectionMode(GetGuidedSelectionMode(), variant);
      return true;
    }
    case kHelpGuideCommand: OpenHelpContents(); return true;
    default: return false;
  }
}

}  // namespace

int32_t TGuideCommandBehaviour::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kGuideCommandEvent && data != nullptr) {
    // The pointer is taken as a TCommandBase before the step down to TGuideCommand. Nothing checks
    // the type at run time, so an event with this code must carry a guide command.
    auto* command = static_cast<TGuideCommand*>(static_cast<TCommandBase*>(data));
    if (DoGuideCommand(command->GuideNumber(), source)) return 1;
  }
  return TAttachedHandler::HandleEvent(code, source, data);
}

bool TGuideWindowBehavior::DoGuideCommand(int32_t number, THandlerNode* source) {
  TGuideShell* shell = GetGuideShell();
  if (shell == nullptr) return false;
  // The current activity sees every guide command first.
  if (TActivityPanelHandler* activity = shell->Activity())
    if (activity->DoGuideCommand(number)) return true;
  switch (number) {
    case kGuideHomeCommand:
    case kGuideBackCommand:
      // Home and back do the same thing here: the guide window goes and the shell returns to mode
      // 0.
      shell->HideGuideWindow();
      shell->SetMainMode(0);
      return true;
    case kGuideActivityModeCommand:
      shell->HideGuideWindow();
      shell->SetMainMode(1);
      return true;
    case kGuideEditModeCommand:
      shell->HideGuideWindow();
      shell->SetMainMode(2);
      return true;
    case kGuideFixCommand:
    case kGuideProjectsCommand:
    case kGuideShareCommand:
    case kGuideOpenWindowCommand:
    case kGuideEditWindowCommand:
    case kGuideDocumentWindowCommand:
    case kGuideEffectsWindowCommand:
      shell->ShowGuideWindow(shell->GuideWindowFor(number), number);
      // The clue card is requested after the window has been shown, and for this one window.
      if (number == kGuideEffectsWindowCommand) ShowClueCardLater(kEffectsWindowClueCard);
      return true;
    default: return DoWindowCommand(number, source);
  }
}

bool TActivityStarterBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  if (number == kHelpGuideCommand) {
    OpenHelpContents();
    return true;
  }
  // The panel serves here just as a test that the number starts an activity; the new handler is
  // built from the number. An unlisted number returns false and leaves the running activity alone.
  const int16_t picture = ActivityPicturePanel(number);
  if (picture == 0) return false;
  // The refusal comes before CloseActivity, so the running activity survives it.
  if (RefusedOnWindowsNT(number) && IsWindowsNT()) {
    ShowAlert(kRefusedOnNTAlert);
    return true;
  }
  TGuideShell* shell = GetGuideShell();
  // The running activity goes before the next is built, so that two activity
  // panels never exist together.
  shell->CloseActivity();
  shell->SetActivity(NewActivityHandler(number));
  return true;
}
