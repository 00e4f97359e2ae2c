/*
 * Takes over the menus and keys of an image view while a modal mode runs. InstallModalBehavior
 * puts the behaviour in the view's handler chain, where it sees keys and menu commands and passes
 * on what it doesn't take. Commit and Cancel are left to derived classes; here they are merely
 * called. Install and remove must be paired, since both change the application's modal level and
 * the palettes' controls.
 */
#include "tools/ModalBehavior.h"

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/dialogs/TGDialog.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/MenuManager.h"
#include "imageviews/ImageWindowMenu.h"
#include "imageviews/RasterView.h"
#include "imageviews/SamplingDialogs.h"

namespace {

constexpr uint8_t kEnterCharacter = 3;
constexpr uint8_t kReturnCharacter = 13;
constexpr uint8_t kEscapeCharacter = 27;
constexpr uint8_t kBackspaceCharacter = 8;
constexpr uint8_t kFirstArrowCharacter = 28;
constexpr uint8_t kLastArrowCharacter = 31;

// The image menus of the bar (this program's Tools and Size included) and
// the palettes' menus.
constexpr int16_t kGreyedMenus[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 36, 37, 38, 39, 40};

// Without an application the level counts as 1, which is below 3 and so leaves Close and Quit
// enabled.
int16_t ModalLevel() { return gApplication != nullptr ? gApplication->ModalLevel() : 1; }

}  // namespace

TModalBehavior::TModalBehavior(TRasterView* view) : view_(view) { SetIdentifier(kModalBehaviorID); }

void TModalBehavior::HandleSetupMenus() {
  TAttachedHandler::HandleSetupMenus();
  for (int16_t id : kGreyedMenus) EnableWholeMenu(id, MF_GRAYED);
  const TGDialogServices& dialogs = GetTGDialogServices();
  if (dialogs.invalidateFilterMenus) dialogs.invalidateFilterMenus();
  if (dialogs.disablePlugInFilterMenus) dialogs.disablePlugInFilterMenus(true);
  // Set after the greying above, so that these commands have the last word.
  SetCommandEnabled(kZoomInCommand, true);
  SetCommandEnabled(kZoomOutCommand, view_ != nullptr && view_->Zoom() > view_->GetMinZoom());
  DialogMenuSetup(view_);
  SetCommandEnabled(kCloseCommand, ModalLevel() < 3);
  SetCommandEnabled(kQuitCommand, ModalLevel() < 3);
}

int32_t TModalBehavior::HandleMenuCommand(CommandNumber command) {
  if (DialogMenuCommand(view_, command)) return 1;
  return TAttachedHandler::HandleMenuCommand(command);
}

bool TModalBehavior::HandleKey(EventCode code, const void* data) {
  if (data == nullptr || (code != kKeyDownEventCode && code != kControlKeyEventCode)) return false;
  const auto& event = *static_cast<const EventRecord*>(data);
  const uint8_t ch = event.CharacterCode();
  // Ctrl can show in the event code or in the modifiers; either one counts.
  const bool control = code == kControlKeyEventCode || (event.modifiers & kControlModifier) != 0;
  if (control && ch == '.') {
    Cancel();
    return true;
  }
  // Ctrl with a digit is taken and does nothing, so no later handler acts on it.
  if (control && ch >= '0' && ch <= '9') return true;
  switch (ch) {
    case kEnterCharacter:
    case kReturnCharacter: Commit(); return true;
    case kEscapeCharacter:
      // Only the Escape key itself cancels.
      if (event.KeyCode() == kEscapeKeyCode) Cancel();
      return true;
    case kBackspaceCharacter: return true;
    default: return ch >= kFirstArrowCharacter && ch <= kLastArrowCharacter;
  }
}

int32_t TModalBehavior::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (HandleKey(code, data)) return 1;
  return TAttachedHandler::HandleEvent(code, source, data);
}

// The flag is set before Cancel, so Cancel can ask OwnerIsClosing, and a close that comes back
// here from within Cancel returns false instead of cancelling twice.
bool TModalBehavior::OwnerClosing() {
  if (closing_) return false;
  closing_ = true;
  Cancel();
  return true;
}

void InstallModalBehavior(TRasterView* view, TModalBehavior* behaviour) {
  behaviour->SetEnabled(true);
  view->AttachHandler(behaviour);
  if (gApplication != nullptr) gApplication->RaiseModalLevel();
  EnablePaletteControls(false);
}

// The caller still owns the behaviour afterwards.
void RemoveModalBehavior(TRasterView* view, TModalBehavior* behaviour) {
  if (gApplication != nullptr) gApplication->LowerModalLevel();
  view->DetachHandler(behaviour);
  EnablePaletteControls(true);
}
