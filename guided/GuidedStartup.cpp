#include "guided/GuidedStartup.h"

#include "color/PaintColors.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/DocumentServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/views/WindowServices.h"
#include "framework/prefs/PrefsUnit.h"
#include "formats/FileFormat.h"
#include "formats/FileFormatRegistry.h"
#include "formats/printing/PrintHandler.h"
#include "guided/ClueCards.h"
#include "guided/ColorChooser.h"
#include "guided/DocumentConforming.h"
#include "guided/GuidedOpen.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuideMenuBehavior.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedClasses.h"
#include "guided/GuidedLayers.h"
#include "guided/GradientFeatherDialogs.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/GuidedSwatches.h"
#include "guided/GuidedPalettes.h"
#include "guided/SelectionPopUp.h"
#include "guided/ToolHints.h"
#include "painting/BrushesPanel.h"
#include "guided/ActivityPanelHandler.h"
#include "editing/Tool.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/menus/PlugInMenu.h"
#include "editing/ToolServices.h"
#include "toolbox/TextCompare.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/PaletteModule.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/FrameFollowers.h"
#include "appframe/ModalDialog.h"

namespace {

// The source panels offer a source only when a plug-in module or a file
// format of that exact name is there.
bool PlugInNamed(const char* name) { return HasPlugInNamed(CountedString(name)); }

bool FormatNamed(const char* name) {
  const TFileFormatRegistry* registry = GetFileFormatRegistry();
  if (registry == nullptr) return false;
  const CountedString wanted(name);
  for (int16_t i = 0; i < registry->Count(); ++i) {
    CountedString own;
    if (const TFileFormat* format = registry->Get(i); format != nullptr) format->GetName(own);
    if (CompareCountedStrings(own, wanted, true) == 0) return true;
  }
  return false;
}

}  // namespace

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
  InstallGradientFeatherDialogs();
  InstallGuidedLayers();
  GetToolServices().updateGuidedToolButtons = UpdateGuidedToolButtons;
  GetToolServices().hideOrRestoreFloatingPalettes = HideOrRestoreFloatingPalettes;
  GetToolServices().showClueCard = ShowClueCard;
  // Trackers follow the view's scrolling unless the running activity says not.
  GetToolServices().askActivityTrackingFlag = AskActivityTrackingFlag;
  GetToolServices().switchAwayFromToolInActivity = SwitchAwayFromToolInActivity;
  GetToolServices().askActivityMoveFlag = AskActivityMoveFlag;
  GetToolServices().activityResizeCommandNumber = CurrentActivityResizeCommandNumber;
  // The activity's tips after an open and after a JPEG save.
  GetApplicationServices().showPendingStepClueCard = ShowPendingStepClueCard;
  GetApplicationServices().showSaveClueCardIfWanted = ShowSaveClueCardIfWanted;
  // The printer's orientation, each time a print handler reads it.
  GetPrintLoopServices().setLandscapeFlag = SetLandscapeFlag;
  GetImageViewHooks().updateZoomCaption = UpdateZoomCaption;
  // The hint window of a painting tool goes with the last photo.
  auto& viewChanged = GetImageViewHooks().activeViewChanged;
  viewChanged = [previous = viewChanged](TRasterView* view) {
    if (previous) previous(view);
    if (view == nullptr) {
      PostHintClosingWithoutPhoto();
      return;
    }
    // A photo that comes forward shows its title above the guided windows.
    if (TGuideShell* shell = GetGuideShell()) shell->KeepCaptionClear(view->GetWindow());
  };
  // Closing a palette gives the pointer back, unless it is one of the
  // guided interface's own windows.
  GetPaletteModuleHooks().paletteClosing = [](TFloatPalette* palette) {
    TTool* pointer = GetPointerTool();
    if (dynamic_cast<TVXPalette*>(palette) == nullptr && pointer != nullptr && SelectedTool() != pointer)
      SelectTool(pointer);
  };
  GetPaintColorServices().commitPendingPickerColor = CommitPendingPickerColor;
  // Every modal loop ends with Cancel once the open colour chooser waits no
  // longer: the chooser's own run, and any dialog in front of it.
  GetModalDialogServices().guidedColourPickerClosed = [] {
    const TVXSwatchesPanel* chooser = OpenColorChooser();
    return chooser != nullptr && !chooser->Waiting();
  };
  // The selection cluster's tool pop-up is enabled and disabled with the
  // palettes' controls.
  GetDialogServiceHooks().toolView = []() -> TView* {
    TView* cluster = SelectionCluster();
    return cluster != nullptr ? cluster->FindSubView(FourCC("Tool")) : nullptr;
  };
  auto* shell = new TGuideShell;
  SetGuideShell(shell);
  // The Acquire items are left alone while the guide shell's window flag is set.
  SetGuidedWindowFlagQuery([] {
    const TGuideShell* guide = GetGuideShell();
    return guide != nullptr && guide->NudgeFlag();
  });
  GetPreferencesServices().initGuidedUnits = [shell] {
    if (!shell->IsInitialised()) InitPrefsUnit(shell);
  };
  GetDocumentServices().guideFileDialogHook = GuideFileDialogHook;
  InstallDocumentConforming();
  InstallGuidedOpen();
  GetWindowServices().clueCardOpen = [] { return GetClueCardHolder().Showing(); };
  GetGuideSourceNames().plugInNamed = PlugInNamed;
  GetGuideSourceNames().formatNamed = FormatNamed;
  GetGuideSourceNames().anyAcquireSource = [] { return AcquireMenuList().Count() > 0; };
  // A photo pasted as a layer during an activity takes the activity's layer name.
  ClipboardCommandServices& clipboard = GetClipboardCommandServices();
  clipboard.guidedActivityRunning = [shell] { return shell->Activity() != nullptr; };
  clipboard.guidedLayerName = [] { return GetGuideString(kPastedLayerNameItem); };
  FrameFollowers& followers = GetFrameFollowers();
  followers.frameMoved = [shell] { shell->FollowFrame(); };
  followers.frameMinimised = [shell] { shell->RememberGuidePanelsVisible(); };
  followers.frameRestored = [shell] { shell->RestoreGuidePanelsVisible(); };
}
