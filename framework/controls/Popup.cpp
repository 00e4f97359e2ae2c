/*
 * Shows a menu of the menu manager as a popup, on a combo box or on a "PopMenu" button, and keeps
 * the 1-based current item in step with that window. ReadClassFields picks the menu, makes the
 * label and the window, and sets the first item. On a combo box the check mark in the menu is the
 * value, so setters mark the item before filling the box, and getters look for the mark. The
 * button is asked by message and counts items from 0. Each menu manager call goes through an
 * optional service and is skipped or given a default when that is not installed.
 */
#include "framework/controls/Popup.h"

#include <string>

#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/WindowManager.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"

namespace {

constexpr const char* kPopMenuClassName = "PopMenu";
constexpr UINT kPopMenuChooseItem = 0x4A6;
constexpr UINT kPopMenuGetCurrent = 0x4D0;
constexpr UINT kPopMenuSetMenu = 0x4E4;
constexpr DWORD kPopMenuChoiceBecomesCurrent = 0x1000;

HWND OwnWindow(const TView* view) { return static_cast<HWND>(view->GetWindowHandle()); }
const ControlServices& Services() { return GetControlServices(); }

}  // namespace

TPopup::~TPopup() {
  // The hold is given back first, while menu_ is still set; HoldSharedMenu does nothing for a null
  // menu.
  HoldSharedMenu(false);
  // The font menu and the menus of small popups stay with the menu manager;
  // a copy of a menu goes with its popup (a menu other popups still show
  // stays with them).
  const bool disposes = ownsMenuCopy_ || (menuId_ != kFontMenuId && TextStyle().size != 9);
  if (menu_ != nullptr && disposes && Services().disposeMenu)
    Services().disposeMenu(menu_);
  menu_ = nullptr;
}

void TPopup::HoldSharedMenu(bool hold) {
  // A repeated request changes nothing, so one popup never adds more than one hold to a menu. A
  // private copy is not held at all, as no other popup shows it.
  if (hold == holdsMenu_ || menu_ == nullptr || ownsMenuCopy_) return;
  if (Services().holdMenu) Services().holdMenu(menu_, hold ? 1 : -1);
  holdsMenu_ = hold;
}

HMENU TPopup::MenuHandle() const {
  return menu_ != nullptr && Services().menuHandle ? Services().menuHandle(menu_) : nullptr;
}

// Clears the other marks first, so that a search for a checked item finds this one. Items count
// from 1 here and from 0 by position in Win32: item 3 is position 2.
void TPopup::CheckOnly(int16_t item) const {
  HMENU menu = MenuHandle();
  if (menu == nullptr) return;
  if (Services().uncheckAllMenuItems) Services().uncheckAllMenuItems(menu);
  CheckMenuItem(menu, UINT(item - 1), MF_BYPOSITION | MF_CHECKED);
}

void TPopup::ReadClassFields(TStreamBase* stream) {
  menuId_ = ReadTemplateShort(stream);
  currentItem_ = ReadTemplateShort(stream);
  labelWidth_ = ReadTemplateShort(stream);

  menu_ = Services().menuById ? Services().menuById(menuId_) : nullptr;
  // The font menu is kept whole for the run; the "PopMenu" control keeps its
  // current item itself.
  if (menu_ != nullptr && menuId_ != kFontMenuId && !UsesPopMenuButton() && Services().duplicateMenu) {
    // If no copy comes back, the popup goes on with the shared menu, which the call below then
    // holds.
    if (PopupMenuRef copy = Services().duplicateMenu(menu_)) {
      menu_ = copy;
      ownsMenuCopy_ = true;
    }
  }
  // This must follow the choice between copy and shared menu, because holding depends on
  // ownsMenuCopy_.
  HoldSharedMenu(true);
  HMENU menu = MenuHandle();
  CountedString label;
  GetLabel(label);
  const bool small = TextStyle().size == 9;
  HFONT font = GetUIFont(UIFontKind());
  const int32_t gap = small ? 4 : 8;
  LongRect frame = GetFrame();
  FrameToWindowClient(this, frame);
  const uint32_t shown = ShownAndDimmedStyle();
  if (labelWidth_ != 0) {
    // The label ends a gap before the popup. With the left edge at 20, a label width of 100 and a
    // gap of 8 it spans 20 to 112, and the popup starts at 120.
    const LongRect at{frame.top + 2, frame.left, frame.bottom, frame.left + labelWidth_ - gap};
    label_ = CreateControlChildWindow(this, kStaticClassName, label.Text(), SS_RIGHT | shown, at,
                                      NextControlIdentifier());
    if (label_ != nullptr) SendMessage(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  const LongRect at{frame.top, frame.left + labelWidth_, frame.bottom, frame.right};
  HWND own = nullptr;
  if (UsesPopMenuButton()) {
    HWND parent = GetControlParentWindow(this);
    // The control takes a pointer to the menu handle as its creation data.
    if (parent != nullptr)
      own = CreateWindowEx(0, kPopMenuClassName, "", WS_CHILD | WS_TABSTOP | kPopMenuChoiceBecomesCurrent | shown,
                           at.left, at.top, at.right - at.left, at.bottom - at.top, parent,
                           reinterpret_cast<HMENU>(intptr_t(NextControlIdentifier())), nullptr, &menu);
    if (own != nullptr) {
      SetWindowHandle(own);
      // The button counts from 0, so current item 1 is sent as 0.
      SendMessage(own, kPopMenuChooseItem, WPARAM(currentItem_ - 1), 1);
    }
  } else {
    own = CreateControlChildWindow(this, kComboBoxClassName, "",
                                   WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | shown, at,
                                   menuId_);
    if (own != nullptr) {
      SetWindowHandle(own);
      // The mark goes into the menu before the combo box is filled from it, and it is also what
      // CurrentItemFromCombo reads back later.
      CheckOnly(currentItem_);
      if (Services().fillComboFromMenu) Services().fillComboFromMenu(own, menu);
    }
  }
  // From here on only the font is left to set, so a popup without a window stops here and lives on
  // its stored item.
  if (own == nullptr) return;
  // The font menu of a double-byte system whose program is not shows its
  // names in the system's own script.
  if (menuId_ == kFontMenuId && GetSystemScriptCode() != 0 && ScriptCodeFromCodePage() == 0 &&
      Services().scriptUIFont)
    font = Services().scriptUIFont();
  SendMessage(own, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void TPopup::GetLabel(CountedString& out) const {
  out = CountedString();
  if (menu_ == nullptr || !Services().menuTitle) return;
  Services().menuTitle(menu_, out);
  if (TextStyle().size != 9) return;
  std::string text = out.ToString();
  const size_t amp = text.find('&');
  if (amp != std::string::npos) text.erase(amp, 1);
  out = CountedString(text);
}

// A mark at position 2 makes item 3 current. With no mark found the stored item stays, raised to 1
// if it was lower, so the result is at least 1.
int16_t TPopup::CurrentItemFromCombo() {
  HMENU menu = MenuHandle();
  const int found = menu != nullptr && Services().findMenuItemWithState
                        ? Services().findMenuItemWithState(menu, 0, MF_CHECKED)
                        : -1;
  if (found >= 0)
    currentItem_ = int16_t(found + 1);
  else if (currentItem_ < 1)
    currentItem_ = 1;
  return currentItem_;
}

int16_t TPopup::GetCurrentItem() {
  HWND own = OwnWindow(this);
  if (own == nullptr) return currentItem_;
  if (UsesPopMenuButton()) {
    // The button answers with a position from 0; adding 1 gives the item number used everywhere
    // else here.
    currentItem_ = int16_t(SendMessage(own, kPopMenuGetCurrent, 0, 1) + 1);
    return currentItem_;
  }
  return CurrentItemFromCombo();
}

int32_t TPopup::GetCommand() {
  // With no window to ask, the command is looked up from the menu id and the stored item.
  // Otherwise the item is read back first, so the command matches what the user last chose.
  if (OwnWindow(this) == nullptr)
    return Services().commandOfMenuItem ? Services().commandOfMenuItem(menuId_, currentItem_) : 0;
  const int16_t item = GetCurrentItem();
  HMENU menu = MenuHandle();
  return menu != nullptr ? int32_t(GetMenuItemID(menu, item - 1)) : 0;
}

void TPopup::GetItemText(int16_t item, CountedString& out) const {
  out = CountedString();
  if (menu_ != nullptr && Services().menuItemText) Services().menuItemText(menu_, item, out);
}

int16_t TPopup::CountItems() const {
  return menu_ != nullptr && Services().menuItemCount ? int16_t(Services().menuItemCount(menu_)) : 0;
}

// The item is stored even without a window, where GetCurrentItem returns it unchanged.
void TPopup::SetCurrentItemOfCombo(int16_t item) {
  currentItem_ = item;
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  CheckOnly(item);
  if (Services().fillComboFromMenu) Services().fillComboFromMenu(own, MenuHandle());
}

void TPopup::SetCurrentItem(int16_t item, bool) {
  if (!UsesPopMenuButton()) {
    SetCurrentItemOfCombo(item);
    return;
  }
  currentItem_ = item;
  if (HWND own = OwnWindow(this)) SendMessage(own, kPopMenuChooseItem, WPARAM(item - 1), 1);
}

void TPopup::SetMenu(PopupMenuRef menu, int16_t item) {
  if (menu != menu_) {
    // The old menu's hold must end before menu_ changes, or it would be taken from the new menu
    // instead.
    HoldSharedMenu(false);
    if (menu_ != nullptr && Services().disposeMenu) Services().disposeMenu(menu_);
    // Cleared before the new menu is held: HoldSharedMenu returns at once while the popup counts
    // as owner of a copy.
    ownsMenuCopy_ = false;
    menu_ = menu;
    HoldSharedMenu(true);
  }
  // A null menu gives id 0, and the check mark, the item count and the item text then do nothing
  // or come back empty.
  menuId_ = menu != nullptr && Services().menuId ? Services().menuId(menu) : 0;
  currentItem_ = item;
  CheckOnly(item);
  HWND own = OwnWindow(this);
  if (own == nullptr) return;
  if (UsesPopMenuButton()) {
    // The button gets the new menu before the item, since the position is meant for that menu.
    SendMessage(own, kPopMenuSetMenu, reinterpret_cast<WPARAM>(MenuHandle()), 1);
    SendMessage(own, kPopMenuChooseItem, WPARAM(item - 1), 1);
  } else if (Services().fillComboFromMenu) {
    Services().fillComboFromMenu(own, MenuHandle());
  }
}

void TPopup::Draw(const LongRect& rect) {
  TValueControl::Draw(rect);
  if (HWND own = OwnWindow(this); own != nullptr && TextStyle().size > 9 && Services().fillComboFromMenu)
    Services().fillComboFromMenu(own, MenuHandle());
}

void TVXPopup::ReadClassFields(TStreamBase* stream) {
  // Size 9 must be set before the base class reads, because the label gap, the font and the
  // removal of '&' from the title all depend on it. IsGuidedPopup still keeps the popup on a combo
  // box.
  ControlTextStyle style = TextStyle();
  style.size = 9;
  SetTextStyle(style);
  TPopup::ReadClassFields(stream);
}
