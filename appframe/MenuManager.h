#pragma once
// The menu manager: every menu is built from the program's 'CMNU' and 'MNUU'
// resources and kept as one MenuRecord in a global list; the menu bar comes
// from an 'MBAR' resource. Menus are addressed by a 16-bit id, items by a
// 1-based position or by command number. Items added at run time carry the
// encoded command -(menu id x 256 + position).
//
// Encoded commands are kept in 32 bits: menus numbered 128 and above (the
// control popups, the formats menu 10000 ...) then neither wrap nor collide
// with real command numbers, and decoding gives the whole menu id back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"
#include "toolbox/CountedString.h"
#include "toolbox/Memory.h"

using MenuCommand = int32_t;

struct MenuItemInfo {
  int16_t keyCharacter = 0;
  int16_t submenuMarker = 0;  // 27 when the item holds a submenu
  int16_t iconNumber = 0;
  MenuCommand command = 0;
  int16_t submenuId = 0;
  MemoryHandle icon = nullptr;  // the loaded 'cicn' resource, or none
};

struct MenuRecord {
  int16_t id = 0;
  int16_t width = 10;
  int16_t height = 20;
  int16_t permanent = 0;  // 1 for 'CMNU' menus
  MemoryHandle resource = nullptr;
  std::vector<MenuItemInfo> items;  // item n at index n - 1
  HMENU menu = nullptr;
  int16_t enableWord = -1;  // 0: the whole menu is disabled
  CountedString title;
  // A control's own copy of a menu (see DuplicateMenuRecord).
  bool duplicate = false;
  // Popups showing this record (not a copy of their own): while any does,
  // the record is not disposed of.
  int16_t holds = 0;
};

constexpr int16_t kSubmenuMarker = 27;
constexpr int16_t kCheckMark = 18;
constexpr int16_t kMainMenuBarId = 128;
constexpr int16_t kFileTypesMenuId = 5001;
constexpr int16_t kWindowsMenuId = 2000;
constexpr MenuCommand kQuitCommand = 36;
// The word in front of a Control-key shortcut, a plain string of the first
// resource library.
constexpr uint16_t kControlKeyWordString = 113;

// The encoded command of a menu position; decoding gives the menu and position.
constexpr MenuCommand EncodeMenuCommand(int32_t menu, int32_t position) {
  return -(menu * 256 + position);
}

// Start-up and shut-down.
void BuildMenuBar(HWND frame);
void DisposeAllMenus();
int16_t RememberedViewMenuItemCount();

MenuRecord* MenuById(int16_t id);
inline MenuRecord* MenuByIdShort(int16_t id) { return MenuById(id); }
MenuRecord* NewMenuRecord(int16_t id, const CountedString* title);
void DisposeMenuRecord(MenuRecord* record);
// A menu of its own for one control, so that its check marks and changes stay
// its own: the same id, title, items, states and submenus as the record. Look-
// ups by id or command never answer a copy; disposing it leaves the submenus
// to their own records, and disposing the last copy of a menu disposes the
// menu it came from (unless that one is permanent or held). Null without a menu.
MenuRecord* DuplicateMenuRecord(const MenuRecord* record);
// Holds (+1) or lets go of (-1) a record popups share (see MenuRecord::holds).
void HoldMenuRecord(MenuRecord* record, int delta);
MenuRecord* MenuOfWin32Handle(HMENU menu);
inline HMENU MenuWin32Handle(const MenuRecord* record) {
  return record != nullptr ? record->menu : nullptr;
}
// The records in creation order.
const std::vector<std::unique_ptr<MenuRecord>>& MenuList();

// The menu bar of the frame.
void InstallMenuBar(MemoryHandle menuBarResource);
void ClearMenuBar();
void RemoveMenuFromBar(int16_t id);
HWND MenuBarWindow();

class MenuBarState {
 public:
  void Reset() { requested_ = installed_ = 0; }
  void SetRequestedBar(int16_t id) { requested_ = id; }
  int16_t GetRequestedBar() const { return requested_; }
  int16_t GetRequestedBarAgain() const { return requested_; }
  int16_t InstalledBar() const { return installed_; }
  // Installs the requested bar when it differs from the installed one.
  void ApplyMenuBar();

 private:
  int16_t requested_ = 0;
  int16_t installed_ = 0;
};
MenuBarState& GetMenuBarState();

// Commands.
void LocateMenuCommand(MenuCommand command, int32_t& menuId, int32_t& position);
MenuRecord* MenuOfCommand(MenuCommand command, int32_t& menuId, int32_t& position);
MenuCommand CommandOfMenuItem(int32_t menuId, int32_t position);
void GetCommandText(MenuCommand command, CountedString& out);
void SetCommandText(MenuCommand command, const CountedString& text);
void SetCommandTextFromList(MenuCommand command, uint16_t list, uint16_t item);
void SetCommandTextFromListChoice(MenuCommand command, uint16_t list, uint16_t itemA,
                                  uint16_t itemB, bool useB);
// The item at a position (from 1) of the menu bar's first menu takes a new
// command and text (the key text stays) and is enabled; false when there is
// no such menu or item, or the change fails.
bool SetFileMenuItem(int16_t position, MenuCommand command, const CountedString& text);
// The item of the command `from` in the bar's first menu takes the command
// `to` and exactly the text (a key text of its own goes) and is enabled;
// false when there is no such item.
bool ReplaceFileMenuCommand(MenuCommand from, MenuCommand to, const CountedString& text);
void SetCommandEnabled(MenuCommand command, bool enabled);
void SetCommandEnabledAndChecked(MenuCommand command, bool enabled, bool checked);
bool IsCommandEnabled(MenuCommand command);

// Items by position (1-based).
int MenuItemCount(const MenuRecord* record);
void MenuGetItemText(const MenuRecord* record, int position, CountedString& out);
void MenuSetItemText(MenuRecord* record, int position, const CountedString& text);
void MenuGetItemCommand(const MenuRecord* record, int position, MenuCommand& out);
void MenuGetItemMark(const MenuRecord* record, int position, int16_t& out);
void MenuAppendItem(MenuRecord* record, const CountedString& text);
void MenuInsertItem(MenuRecord* record, const CountedString& text, int afterPosition);
void MenuRemoveItem(MenuRecord* record, int position);
void MenuEnableItem(MenuRecord* record, int position);
void MenuDisableItem(MenuRecord* record, int position);
void MenuSetItemHierarchical(MenuRecord* record, int position, int16_t code);
void MenuAttachSubmenu(MenuRecord* record, int position, int16_t menuId);
void MenuPopUpAt(MenuRecord* record, int top, int right);
void AddScrollThumbHeight(MenuRecord* record);
// The DIB header of the item's icon (10 bytes into the 'cicn' data), or null.
const uint8_t* MenuItemIconBitmap(const MenuRecord* record, int position);

// Rows of a popup-menu control's list: 14 high with text and icon at 5 when
// no item has an icon; else from the last item's icon: icon at 8, half its
// height + 2 high, text at 8 + half its width + 8.
void MenuItemLayout(const MenuRecord* record, int& itemHeight, int& textOffset, int& iconOffset);

// Whole menus and the bar.
void EnableMenuTree(HMENU menu, UINT flags, bool recursive);
void EnableMenuBarTitles(HMENU menu);
void EnableWholeMenu(int16_t id, UINT flags);
void MenuDisableTree(HMENU menu);
void DisableAllMenusExceptWindows();
void EnableMenusForModalState();
void MarkMenusChanged();
// The guide window's menu (its "menu" property); for every other window menu 2000.
HMENU MenuOfWindow(HWND window);
int16_t FilterHelpContext(int16_t filter);

// Walks the global list from the first record: null at the end.
class MenuListIterator {
 public:
  MenuRecord* First();
  MenuRecord* Next();

 private:
  size_t next_ = 0;
};

// Raises the unimplemented failure when the low 16 bits are 0 or -1.
int32_t CheckMenuResult(int32_t result);

// Fills the framework's menu services; done by the start-up code.
void RegisterMenuServices();
