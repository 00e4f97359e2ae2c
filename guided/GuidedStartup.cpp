#include "guided/GuidedStartup.h"

#include "colour/PaintColors.h"
#include "framework/documents/DocumentServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/views/WindowServices.h"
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
#include "guided/GuidedPalettes.h"
#include "guided/SelectionPopUp.h"
#include "painting/BrushesPanel.h"
#include "tools/Tool.h"
#include "tools/ToolServices.h"
#include "views/ViewServices.h"
#include "views/palettes/PaletteModule.h"
#include "shell/DialogServiceHooks.h"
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
  // Closing a palette gives the pointer back, unless it is one of the
  // guided interface's own windows.
  GetPaletteModuleHooks().paletteClosing = [](TFloatPalette* palette) {
    TTool* pointer = GetPointerTool();
    if (dynamic_cast<TVXPalette*>(palette) == nullptr && pointer != nullptr && SelectedTool() != pointer)
      SelectTool(pointer);
  };
  GetPaintColorServices().commitPendingPickerColor = CommitPendingPickerColor;
  // The selection cluster's tool pop-up is enabled and disabled with the
  // palettes' controls.
  GetDialogServiceHooks().toolView = []() -> TView* {
    TView* cluster = SelectionCluster();
    return cluster != nullptr ? cluster->FindSubView(FourCC("Tool")) : nullptr;
  };
  auto* shell = new TGuideShell;
  SetGuideShell(shell);
  GetPreferencesServices().initGuidedUnits = [shell] {
    if (!shell->IsInitialised()) InitPrefsUnit(shell);
  };
  GetDocumentServices().guideFileDialogHook = GuideFileDialogHook;
  GetWindowServices().clueCardOpen = [] { return GetClueCardHolder().Showing(); };
  FrameFollowers& followers = GetFrameFollowers();
  followers.frameMoved = [shell] { shell->FollowFrame(); };
  followers.frameMinimised = [shell] { shell->RememberGuidePanelsVisible(); };
  followers.frameRestored = [shell] { shell->RestoreGuidePanelsVisible(); };
}
