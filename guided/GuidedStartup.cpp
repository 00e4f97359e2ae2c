#include "guided/GuidedStartup.h"

#include "colour/PaintColors.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "framework/documents/DocumentServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "guided/ClueCards.h"
#include "guided/ColorChooser.h"
#include "guided/GuideShell.h"
#include "guided/GuideStrings.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuideMenuBehavior.h"
#include "guided/GuidedClasses.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/SelectionPopUp.h"
#include "painting/BrushesPanel.h"
#include "tools/ToolServices.h"
#include "views/ViewServices.h"
#include "shell/FrameFollowers.h"

void InstallGuidedInterface() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  RegisterGuideClasses();
  // The brushes panel of the guided face: its colour button over the guided grid.
  SetBrushesPanelTemplate(kGuideBrushesPanel);
  GetClueCardHolder();
  ShortMenusUnit();
  DropShadowSettings();
  GetToolServices().updateGuidedToolButtons = UpdateGuidedToolButtons;
  GetToolServices().hideOrRestoreFloatingPalettes = HideOrRestoreFloatingPalettes;
  GetImageViewHooks().updateZoomCaption = UpdateZoomCaption;
  GetPaintColorServices().commitPendingPickerColor = CommitPendingPickerColor;
  auto* shell = new TGuideShell;
  SetGuideShell(shell);
  GetPreferencesServices().initGuidedUnits = [shell] {
    if (!shell->IsInitialised()) InitPrefsUnit(shell);
  };
  GetDocumentServices().guideFileDialogHook = GuideFileDialogHook;
  // A photo pasted as a layer during an activity takes the activity's layer name.
  ClipboardCommandServices& clipboard = GetClipboardCommandServices();
  clipboard.guidedActivityRunning = [shell] { return shell->Activity() != nullptr; };
  clipboard.guidedLayerName = [] { return GetGuideString(kPastedLayerNameItem); };
  FrameFollowers& followers = GetFrameFollowers();
  followers.frameMoved = [shell] { shell->FollowFrame(); };
  followers.frameMinimised = [shell] { shell->RememberGuidePanelsVisible(); };
  followers.frameRestored = [shell] { shell->RestoreGuidePanelsVisible(); };
}
