/*
 * Greys and enables menu commands from the number of document windows, the menu bar lock and the
 * current guided image view. UpdateMenusForWindowCount fetches the count and ApplyWindowCountRule
 * does the work. The lock is a stored flag, so a change reaches the menus when the rule next runs.
 * Opening commands are greyed here at the limit, but nothing here enables them again below it.
 */
#include "appframe/WindowCountMenus.h"

#include "framework/application/Application.h"
#include "platform/user/Menu.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/GuidedImageView.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"
#include "appframe/WindowAndDialogServices.h"

namespace {

// New, Open, Open As and the place command: greyed in the frame's menu.
constexpr UINT kOpeningCommands[] = {10, 20, 21, 1001};
// Further commands that open a window.
constexpr MenuCommand kWindowCommands[] = {1022, 1062, 1063, -16896};
constexpr UINT kFirstRecentFile = 9856;
constexpr UINT kLastRecentFile = 9859;
constexpr MenuCommand kArrangeCommands[] = {8195, 8196, 8197};
constexpr MenuCommand kCloseAllWindowsCommand = 8198;
constexpr MenuCommand kFirstWindowCommand = 1;

bool gMenuBarLocked = false;

// The menu that holds command 1: its last item is greyed while the bar is
// locked; otherwise a submenu there taller than the screen gets columns.
void UpdateLastItemOfFirstCommandMenu(HMENU bar, bool locked) {
  HMENU menu = bar != nullptr ? FindMenuHoldingCommand(bar, UINT(kFirstWindowCommand)) : nullptr;
  const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
  // GetMenuItemCount gives -1 on failure; leaving here also keeps count - 1 from wrapping as a
  // UINT.
  if (count <= 0) return;
  const UINT last = UINT(count - 1);
  if (locked) {
    EnableMenuItem(menu, last, MF_BYPOSITION | MF_GRAYED);
    return;
  }
  // Null when the last item opens no submenu.
  HMENU submenu = GetSubMenu(menu, int(last));
  if (submenu != nullptr && MenuHeight(submenu) > GetSystemMetrics(SM_CYSCREEN)) BreakLongMenu(submenu);
}

}  // namespace

void SetMenuBarLocked(bool locked) { gMenuBarLocked = locked; }
bool IsMenuBarLocked() { return gMenuBarLocked; }

int GetDocumentWindowCount() {
  const int count = DocumentWindowCount();
  return count < 0 ? 0 : count;
}

bool WindowArrangementAllowed() {
  const GuidedImageViewRecord* view = GuidedCurrentImageView();
  return view == nullptr || view->windowsPlaced == 0;
}

void ApplyWindowCountRule(int documentWindows) {
  // Above modal level 1 the menus stay as they are, unless the bar is live in the dialog.
  if (gApplication != nullptr && gApplication->ModalLevel() > 1 && !MenuBarLiveInDialog()) return;
  HWND frame = GetFrameWindow();
  HMENU bar = frame != nullptr ? GetMenu(frame) : nullptr;
  const bool full = documentWindows >= kDocumentWindowLimit;
  if (full) {
    if (bar != nullptr)
      for (UINT command : kOpeningCommands) EnableMenuItem(bar, command, MF_BYCOMMAND | MF_GRAYED);
    for (MenuCommand command : kWindowCommands) SetCommandEnabled(command, false);
    // A maximised document's system menu takes position 0 and moves the wanted menu to 1.
    HMENU file = bar != nullptr ? GetSubMenu(bar, MenuBarHasSystemItem() ? 1 : 0) : nullptr;
    if (file != nullptr)
      for (UINT command = kFirstRecentFile; command <= kLastRecentFile; ++command)
        EnableMenuItem(file, command, MF_BYCOMMAND | MF_GRAYED);
  }
  const bool locked = IsMenuBarLocked();
  // With one window whose view has windowsPlaced set and no lock, arranging is off while closing
  // all stays on. The lock turns both on even with no windows, and turns command 1 off.
  const bool arrange = (documentWindows >= 1 && WindowArrangementAllowed()) || locked;
  for (MenuCommand command : kArrangeCommands) SetCommandEnabled(command, arrange);
  SetCommandEnabled(kCloseAllWindowsCommand, documentWindows >= 1 || locked);
  SetCommandEnabled(kFirstWindowCommand, !locked);
  UpdateLastItemOfFirstCommandMenu(bar, locked);
}

void UpdateMenusForWindowCount() { ApplyWindowCountRule(GetDocumentWindowCount()); }
