/*
 * Shows the Fill and Outline dialogs and turns the answers into posted commands. Each dialog works
 * on a copy of the shared settings, which are written back only after PoseModalExpectOK returns,
 * so a dialog left by a failure changes nothing. The foreground colour is then set and the blend
 * record converted for the command. A fill of the selection is posted at once, while a background
 * fill queues an inversion of the selection followed by a small command that makes the fill when
 * its turn comes. InstallFillDialogs connects both dialogs to the image views.
 */
#include "painting/FillDialogs.h"

#include <algorithm>

#include "color/ColorPatch.h"
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/FillClusters.h"
#include "painting/FillCommand.h"
#include "painting/FillSettings.h"
#include "painting/OutlineCommand.h"
#include "appframe/Alerts.h"
#include "editing/SelectionCommands.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"

namespace {

constexpr FourCharCode kSourceCluster = FourCC("cont");
constexpr FourCharCode kBlendCluster = FourCC("blnd");
constexpr FourCharCode kFillColour = FourCC("vxfc");
constexpr FourCharCode kWhereCluster = FourCC("clst");
constexpr FourCharCode kOutlineWidth = FourCC("wide");
constexpr FourCharCode kOutlinePlace = FourCC("loc ");
constexpr FourCharCode kOutlineColour = FourCC("vxsc");
constexpr int16_t kFillSelectionItem = 1, kFillBackgroundItem = 2;

// The modes both dialogs offer (the painting list with Clear).
const BlendMode* DialogModeList() { return BlendModeListWithClear; }

// The fill of the background: once the queue has inverted the selection, it
// fills what is now selected.
class TFillAfterInvertCommand : public TUndoableCommand {
 public:
  void Init(TRasterView* view, const TColorValue& colour, const BlendState& state, int16_t kind) {
    InitUndoableCommand(kSelectionFillCommand, view, false, false, nullptr);
    view_ = view;
    colour_ = colour;
    state_ = state;
    kind_ = kind;
  }
  // The fill is made here and not when the dialog closes, because a fill command captures the
  // selection while it is being initialized. Made earlier, it would hold the selection as it was
  // before the inversion.
  void Process() override {
    TRasterView* view = view_;
    const TColorValue colour = colour_;
    const BlendState state = state_;
    const int16_t kind = kind_;
    // Frees this command, so the members are copied to locals first and none may be touched
    // afterwards.
    Free();
    if (TFillCommand* command = DoColorFill(view, colour, state, kind)) PostImageCommand(command);
  }

 private:
  TRasterView* view_ = nullptr;
  TColorValue colour_;
  BlendState state_;
  int16_t kind_ = kFillSourceForeground;
};

}  // namespace

TDialogPosition& FillDialogPosition() {
  static TDialogPosition position(FourCC("filL"));
  return position;
}

TDialogPosition& OutlineDialogPosition() {
  static TDialogPosition position(FourCC("stkL"));
  return position;
}

void DoFillDialog(TRasterView* view) {
  if (view == nullptr || view->Document() == nullptr) return;
  TImageDocument* document = view->Document();
  FillSettings& settings = GetFillSettings();
  FillSettings chosen = settings;
  bool background = false;
  {
    // The block closes the window before any alert or command follows. The dialog and control
    // pointers belong to it and must not be used beyond the block.
    TTemplateWindow window(kFillDialogTemplate);
    TTGDialog* dialog = TemplateDialogAs(window);
    auto* source = DialogItemAs<TFillSourceCluster>(*dialog, kSourceCluster);
    auto* blending = DialogItemAs<TBlendingCluster>(*dialog, kBlendCluster);
    auto* colour = DialogItemAs<TColorPatch>(*dialog, kFillColour);
    // Both clusters must be initialized before the dialog is shown, since Store relies on the
    // controls that Init found.
    source->Init(view, settings.fillKind);
    blending->Init(view, DialogModeList(), settings.fillBlend);
    colour->SetColor(settings.fillColour);
    // The choice between selection and background is not kept in the settings; each showing starts
    // on the selection.
    dialog->SelectRadioByKey(kWhereCluster, kFillSelectionItem, false);
    FillDialogPosition().PoseModalExpectOK(dialog);
    chosen.fillKind = source->Store();
    blending->Store(chosen.fillBlend);
    colour->GetColor(chosen.fillColour);
    background = dialog->GetRadioIndexByKey(kWhereCluster) == kFillBackgroundItem;
  }
  // Stored before the background checks, so the person's entries are remembered even when an alert
  // ends the fill. Only the three fill fields are written; the outline ones are left alone.
  settings.fillKind = chosen.fillKind;
  settings.fillBlend = chosen.fillBlend;
  settings.fillColour = chosen.fillColour;
  if (background) {
    // The background is what the inversion would select. Without a selection there is nothing to
    // invert, and one that covers everything would leave nothing to fill.
    if (!document->HasSelection()) {
      ShowAlert(kNoSelectionAlert);
      return;
    }
    if (document->SelectionCoversAll()) {
      ShowAlert(kSelectionCoversAllAlert);
      return;
    }
  }
  SetPaintColor(true, chosen.fillColour, false);
  BlendState state;
  BlendRecordToState(chosen.fillBlend, state, DialogModeList(), true);
  if (background) {
    // The inversion has to be queued ahead of the fill; in the other order the fill would land on
    // the original selection.
    PostInvertSelection(view);
    auto* later = new TFillAfterInvertCommand;
    later->Init(view, chosen.fillColour, state, chosen.fillKind);
    gApplication->PostCommand(later);
    return;
  }
  // A source kind may give no command, in which case nothing is posted, though the settings and
  // the foreground colour have already changed.
  if (TFillCommand* command = DoColorFill(view, chosen.fillColour, state, chosen.fillKind))
    PostImageCommand(command);
}

void DoOutlineDialog(TRasterView* view) {
  if (view == nullptr || view->Document() == nullptr) return;
  FillSettings& settings = GetFillSettings();
  FillSettings chosen = settings;
  {
    TTemplateWindow window(kOutlineDialogTemplate);
    TTGDialog* dialog = TemplateDialogAs(window);
    auto* blending = DialogItemAs<TBlendingCluster>(*dialog, kBlendCluster);
    auto* colour = DialogItemAs<TColorPatch>(*dialog, kOutlineColour);
    dialog->SetFixedPointRange(kOutlineWidth, 1, 16);
    dialog->SetFixedPointDecimals(kOutlineWidth, 0);
    dialog->SetFixedPointActive(kOutlineWidth, true);
    // Width and place are clamped both on the way in and on the way out. A stored width of 0 is
    // shown as 1 and one of 40 as 16, so the command gets 1 to 16 and a place from 1 to 3.
    dialog->SetFixedPointValue(kOutlineWidth, std::clamp<int32_t>(settings.outlineWidth, 1, 16), false);
    dialog->SelectRadioByKey(kOutlinePlace, int16_t(std::clamp<int32_t>(settings.outlineLocation, 1, 3)), false);
    blending->Init(view, DialogModeList(), settings.outlineBlend);
    colour->SetColor(settings.outlineColour);
    OutlineDialogPosition().PoseModalExpectOK(dialog);
    chosen.outlineWidth = int16_t(std::clamp<int32_t>(dialog->GetFixedPointValue(kOutlineWidth), 1, 16));
    chosen.outlineLocation = int16_t(std::clamp<int32_t>(dialog->GetRadioIndexByKey(kOutlinePlace), 1, 3));
    blending->Store(chosen.outlineBlend);
    colour->GetColor(chosen.outlineColour);
  }
  settings.outlineWidth = chosen.outlineWidth;
  settings.outlineLocation = chosen.outlineLocation;
  settings.outlineBlend = chosen.outlineBlend;
  settings.outlineColour = chosen.outlineColour;
  // NewOutlineCommand is given no colour, so the chosen one has to be the foreground before the
  // command is made.
  SetPaintColor(true, chosen.outlineColour, false);
  BlendState state;
  BlendRecordToState(chosen.outlineBlend, state, DialogModeList(), true);
  if (TOutlineCommand* command =
          NewOutlineCommand(kOutlineCommand, view, chosen.outlineWidth, chosen.outlineLocation, state))
    PostImageCommand(command);
}

void InstallFillDialogs() {
  RegisterFillClusters();
  // Called for their side effect: the first call constructs each static position object, which
  // then serves every later showing of its dialog.
  FillDialogPosition();
  OutlineDialogPosition();
  ImageViewHooks& hooks = GetImageViewHooks();
  hooks.fillDialog = DoFillDialog;
  hooks.outlineDialog = DoOutlineDialog;
}
