/*
 * Keeps a list of menu records, each pairing a Win32 menu with a vector that describes its items,
 * and builds a record from its resource when an id is first looked up. Commands lead to a menu and
 * a 1-based position, which the editing functions turn into Win32's 0-based one. Edits that add or
 * remove an item change the Win32 menu and the vector together, since the two are matched by
 * position. The menu bar borrows the popups of the records, so it has to be cleared before they
 * are destroyed. BuildMenuBar must run first, because the bar functions reach the bar through the
 * window it stores.
 */
#include "appframe/MenuManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/commands/MenuServices.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Menu.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

// Changes since the last menu set-up pass (the application object's).
extern int32_t gMenuSetupPending;

namespace {

// Owns the records. Other code holds raw pointers to them, which stay good while the vector grows
// because the records themselves do not move. New records go to the end, even in the middle of
// building another menu.
std::vector<std::unique_ptr<MenuRecord>> gMenus;
HWND gBarWindow = nullptr;
// Loaded from the library once, when the frame still has no menu, and destroyed by
// DisposeAllMenus. MenuOfWindow hands it out for windows other than the guide window.
HMENU gWindowsMenu = nullptr;
// Item count of menu 8 at the end of BuildMenuBar. Items added to that menu later are not in it,
// so it marks where the menu's own items end.
int16_t gViewMenuCount = 0;
std::unique_ptr<MenuBarState> gBarState;

// Compared as uint8_t: where char is signed, the byte 201 reads as -55 and would not match.
constexpr uint8_t kThreeDots = 201;
// Both ends belong to the range. MenuDisableTree leaves the check marks of these commands in
// place.
constexpr MenuCommand kWindowListFirst = 8448;
constexpr MenuCommand kWindowListLast = 8704;

// The single three-dot character at the end of a text is shown as "...",
// unless it is the second byte of a double-byte character.
std::string WithThreeDots(std::string text) {
  if (text.empty() || uint8_t(text.back()) != kThreeDots) return text;
  // For the bytes 0x83 0xC9 the last one equals 201, but 0x83 lies in the lead range 0x81 to 0x9F,
  // so the pair is one character and stays. A text of one byte has no lead byte to look at.
  if (GetSystemScriptCode() != 0 && text.size() > 1) {
    const uint8_t lead = uint8_t(text[text.size() - 2]);
    if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) return text;
  }
  text.pop_back();
  return text + "...";
}

// Takes a 1-based position. The limit excludes the terminating zero, so 255 fills the whole
// buffer. The buffer starts zeroed, so a position the menu does not have gives an empty text.
std::string ItemText(HMENU menu, int position, size_t limit) {
  char buffer[256] = {};
  GetMenuString(menu, UINT(position - 1), buffer, int(std::min<size_t>(limit + 1, sizeof buffer)),
                MF_BYPOSITION);
  return buffer;
}

std::string FirstLibraryString(uint16_t id) {
  char buffer[256] = {};
  LoadString(FirstResourceLibrary(), id, buffer, sizeof buffer);
  return buffer;
}

// The result is signed: the bytes FE FF give -2, and 34 12 give 0x1234.
int16_t ReadLE16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// Whether another record than this one holds the icon (a menu and its copies share them).
bool IconHeldElsewhere(const MenuRecord* record, MemoryHandle icon) {
  for (auto& other : gMenus)
    if (other.get() != record)
      for (const MenuItemInfo& info : other->items)
        if (info.icon == icon) return true;
  return false;
}

// The record must still be in the list here, since IconHeldElsewhere compares it with the others
// to decide whether an icon may be released.
void FreeRecord(MenuRecord* record) {
  for (MenuItemInfo& info : record->items)
    if (info.icon != nullptr && !IconHeldElsewhere(record, info.icon)) ReleaseResourceChecked(info.icon);
  // DestroyMenu also destroys the submenus attached to a menu, so those of a copy are detached
  // first. The walk runs backwards because RemoveMenu moves the later items down by one.
  if (record->duplicate && IsMenu(record->menu)) {
    // The submenus belong to the menu this one was copied from.
    for (int position = GetMenuItemCount(record->menu) - 1; position >= 0; --position)
      if (GetSubMenu(record->menu, position) != nullptr) RemoveMenu(record->menu, UINT(position), MF_BYPOSITION);
  }
  if (record->resource != nullptr) ReleaseResourceChecked(record->resource);
  // The menu may already be gone, destroyed together with a parent menu it was attached to, hence
  // the IsMenu test.
  if (IsMenu(record->menu)) DestroyMenu(record->menu);
}

// Builds the menu of a record from its resource data (the item list).
void BuildItems(MenuRecord* record, const uint8_t* data, int32_t size) {
  // The data is a 16-bit count followed by the items. An item is a zero-terminated text and 12
  // bytes, of which the key character is read at offset 0, the icon number at 6, the command at 8
  // and the submenu id at 10. Numbers have the low byte first.
  if (size < 2) return;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  const int count = ReadLE16(p);
  p += 2;
  // Reads record->permanent, so MenuById has to set that before it calls this function.
  const std::string controlWord = record->permanent ? FirstLibraryString(kControlKeyWordString) : "";
  for (int i = 0; i < count; ++i) {
    const void* zero = std::memchr(p, 0, size_t(end - p));
    // 13 is the terminating zero plus the 12 bytes after it. Data that ends too early stops the
    // loop, and the items built so far stay.
    if (zero == nullptr || end - static_cast<const uint8_t*>(zero) < 13) break;
    std::string text(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(zero) - p);
    p = static_cast<const uint8_t*>(zero) + 1;
    MenuItemInfo info;
    info.keyCharacter = ReadLE16(p);
    info.iconNumber = ReadLE16(p + 6);
    info.command = ReadLE16(p + 8);
    info.submenuId = ReadLE16(p + 10);
    p += 12;
    text = WithThreeDots(text);
    // The key part follows a tab: for key 's' the text gets a tab, the control word and "S".
    // ReplaceItemText and the menuCommandText service rely on that tab to split the text again.
    if (record->permanent && info.keyCharacter != 0) {
      text += '\t';
      text += controlWord;
      text += char(std::toupper(static_cast<unsigned char>(info.keyCharacter)));
    }
    // Builds the submenu now if it has no record yet, which adds to gMenus while this menu is half
    // done. This record is in the list already, so an id that leads back to it finds it instead of
    // starting over. With no such menu the item becomes a plain one.
    MenuRecord* sub = info.submenuId != 0 ? MenuById(info.submenuId) : nullptr;
    if (sub != nullptr) {
      CheckMenuResult(AppendMenu(record->menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub->menu),
                                 text.c_str()));
      info.submenuMarker = kSubmenuMarker;
    } else if (!text.empty() && text[0] == '-') {
      CheckMenuResult(AppendMenu(record->menu, MF_SEPARATOR, UINT_PTR(info.command), nullptr));
    } else {
      CheckMenuResult(AppendMenu(record->menu, MF_STRING, UINT_PTR(UINT(info.command)), text.c_str()));
    }
    // Icon number 5 means the 'cicn' resource 261. The number 0 means no icon.
    if (info.iconNumber != 0) {
      info.icon = GetResourceByTypeAndId(FourCC("cicn"), int16_t(info.iconNumber + 256));
    }
    // Separators get an entry too, so items[position - 1] describes the Win32 item at the same
    // position.
    record->items.push_back(info);
  }
}

// The state flags of an item, for ModifyMenu.
UINT StateOf(HMENU menu, int position) {
  // GetMenuState gives -1 for an item that does not exist, which would read as all flags set, so
  // it is turned into 0. The mask also drops the submenu size that popup items carry in the high
  // byte.
  UINT state = GetMenuState(menu, UINT(position - 1), MF_BYPOSITION);
  return state == UINT(-1) ? 0 : state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
}

// Writes a new text into an item, keeping its key part.
void ReplaceItemText(MenuRecord* record, int position, const std::string& newText) {
  // The label comes from the new text and the key part from the old one: "Open\tA" given the text
  // "Load\tB" becomes "Load\tA". ModifyMenu replaces the flags as well, so the grey and check
  // state is read first and passed back in. An item with a submenu keeps it, and a text that
  // starts with '-' turns the item into a separator.
  if (record == nullptr || position < 1 || position > MenuItemCount(record)) return;
  std::string text = WithThreeDots(newText);
  text = text.substr(0, text.find('\t'));
  const std::string current = ItemText(record->menu, position, 255);
  const size_t tab = current.find('\t');
  if (tab != std::string::npos) text += current.substr(tab);
  const UINT state = StateOf(record->menu, position);
  HMENU popup = GetSubMenu(record->menu, position - 1);
  const UINT at = UINT(position - 1);
  if (!text.empty() && text[0] == '-')
    CheckMenuResult(ModifyMenu(record->menu, at, MF_BYPOSITION | MF_SEPARATOR | state, 0, nullptr));
  else if (popup != nullptr)
    CheckMenuResult(ModifyMenu(record->menu, at, MF_BYPOSITION | MF_POPUP | state,
                               reinterpret_cast<UINT_PTR>(popup), text.c_str()));
  else
    CheckMenuResult(ModifyMenu(record->menu, at, MF_BYPOSITION | MF_STRING | state,
                               UINT_PTR(UINT(CommandOfMenuItem(record->id, position))),
                               text.c_str()));
}

// EnableMenuItem and CheckMenuItem return the item's former state, where 0 is a good answer, and
// -1 for a missing item. CheckMenuResult would take that 0 for a failure.
void CheckItemResult(UINT result) {
  if (result == UINT(-1)) FailUnimplemented();
}

void GreyAllOf(int16_t id) {
  MenuRecord* record = MenuById(id);
  if (record != nullptr) EnableMenuTree(record->menu, MF_GRAYED, false);
}

}  // namespace

// For Win32 calls that return nonzero on success. Just the low 16 bits are tested, so 1 passes
// while 0, -1 and 0x10000 fail. The result is handed back unchanged.
int32_t CheckMenuResult(int32_t result) {
  const int16_t low = int16_t(result & 0xFFFF);
  if (low == 0 || low == -1) FailUnimplemented();
  return result;
}

const std::vector<std::unique_ptr<MenuRecord>>& MenuList() { return gMenus; }
HWND MenuBarWindow() { return gBarWindow; }
int16_t RememberedViewMenuItemCount() { return gViewMenuCount; }

// The list owns the new record; the pointer returned is good until DisposeMenuRecord takes it. The
// menu starts without items.
MenuRecord* NewMenuRecord(int16_t id, const CountedString* title) {
  auto record = std::make_unique<MenuRecord>();
  record->id = id;
  if (title != nullptr) record->title = *title;
  record->menu = CreatePopupMenu();
  MenuRecord* raw = record.get();
  gMenus.push_back(std::move(record));
  return raw;
}

void DisposeMenuRecord(MenuRecord* record) {
  // Popups that show the same menu share its record: the first to go takes
  // it, and the others find it gone.
  auto it = std::find_if(gMenus.begin(), gMenus.end(),
                         [&](const std::unique_ptr<MenuRecord>& r) { return r.get() == record; });
  // The address is looked up in the list before the record is read, so a pointer to a record that
  // is already gone does nothing. Permanent records and held ones stay.
  if (record == nullptr || it == gMenus.end() || record->permanent || record->holds > 0) return;
  // Copied out now, because the record no longer exists after the erase and both values are needed
  // below.
  const bool duplicate = record->duplicate;
  const int16_t id = record->id;
  FreeRecord(record);
  gMenus.erase(it);
  // When the last copy of a menu goes, the menu it came from goes too, as it
  // would have gone with the popups that showed it.
  if (!duplicate) return;
  // Another copy with this id keeps the source alive. The call at the end goes no deeper than one
  // level, as the source is not a duplicate, and it still spares a source that is permanent or
  // held.
  MenuRecord* source = nullptr;
  for (auto& r : gMenus) {
    if (r->id != id) continue;
    if (r->duplicate) return;
    if (source == nullptr) source = r.get();
  }
  if (source != nullptr) DisposeMenuRecord(source);
}

// A record with holds above 0 is refused by DisposeMenuRecord. The count does not drop below 0,
// and a pointer that is not in the list is ignored.
void HoldMenuRecord(MenuRecord* record, int delta) {
  for (auto& r : gMenus)
    if (r.get() == record) r->holds = int16_t(std::max(0, r->holds + delta));
}

// The copy gets a Win32 menu of its own but shares the submenus and icons of the source, which is
// why FreeRecord treats duplicates differently. It has the same id, yet MenuById passes over it
// and returns the source. The resource handle is not passed on.
MenuRecord* DuplicateMenuRecord(const MenuRecord* source) {
  if (source == nullptr || !IsMenu(source->menu)) return nullptr;
  MenuRecord* copy = NewMenuRecord(source->id, &source->title);
  copy->duplicate = true;
  copy->width = source->width;
  copy->height = source->height;
  copy->enableWord = source->enableWord;
  copy->items = source->items;
  const int count = GetMenuItemCount(source->menu);
  for (int position = 0; position < count; ++position) {
    // The state of an item that holds a submenu has the submenu's size in its high byte.
    HMENU sub = GetSubMenu(source->menu, position);
    // For a submenu of 8 items the high byte gives 0x800, the same bit as MF_SEPARATOR. The mask
    // clears it.
    const UINT state = GetMenuState(source->menu, UINT(position), MF_BYPOSITION) & (sub != nullptr ? 0xFFu : ~0u);
    const UINT kept = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    char text[256] = {};
    GetMenuString(source->menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    if (sub != nullptr)
      AppendMenu(copy->menu, MF_POPUP | kept, reinterpret_cast<UINT_PTR>(sub), text);
    else if (state & MF_SEPARATOR)
      AppendMenu(copy->menu, MF_SEPARATOR | kept, GetMenuItemID(source->menu, position), nullptr);
    else
      AppendMenu(copy->menu, MF_STRING | kept, GetMenuItemID(source->menu, position), text);
  }
  return copy;
}

// Returns the loaded menu with this id, or builds it from its resource; null when there is no such
// resource. Merely asking for a menu can therefore load it and its submenus.
MenuRecord* MenuById(int16_t id) {
  for (auto& record : gMenus) {
    if (record->id != id || record->duplicate) continue;
    if (IsMenu(record->menu)) return record.get();
    // The Win32 menu has died, for instance with a parent it was attached to, so the record is
    // dropped and built again below. Clearing the flag lets DisposeMenuRecord accept it. The loop
    // must end here, since the erase invalidates its iterator.
    record->permanent = 0;
    DisposeMenuRecord(record.get());
    break;
  }
  MemoryHandle handle = nullptr;
  bool permanent = true;
  {
    TSavedResourceModule saved;
    SetCurrentResourceModuleRaw(ProgramResourceModule());
    // 'CMNU' is tried before 'MNUU'. A menu found as 'CMNU' becomes permanent: its items show
    // their keys and DisposeMenuRecord leaves it alone.
    handle = GetResourceByTypeAndId(FourCC("CMNU"), id);
    if (handle == nullptr) {
      permanent = false;
      handle = GetResourceByTypeAndId(FourCC("MNUU"), id);
    }
  }
  if (handle == nullptr) return nullptr;
  std::string name;
  int16_t resourceId = 0;
  FourCharCode type = 0;
  GetResourceInfoChecked(handle, &resourceId, &type, &name);
  CountedString title(WithThreeDots(name));
  MenuRecord* record = NewMenuRecord(id, &title);
  record->resource = handle;
  record->permanent = permanent ? 1 : 0;
  // BuildItems walks the data through a raw pointer while submenus and icons load further
  // resources, so the handle stays locked meanwhile.
  LockMemoryHandle(handle);
  BuildItems(record, HandleData(handle), GetResourceSizeChecked(handle));
  UnlockMemoryHandle(handle);
  return record;
}

// Copies are found here too, unlike in MenuById, because a copy has its own Win32 menu.
MenuRecord* MenuOfWin32Handle(HMENU menu) {
  for (auto& record : gMenus)
    if (record->menu == menu) return record.get();
  return nullptr;
}

void BuildMenuBar(HWND frame) {
  InstallMenuBarDrawing();
  // Must be set before InstallMenuBar runs, which finds the bar through this window, as
  // ClearMenuBar does.
  gBarWindow = frame;
  if (GetMenu(frame) == nullptr) {
    SetMenu(frame, CreateMenu());
    gWindowsMenu = LoadMenu(FirstResourceLibrary(), MAKEINTRESOURCE(kWindowsMenuId));
  }
  // Every 'CMNU' menu is built now, in resource order; the control popups
  // ('MNUU') on first use.
  {
    TSavedResourceModule saved;
    SetCurrentResourceModuleRaw(ProgramResourceModule());
    const int16_t count = CountModuleResourcesOfType(FourCC("CMNU"));
    // The ids are gathered first, so the walk by index is over before MenuById starts loading
    // resources.
    std::vector<int16_t> ids;
    for (int16_t n = 1; n <= count; ++n) {
      MemoryHandle handle = GetIndexedModuleResourceOfType(FourCC("CMNU"), n);
      int16_t id = 0;
      if (handle != nullptr && GetResourceInfoChecked(handle, &id, nullptr, nullptr) == 0)
        ids.push_back(id);
    }
    // A menu that an earlier one already pulled in as its submenu is found in the list and not
    // built twice.
    for (int16_t id : ids) MenuById(id);
  }
  MemoryHandle bar = GetResourceByTypeAndId(FourCC("MBAR"), kMainMenuBarId);
  if (bar != nullptr) {
    InstallMenuBar(bar);
    ReleaseResourceChecked(bar);
  }
  DrawMenuBar(frame);
  CountedString fileTypes("File Types");
  // Has no resource and starts empty. Being in the list lets MenuById find it.
  NewMenuRecord(kFileTypesMenuId, &fileTypes);
  gViewMenuCount = int16_t(MenuItemCount(MenuById(8)));
}

void DisposeAllMenus() {
  // Detaches the popups from the bar before the records destroy them.
  ClearMenuBar();
  // DisposeMenuRecord refuses permanent records, and a refused record would stay at the back and
  // keep the loop below from ending. Holds must have been given back before this call for the same
  // reason.
  for (auto& record : gMenus) record->permanent = 0;
  while (!gMenus.empty()) DisposeMenuRecord(gMenus.back().get());
  gMenus.clear();
  if (gWindowsMenu != nullptr) DestroyMenu(gWindowsMenu);
  gWindowsMenu = nullptr;
  gBarState.reset();
}

void ClearMenuBar() {
  HMENU bar = GetMenu(gBarWindow);
  if (bar == nullptr) return;
  int count = GetMenuItemCount(bar);
  // A first title shorter than two characters is the system box of a maximised document, which
  // Windows put there, so it stays. The small buffer is enough to tell the lengths apart.
  int keep = 0;
  if (count > 0) {
    char text[4] = {};
    GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    if (std::strlen(text) < 2) keep = 1;
  }
  // Removed, not deleted: the popups belong to their menu records.
  for (int i = count - 1; i >= keep; --i) CheckMenuResult(RemoveMenu(bar, UINT(i), MF_BYPOSITION));
}

// The record stays in the list, so the menu can be put back in the bar later. A menu not loaded
// yet is built first, then not found in the bar.
void RemoveMenuFromBar(int16_t id) {
  HMENU bar = GetMenu(gBarWindow);
  MenuRecord* record = MenuById(id);
  if (bar == nullptr || record == nullptr) return;
  for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i)
    if (GetSubMenu(bar, i) == record->menu) CheckMenuResult(RemoveMenu(bar, UINT(i), MF_BYPOSITION));
}

void InstallMenuBar(MemoryHandle menuBarResource) {
  if (menuBarResource == nullptr) return;
  MemoryHandle handle = ReloadPurgedResource(menuBarResource);
  // Checked before ClearMenuBar, so a resource that cannot be read leaves the present bar as it
  // is.
  if (handle == nullptr || HandleData(handle) == nullptr) return;
  ClearMenuBar();
  HMENU bar = GetMenu(gBarWindow);
  if (bar == nullptr) return;
  const int32_t size = GetResourceSizeChecked(handle);
  const uint8_t* data = HandleData(handle);
  // A list of 16-bit menu ids that ends at a 0 or at the end of the data; with 7 bytes, the last
  // one is ignored. The ids are copied out before MenuById loads other resources, as the data is
  // not locked.
  std::vector<int16_t> ids;
  for (int32_t at = 0; at + 2 <= size; at += 2) {
    const int16_t id = ReadLE16(data + at);
    if (id == 0) break;
    ids.push_back(id);
  }
  for (int16_t id : ids) {
    MenuRecord* record = MenuById(id);
    // An id without a menu is passed over, and the rest of the bar is still built.
    if (record == nullptr) continue;
    const std::string title = WithThreeDots(record->title.ToString());
    CheckMenuResult(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(record->menu), title.c_str()));
  }
}

void MenuBarState::ApplyMenuBar() {
  // A request of 0 means none. When the resource is missing, installed_ keeps its value, so the
  // next call tries again.
  if (requested_ == 0 || requested_ == installed_) return;
  MemoryHandle bar = GetResourceByTypeAndId(FourCC("MBAR"), requested_);
  if (bar == nullptr) return;
  InstallMenuBar(bar);
  ReleaseResourceChecked(bar);
  installed_ = requested_;
  DrawMenuBar(gBarWindow);
}

// Made on first use. DisposeAllMenus destroys the object, so a reference must not be kept beyond
// that.
MenuBarState& GetMenuBarState() {
  if (!gBarState) gBarState = std::make_unique<MenuBarState>();
  return *gBarState;
}

void LocateMenuCommand(MenuCommand command, int32_t& menuId, int32_t& position) {
  // A negative command holds its own place: -2051 gives 2051 = 8 * 256 + 3, thus menu 8, position
  // 3. Position 0 stands for the menu as a whole. The 64-bit negation also copes with the lowest
  // int32_t.
  if (command < 0) {
    const int64_t n = -int64_t(command);
    menuId = int32_t(n >> 8);
    position = int32_t(n & 255);
    return;
  }
  // Other commands are searched in the loaded menus. The first menu that has the command wins, and
  // within it the last such item. With no match both results are -1.
  for (auto& record : gMenus) {
    if (record->duplicate) continue;
    for (size_t i = record->items.size(); i > 0; --i) {
      if (record->items[i - 1].command == command) {
        menuId = record->id;
        position = int32_t(i);
        return;
      }
    }
  }
  menuId = -1;
  position = -1;
}

MenuRecord* MenuOfCommand(MenuCommand command, int32_t& menuId, int32_t& position) {
  LocateMenuCommand(command, menuId, position);
  // Turns away the -1 of a failed search and ids that would not survive the cast to int16_t.
  if (menuId <= 0 || menuId > 32767) return nullptr;
  return MenuById(int16_t(menuId));
}

// Unlike MenuById this does not load a menu: for one that is not in the list the command is
// encoded from the id and position. A position outside the items of a known menu gives -1.
MenuCommand CommandOfMenuItem(int32_t menuId, int32_t position) {
  MenuRecord* record = nullptr;
  for (auto& r : gMenus)
    if (r->id == menuId && !r->duplicate && IsMenu(r->menu)) record = r.get();
  if (record == nullptr) return EncodeMenuCommand(menuId, position);
  if (position < 1 || size_t(position) > record->items.size()) return -1;
  return record->items[size_t(position - 1)].command;
}

// The text still has its '&' and its key part, and is cut at 128 characters. It is empty when the
// command has no item, as for position 0.
void GetCommandText(MenuCommand command, CountedString& out) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  out = CountedString();
  if (record == nullptr || position < 1 || position > MenuItemCount(record)) return;
  out = CountedString(ItemText(record->menu, position, 128));
}

void SetCommandText(MenuCommand command, const CountedString& text) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  if (record != nullptr) ReplaceItemText(record, position, text.ToString());
}

namespace {

// The first menu of the bar: past the system box of a maximised document.
MenuRecord* FirstBarMenu() {
  // Without a bar GetMenuItemCount gives -1, so the loop does not run.
  HMENU bar = gBarWindow != nullptr ? GetMenu(gBarWindow) : nullptr;
  HMENU first = nullptr;
  for (int title = 0; title < GetMenuItemCount(bar) && first == nullptr; ++title) {
    char name[4] = {};
    GetMenuString(bar, UINT(title), name, sizeof name, MF_BYPOSITION);
    if (std::strlen(name) >= 2) first = GetSubMenu(bar, title);
  }
  return MenuOfWin32Handle(first);
}

}  // namespace

bool ReplaceFileMenuCommand(MenuCommand from, MenuCommand to, const CountedString& text) {
  MenuRecord* record = FirstBarMenu();
  if (record == nullptr) return false;
  int16_t at = 0;
  for (size_t i = 0; i < record->items.size() && at == 0; ++i)
    if (record->items[i].command == from) at = int16_t(i + 1);
  if (at == 0) return false;
  return IgnoreFailure([&] {
    // Drops the grey flags but keeps the check mark. The text goes in as given, so in contrast to
    // ReplaceItemText an old key part is not kept.
    const UINT state = StateOf(record->menu, at) & ~UINT(MF_GRAYED | MF_DISABLED);
    record->items[size_t(at - 1)].command = to;
    CheckMenuResult(ModifyMenu(record->menu, UINT(at - 1), MF_BYPOSITION | MF_STRING | state, UINT_PTR(UINT(to)),
                               text.ToString().c_str()));
    CheckItemResult(EnableMenuItem(record->menu, UINT(at - 1), MF_BYPOSITION | MF_ENABLED));
  });
}

bool SetFileMenuItem(int16_t position, MenuCommand command, const CountedString& text) {
  MenuRecord* record = FirstBarMenu();
  // Items with a submenu are refused, since ReplaceItemText would keep their popup and the command
  // would have no effect.
  if (record == nullptr || position < 1 || position > MenuItemCount(record) ||
      GetSubMenu(record->menu, position - 1) != nullptr)
    return false;
  return IgnoreFailure([&] {
    // Must come before ReplaceItemText, which takes the number for the Win32 item from this entry.
    if (size_t(position) <= record->items.size()) record->items[size_t(position - 1)].command = command;
    ReplaceItemText(record, position, text.ToString());
    CheckItemResult(EnableMenuItem(record->menu, UINT(position - 1), MF_BYPOSITION | MF_ENABLED));
  });
}

void SetCommandTextFromList(MenuCommand command, uint16_t list, uint16_t item) {
  SetCommandText(command, CountedString(IndexedString(list, item)));
}

void SetCommandTextFromListChoice(MenuCommand command, uint16_t list, uint16_t itemA,
                                  uint16_t itemB, bool useB) {
  SetCommandTextFromList(command, list, useB ? itemB : itemA);
}

void SetCommandEnabled(MenuCommand command, bool enabled) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  if (record == nullptr) return;
  const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
  // This one is found by its command number in the Win32 menu. The others go by position, where 0
  // means the direct items of the whole menu.
  if (command == kQuitCommand) {
    CheckItemResult(EnableMenuItem(record->menu, UINT(command), MF_BYCOMMAND | state));
  } else if (position == 0) {
    EnableMenuTree(record->menu, state, false);
  } else {
    CheckItemResult(EnableMenuItem(record->menu, UINT(position - 1), MF_BYPOSITION | state));
  }
}

void SetCommandEnabledAndChecked(MenuCommand command, bool enabled, bool checked) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  // Position 0, a whole menu, has no check mark and is left alone, enabled state included.
  if (record == nullptr || position < 1) return;
  CheckItemResult(CheckMenuItem(record->menu, UINT(position - 1),
                                MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED)));
  SetCommandEnabled(command, enabled);
}

bool IsCommandEnabled(MenuCommand command) {
  int32_t id = 0, position = 0;
  MenuRecord* record = MenuOfCommand(command, id, position);
  // A zero enableWord counts as disabled for the whole menu, whatever the item's own state.
  // Position 0 gives false too.
  if (record == nullptr || record->enableWord == 0 || position < 1) return false;
  const UINT state = GetMenuState(record->menu, UINT(position - 1), MF_BYPOSITION);
  return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

int MenuItemCount(const MenuRecord* record) {
  return record == nullptr ? 0 : std::max(0, GetMenuItemCount(record->menu));
}

// Removes the '&' marks but keeps the key part: "&Open\tA" gives "Open\tA".
void MenuGetItemText(const MenuRecord* record, int position, CountedString& out) {
  out = CountedString();
  if (record == nullptr) return;
  std::string text = ItemText(record->menu, position, 255);
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  out = CountedString(text);
}

void MenuSetItemText(MenuRecord* record, int position, const CountedString& text) {
  ReplaceItemText(record, position, text.ToString());
}

void MenuGetItemCommand(const MenuRecord* record, int position, MenuCommand& out) {
  out = 0;
  if (record == nullptr) return;
  if (GetSubMenu(record->menu, position - 1) != nullptr) {
    out = kSubmenuMarker;
    return;
  }
  // The cast restores encoded commands, which Win32 returns as unsigned: 0xFFFFF7FD becomes -2051.
  // A missing item gives -1.
  out = MenuCommand(int32_t(GetMenuItemID(record->menu, position - 1)));
}

void MenuGetItemMark(const MenuRecord* record, int position, int16_t& out) {
  out = 0;
  if (record == nullptr || position < 1 || position > MenuItemCount(record)) return;
  const MenuItemInfo* info =
      size_t(position) <= record->items.size() ? &record->items[size_t(position - 1)] : nullptr;
  if (GetSubMenu(record->menu, position - 1) != nullptr && info != nullptr) {
    // An item with a submenu reports the submenu's id in place of a mark.
    out = info->submenuId;
    return;
  }
  if (GetMenuState(record->menu, UINT(position - 1), MF_BYPOSITION) & MF_CHECKED) out = kCheckMark;
}

void MenuAppendItem(MenuRecord* record, const CountedString& text) {
  if (record == nullptr) return;
  const int position = MenuItemCount(record) + 1;
  // The command is made from the place the item is about to take: with two items present it is
  // encoded for position 3.
  const MenuCommand command = EncodeMenuCommand(record->id, position);
  const std::string s = WithThreeDots(text.ToString());
  if (!s.empty() && s[0] == '-')
    CheckMenuResult(AppendMenu(record->menu, MF_SEPARATOR, 0, nullptr));
  else
    CheckMenuResult(AppendMenu(record->menu, MF_STRING, UINT_PTR(UINT(command)), s.c_str()));
  MenuItemInfo info;
  info.command = command;
  record->items.push_back(info);
}

void MenuInsertItem(MenuRecord* record, const CountedString& text, int afterPosition) {
  if (record == nullptr) return;
  // 0 inserts before the first item, and a value beyond the end appends.
  afterPosition = std::clamp(afterPosition, 0, MenuItemCount(record));
  const MenuCommand command = EncodeMenuCommand(record->id, afterPosition + 1);
  const std::string s = WithThreeDots(text.ToString());
  if (!s.empty() && s[0] == '-')
    CheckMenuResult(InsertMenu(record->menu, UINT(afterPosition), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  else
    CheckMenuResult(InsertMenu(record->menu, UINT(afterPosition), MF_BYPOSITION | MF_STRING,
                               UINT_PTR(UINT(command)), s.c_str()));
  MenuItemInfo info;
  info.command = command;
  const size_t at = std::min(size_t(afterPosition), record->items.size());
  // The items behind the new one move by a position but keep the command numbers they had.
  record->items.insert(record->items.begin() + ptrdiff_t(at), info);
}

void MenuRemoveItem(MenuRecord* record, int position) {
  if (record == nullptr || position < 1 || position > MenuItemCount(record)) return;
  // RemoveMenu detaches a submenu without destroying it, so the submenu's own record stays usable.
  CheckMenuResult(RemoveMenu(record->menu, UINT(position - 1), MF_BYPOSITION));
  if (size_t(position) <= record->items.size()) {
    MenuItemInfo& info = record->items[size_t(position - 1)];
    if (info.icon != nullptr) ReleaseResourceChecked(info.icon);
    record->items.erase(record->items.begin() + (position - 1));
  }
}

void MenuEnableItem(MenuRecord* record, int position) {
  if (record == nullptr) return;
  // Position 0 just sets the word that IsCommandEnabled and MenuDisableTree read; the state of the
  // items does not change.
  if (position == 0) {
    record->enableWord = 1;
    return;
  }
  CheckItemResult(EnableMenuItem(record->menu, UINT(position - 1), MF_BYPOSITION | MF_ENABLED));
}

void MenuDisableItem(MenuRecord* record, int position) {
  if (record == nullptr) return;
  // Position 0 greys the direct items and leaves enableWord as it is.
  if (position == 0) {
    EnableMenuTree(record->menu, MF_GRAYED, false);
    return;
  }
  CheckItemResult(EnableMenuItem(record->menu, UINT(position - 1), MF_BYPOSITION | MF_GRAYED));
}

void MenuSetItemHierarchical(MenuRecord* record, int position, int16_t code) {
  if (record == nullptr || position < 1 || size_t(position) > record->items.size()) return;
  MenuItemInfo& info = record->items[size_t(position - 1)];
  // First of two steps: the marker changes nothing in the Win32 menu but allows MenuAttachSubmenu
  // to attach a menu afterwards. Another code makes the item a plain one again.
  if (code == kSubmenuMarker) {
    info.submenuMarker = kSubmenuMarker;
    return;
  }
  info.submenuMarker = 0;
  info.submenuId = 0;
  if (GetSubMenu(record->menu, position - 1) != nullptr) {
    const std::string text = ItemText(record->menu, position, 255);
    const UINT state = StateOf(record->menu, position);
    // Replacing an item that has a submenu makes Windows destroy that submenu. MenuById notices
    // the dead menu and builds it anew when it is next asked for.
    CheckMenuResult(ModifyMenu(record->menu, UINT(position - 1), MF_BYPOSITION | MF_STRING | state,
                               UINT_PTR(UINT(info.command)), text.c_str()));
  }
}

void MenuAttachSubmenu(MenuRecord* record, int position, int16_t menuId) {
  if (record == nullptr || position < 1 || size_t(position) > record->items.size()) return;
  CheckMenuItem(record->menu, UINT(position - 1), MF_BYPOSITION | MF_UNCHECKED);
  MenuItemInfo& info = record->items[size_t(position - 1)];
  // Menu id 0 detaches the submenu and clears the marker, so the marker must be set again before
  // another one is attached.
  if (menuId == 0) {
    MenuSetItemHierarchical(record, position, 0);
    return;
  }
  if (info.submenuMarker != kSubmenuMarker) return;
  MenuRecord* sub = MenuById(menuId);
  if (sub == nullptr) return;
  // Read before ModifyMenu, which replaces text and flags together. The text includes the key
  // part, so that survives.
  const std::string text = ItemText(record->menu, position, 255);
  const UINT state = StateOf(record->menu, position) & ~MF_CHECKED;
  CheckMenuResult(ModifyMenu(record->menu, UINT(position - 1), MF_BYPOSITION | MF_POPUP | state,
                             reinterpret_cast<UINT_PTR>(sub->menu), text.c_str()));
  info.submenuId = menuId;
}

void MenuPopUpAt(MenuRecord* record, int top, int right) {
  if (record == nullptr) return;
  // A square of 15 by 15 with its upper right corner at the given point: right 100 and top 20 give
  // 85 to 100 across and 20 to 35 down.
  const RECT rect{right - 15, top, right, top + 15};
  TrackPopupMenuAt(gBarWindow, record->menu, rect, 1);
}

void AddScrollThumbHeight(MenuRecord* record) {
  if (record != nullptr) record->height = int16_t(record->height + GetSystemMetrics(SM_CYVTHUMB));
}

const uint8_t* MenuItemIconBitmap(const MenuRecord* record, int position) {
  if (record == nullptr || position < 1 || size_t(position) > record->items.size()) return nullptr;
  MemoryHandle icon = record->items[size_t(position - 1)].icon;
  // Needs the 10 bytes in front of the header plus the 12 header bytes MenuItemLayout reads. The
  // pointer leads into the resource's data and is good only as long as that stays in place.
  if (icon == nullptr || HandleData(icon) == nullptr || GetResourceSizeChecked(icon) < 10 + 12)
    return nullptr;
  return HandleData(icon) + 10;
}

void MenuItemLayout(const MenuRecord* record, int& itemHeight, int& textOffset, int& iconOffset) {
  itemHeight = 14;
  textOffset = 5;
  iconOffset = 5;
  if (record == nullptr) return;
  // The last item with an icon sets the measures for the whole menu; without one the defaults
  // above stand. A header with width 32 and height 32 gives an item height of 18, an icon offset
  // of 8 and a text offset of 32.
  for (size_t position = record->items.size(); position > 0; --position) {
    const uint8_t* header = MenuItemIconBitmap(record, int(position));
    if (header == nullptr) continue;
    // Put together byte by byte, low byte first, so the header may lie at an odd address.
    const int width = int(int32_t(uint32_t(header[4]) | (uint32_t(header[5]) << 8) |
                                  (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 24)));
    const int height = int(int32_t(uint32_t(header[8]) | (uint32_t(header[9]) << 8) |
                                   (uint32_t(header[10]) << 16) | (uint32_t(header[11]) << 24)));
    iconOffset = 8;
    itemHeight = height / 2 + 2;
    textOffset = 8 + width / 2 + 8;
    return;
  }
}

void EnableMenuTree(HMENU menu, UINT flags, bool recursive) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (recursive) {
      if (HMENU sub = GetSubMenu(menu, i)) EnableMenuTree(sub, flags, true);
    }
    // Other flags are masked out. MF_ENABLED is 0, so passing it enables the items.
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (flags & (MF_GRAYED | MF_DISABLED)));
  }
}

void EnableMenuBarTitles(HMENU menu) { EnableMenuTree(menu, MF_ENABLED, false); }

void EnableWholeMenu(int16_t id, UINT flags) {
  MenuRecord* record = MenuById(id);
  if (record != nullptr) EnableMenuTree(record->menu, flags, false);
}

void MenuDisableTree(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return;
  int first = 0, last = count - 1;
  char text[4] = {};
  GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
  // With the system box of a maximised document in front, that box and the last item are left
  // alone: of 5 items, indexes 1 to 3 are handled.
  if (std::strlen(text) < 2) {
    first = 1;
    last = count - 2;
  }
  for (int i = first; i <= last; ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    const UINT id = GetMenuItemID(menu, i);
    const MenuCommand command = MenuCommand(int32_t(id));
    // Negative commands and the -1 of an item with a submenu lie outside the window list, so their
    // check marks go.
    if ((state & MF_CHECKED) && (command < kWindowListFirst || command > kWindowListLast))
      CheckMenuItem(menu, UINT(i), MF_BYPOSITION | MF_UNCHECKED);
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | MF_GRAYED);
    if (HMENU sub = GetSubMenu(menu, i)) {
      MenuRecord* record = MenuOfWin32Handle(sub);
      // Goes down just into menus with a zero enableWord or an id from 1 to 63. For the others
      // greying the item that opens them has to do.
      if (record != nullptr && (record->enableWord == 0 || (record->id >= 1 && record->id <= 63)))
        MenuDisableTree(sub);
    }
  }
}

void DisableAllMenusExceptWindows() {
  MenuDisableTree(GetMenu(gBarWindow));
  // Greyed by id, so this works whether or not the bar shows these menus.
  for (int16_t id = 36; id <= 46; ++id) GreyAllOf(id);
  GreyAllOf(30);
}

void EnableMenusForModalState() {
  HMENU bar = GetMenu(gBarWindow);
  if (bar != nullptr) EnableMenuBarTitles(bar);
  const bool live = MenuBarLiveInDialog();
  // At level 2 or above without a live bar, nothing beyond the titles is enabled. With a live bar
  // the four commands below are greyed, and so are menus 36 to 46.
  if (ApplicationModalLevel() < 2 || live) {
    for (MenuCommand command : {10258, 8960, 8961, 8962}) SetCommandEnabled(command, !live);
    SetCommandEnabled(8198, true);
    SetCommandEnabled(9986, true);
    if (live)
      for (int16_t id = 36; id <= 46; ++id) GreyAllOf(id);
  }
}

void MarkMenusChanged() {
  // Moves 0 to 1 and leaves a count that is already higher alone.
  if (gMenuSetupPending == 0) gMenuSetupPending = 1;
}

HMENU MenuOfWindow(HWND window) {
  // The null test matters when there is no guide window: a null window would then compare equal to
  // it.
  if (window != nullptr && window == GetGuideWindow()) return static_cast<HMENU>(GetProp(window, "menu"));
  return gWindowsMenu;
}

// Several filters share a topic, such as 9 and 20 with 2638. Numbers without one, such as 6, give
// 0.
int16_t FilterHelpContext(int16_t filter) {
  switch (filter) {
    case 1: case 2: case 3: return 2603;
    case 4: return 2617;
    case 5: return 2619;
    case 7: case 8: case 10: return 2637;
    case 9: case 20: return 2638;
    case 11: return 2639;
    case 12: return 2625;
    case 13: case 28: return 2643;
    case 18: return 2604;
    case 21: return 2641;
    case 22: return 2618;
    case 23: return 2640;
    case 25: return 2628;
    case 26: return 2626;
    case 29: return 2605;
    case 30: return 2620;
    case 31: return 2622;
    default: return 0;
  }
}

MenuRecord* MenuListIterator::First() {
  next_ = 0;
  return Next();
}

// Walks by index, so menus added during the walk are met as well. Removing a record already passed
// moves the rest down and makes the walk miss one. Copies are included.
MenuRecord* MenuListIterator::Next() {
  if (next_ >= gMenus.size()) return nullptr;
  return gMenus[next_++].get();
}

void RegisterMenuServices() {
  GetMenuServices().setCommandEnabled = [](int32_t command, bool enabled) {
    SetCommandEnabled(command, enabled);
  };
  FailureServices().menuCommandText = [](int16_t command) {
    CountedString text;
    GetCommandText(command, text);
    std::string s = text.ToString();
    // The key part has to go first, or the three dots would not be at the end: "Save &As...\tA"
    // becomes "Save As".
    s = s.substr(0, s.find('\t'));
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
    return s;
  };
}
