/*
 * Turns a guided request for a photo into an acquire command for one module, or into an opened
 * file. The dialog appends one menu item for each module of AcquireMenuList in list order, so
 * pop-up item n stands for At(n - 1) as long as nothing precedes those items in the menu. A named
 * source is looked up in the same list first, and the dialog is the fallback when several modules
 * remain to choose from. The drive search is independent of the modules and ends at the first file
 * found.
 */
#include "guided/AcquireListDialog.h"

#include <string>

#include "framework/controls/ControlServices.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/DialogView.h"
#include "guided/GuideEngine.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/menus/PlugInMenu.h"
#include "appframe/DocumentOpening.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr FourCharCode kDialogItem = FourCC("dlog");
constexpr FourCharCode kOKItem = FourCC("ok  ");
constexpr FourCharCode kCancelKey = FourCC("cncl");
constexpr FourCharCode kDoneKey = FourCC("done");
constexpr FourCharCode kSourcesItem = FourCC("cpop");

// A null module gives an empty name instead of a failure, so it still takes up its item number in
// the pop-up.
CountedString ModuleName(const PlugInModule* module) {
  CountedString name;
  if (module != nullptr) module->GetName(name);
  return name;
}

}  // namespace

void TVXAcquireListDialog::Close() {
  // Before its items go, the pop-up's menu loses the sources, last first.
  const ControlServices& services = GetControlServices();
  PopupMenuRef menu = sources_ != nullptr ? sources_->GetMenu() : nullptr;
  // The count is asked again on each pass because every removal shortens the menu: with 3 sources
  // added to an empty menu, items 3, 2 and 1 go.
  if (menu != nullptr && services.menuItemCount && services.removeMenuItem)
    for (; added_ > 0; --added_) services.removeMenuItem(menu, services.menuItemCount(menu));
  // Cleared so that a second Close finds neither a menu nor items to remove.
  added_ = 0;
  sources_ = nullptr;
  TTGDialog::Close();
}

TView* TVXAcquireListDialog::FindSubView(FourCharCode identifier) {
  return TTGDialog::FindSubView(identifier == kDoneKey ? kCancelKey : identifier);
}

void TVXAcquireListDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  unused_ = nullptr;
  if (auto* view = dynamic_cast<TDialogView*>(FindSubView(kDialogItem))) view->SetDefaultItem(kOKItem);
  sources_ = dynamic_cast<TPopup*>(FindSubView(kSourcesItem));
  // The pop-up is used unchecked from here on, which relies on RaiseFailure not returning.
  if (sources_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  PopupMenuRef menu = sources_->GetMenu();
  const PlugInMenu& list = AcquireMenuList();
  if (menu != nullptr && GetControlServices().appendMenuItem) {
    for (size_t i = 0; i < list.Count(); ++i) {
      GetControlServices().appendMenuItem(menu, ModuleName(list.At(i)));
      ++added_;
    }
  }
  sources_->SetMenu(menu, 1);
  sources_->SetCurrentItem(1, false);
}

void RunAcquireListDialog() {
  int32_t ended = 0;
  int16_t chosen = 0;
  {
    TTemplateWindow window(kAcquireListDialogView);
    auto* dialog = dynamic_cast<TVXAcquireListDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kMemFullErr, 0);
    dialog->CenterOnScreen(true, true);
    ended = dialog->RunModalDialog();
    // Read while the dialog still exists: Close clears sources_, and the window goes at the end of
    // this block.
    if (ended == int32_t(kOKItem)) chosen = dialog->Sources()->GetCurrentItem();
  }
  const PlugInMenu& list = AcquireMenuList();
  // Item 1 is made current even when no module is installed; the count check then stops OK from
  // indexing an empty list.
  if (ended != int32_t(kOKItem) || chosen < 1 || size_t(chosen) > list.Count()) return;
  PostAcquireCommand(list.At(size_t(chosen - 1)));
}

void AcquireFromNamedSource(uint16_t item) {
  const std::string wanted = IndexedString(kNamedSourceList, item);
  const PlugInMenu& list = AcquireMenuList();
  for (size_t i = 0; i < list.Count(); ++i) {
    if (CompareTextLikeSystem(ModuleName(list.At(i)).ToString().c_str(), wanted.c_str(), true) == 0) {
      PostAcquireCommand(list.At(i));
      return;
    }
  }
  // The name stands for a kind of source (a scanner, a camera), not for one
  // module: the one installed serves, and of several the person chooses.
  if (list.Count() == 1)
    PostAcquireCommand(list.At(0));
  else if (list.Count() > 1)
    RunAcquireListDialog();
  else
    GuideAlert(kNoSuchSourceAlert);
}

void OpenFileFromVolumes(uint16_t item) {
  constexpr int32_t kOpenPathCommand = 31568;
  const std::string relative = IndexedString(kDriveFileList, item);
  if (!relative.empty()) {
    // Every drive letter is tried: a missing drive between two present ones
    // does not end the search.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string root = std::string(1, letter) + ":\\";
      const UINT type = GetDriveType(root.c_str());
      if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) continue;
      const std::string path = root + relative;
      const DWORD attributes = GetFileAttributes(path.c_str());
      // A directory of that name does not count as the file, and a drive whose attributes cannot
      // be read is skipped.
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      OpenDocumentFromCommand(kOpenPathCommand, 0, path);
      return;
    }
  }
  GuideAlert(kFileNotOnDrivesAlert);
}
