/*
 * Handles the zoom commands of the active image view, including the modal dialog for typing a
 * factor. A zoom is a signed number: positive enlarges, negative reduces. The dialog splits it
 * into a size and a radio choice, and ZoomFactorFromDialog joins the two again.
 * InstallZoomCommands has to run before the commands or the dialog are used; Init then sets the
 * resize policy.
 */
#include "tools/ZoomCommands.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/ClassRegistry.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "tools/HandZoomTools.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

constexpr FourCharCode kFactorField = FourCC("fact");
constexpr FourCharCode kKindCluster = FourCC("kind");
enum : int16_t { kEnlarge = 1, kReduce = 2 };

// One object for all runs of the dialog, so what it holds carries over from one to the next.
TDialogPosition& ZoomFactorPosition() {
  static TDialogPosition position(FourCC("zmfL"));
  return position;
}

// While the dialog is up, "+" or "=" chooses Enlarge and "-" Reduce.
class TZoomKindKeys final : public TAttachedHandler {
 public:
  explicit TZoomKindKeys(TTGDialog* dialog) : dialog_(dialog) {}
  // Auto-repeated keys count as well as first presses. Returning 1 marks the event as handled;
  // anything else goes on to the base handler.
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override {
    if (code == kKeyDownEventCode && data != nullptr) {
      const auto& event = *static_cast<const EventRecord*>(data);
      const bool key = event.kind == kKeyDownEvent || event.kind == kAutoKeyEvent;
      const uint8_t ch = event.CharacterCode();
      if (key && (ch == '+' || ch == '=' || ch == '-')) {
        dialog_->SelectRadioByKey(kKindCluster, ch == '-' ? kReduce : kEnlarge, true);
        // The character does not reach the factor field.
        ConsumeDialogKey();
        return 1;
      }
    }
    return TAttachedHandler::HandleEvent(code, source, data);
  }

 private:
  TTGDialog* dialog_;
};

}  // namespace

// With limits -16 and 16, a value of 3 with reduce gives -3, and 20 without it gives 16. The test
// for -1 comes after the clamp, so it also catches a -1 that the lower limit produced: 5 with
// reduce and a smallest of -1 ends as 1.
int16_t ZoomFactorFromDialog(int32_t value, bool reduce, int16_t smallest, int16_t largest) {
  int32_t factor = reduce ? -value : value;
  factor = std::clamp<int32_t>(factor, smallest, largest);
  // Reducing by 1 and enlarging by 1 are the same size, and 1 is the one form used for it.
  if (factor == -1) factor = 1;
  return int16_t(factor);
}

void TZoomFactorDialog::SetUp(TRasterView* view) {
  view_ = view;
  factor_ = view->Zoom();
  SetFixedPointDecimals(kFactorField, 0);
  // The field holds the size without its sign, so a view at -4 shows 4 with Reduce chosen. The
  // lower limit for reducing is applied later, in ChosenFactor.
  SetFixedPointRange(kFactorField, 1, view->GetMaxZoom());
  SetFixedPointValue(kFactorField, std::abs(int32_t(factor_)), false);
  SelectRadioByKey(kKindCluster, factor_ < 0 ? kReduce : kEnlarge, false);
  SetFixedPointActive(kFactorField, true);
  // The factor field takes the typing.
  ActivateItem(FindItemOrFail(kFactorField));
}

// Reads the dialog's items and the view's limits, so it needs SetUp first and a dialog that still
// exists.
int16_t TZoomFactorDialog::ChosenFactor() {
  factor_ = ZoomFactorFromDialog(GetFixedPointValue(kFactorField), GetRadioIndexByKey(kKindCluster) == kReduce,
                                 view_->GetMinZoom(), view_->GetMaxZoom());
  return factor_;
}

void RunZoomFactorDialog(TRasterView* view) {
  const int16_t current = view->Zoom();
  int16_t factor = current;
  {
    // The block closes the window before the view is zoomed, which is why the factor is fetched
    // inside it.
    TTemplateWindow window(kZoomFactorDialogTemplate);
    auto* dialog = TemplateDialogAs<TZoomFactorDialog>(window);
    TZoomKindKeys keys(dialog);
    keys.SetEnabled(true);
    THandlerNode* host = gApplication;
    if (host != nullptr) host->AttachHandler(&keys);
    // Declared after the window and the key handler, so it is destroyed before them: the handler
    // is off and detached while the dialog it points to still exists.
    struct Detach {
      THandlerNode* host;
      TZoomKindKeys& keys;
      ~Detach() {
        keys.SetEnabled(false);
        if (host != nullptr) host->DetachHandler(&keys);
      }
    } detach{host, keys};
    dialog->SetUp(view);
    ZoomFactorPosition().PoseModalExpectOK(dialog);
    factor = dialog->ChosenFactor();
  }
  // Compared after normalising, so Reduce with 1 on a view already at 1 counts as no change.
  if (factor == current) RaiseFailure(kNoErr, 0);
  ZoomViewKeepingCenter(view, factor, ShouldResizeWindowOnZoom(view, kZoomDialogResizeBit));
}

ZoomCommandsBehaviour::ZoomCommandsBehaviour() : TLinkedPrefsUnit(FourCC("    "), 1, "zoom") {}

void ZoomCommandsBehaviour::Init() {
  int32_t value = 0;
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  // The hook may be unset, so it is tested before the call; value counts only when the hook
  // reports success.
  const bool answered = hooks.getProperty && hooks.getProperty(FourCC("zoom"), FourCC("8RUZ"), &value);
  SetZoomResizePolicy(answered ? uint32_t(value) : kDefaultZoomResizePolicy);
}

void ZoomCommandsBehaviour::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return;
  // Strict comparisons: a view already at a limit has the item in that direction disabled.
  SetCommandEnabled(kZoomInMenuCommand, state->zoom < state->maximumZoom);
  SetCommandEnabled(kZoomOutMenuCommand, state->minimumZoom < state->zoom);
  SetCommandEnabled(kZoomFactorCommand, true);
}

bool ZoomCommandsBehaviour::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  TRasterView* view = state->rasterView;
  ModifierState keys;
  // The modifier keys are read as the command runs. With option held, Zoom In and Zoom Out go
  // straight to the view's limit.
  ReadModifierKeysNow(keys, nullptr);
  switch (command) {
    case kZoomInMenuCommand:
      if (keys.option)
        ZoomViewKeepingCenter(view, view->GetMaxZoom(), ShouldResizeWindowOnZoom(view, kZoomToLimitResizeBit));
      else
        ZoomIn(view);
      return true;
    case kZoomOutMenuCommand:
      if (keys.option)
        ZoomViewKeepingCenter(view, view->GetMinZoom(), ShouldResizeWindowOnZoom(view, kZoomToLimitResizeBit));
      else
        ZoomOut(view);
      return true;
    case kZoomFactorCommand: RunZoomFactorDialog(view); return true;
    default: return false;
  }
}

void InstallZoomCommands() {
  // Static, so the unit remains after the function returns.
  static ZoomCommandsBehaviour unit;
  (void)unit;
  RegisterObjectClass<TZoomFactorDialog>("TZoomFactorDialog");
}
