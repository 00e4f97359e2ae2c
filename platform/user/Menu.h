#pragma once
// Menus: menu bars and popup menus made of items addressed by 0-based
// position or by command id, the menu bar drawn in a top-level window's
// non-client area, and popup tracking. Nobody sits in front of the virtual
// screen, so tracking asks the installed chooser (tests, a script) which
// command is picked; without one nothing is picked.
#include <functional>
#include <string>

#include "platform/kernel/Module.h"
#include "platform/user/WindowTypes.h"

// Item flags.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_END = 0x0080;  // last item of a level in a menu template
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, with it, every popup it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// With MF_POPUP the id is the popup's handle. The text is copied.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// Inserts before the item named by position (MF_BYPOSITION, -1 appends) or by id.
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// Replaces the item's flags, id and text; a popup it held is no longer its own
// (not destroyed).
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// Removes the item; DeleteMenu also destroys the popup it holds.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Answer the previous state (MF_GRAYED | MF_DISABLED, or MF_CHECKED), -1 when
// there is no such item. By command, submenus are searched too.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);

int GetMenuItemCount(HMENU menu);  // -1 for no menu
// The id of the item at a position; -1 for a popup or no item.
UINT GetMenuItemID(HMENU menu, int position);
// Flags of the item; for a popup its item count in the high byte. -1 when none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies at most size - 1 characters and a zero; answers the count.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);

// The system menu of a top-level window (Restore, Move, Size, Minimize,
// Maximize, separator, Close); with revert the menu is made afresh.
HMENU GetSystemMenu(HWND window, BOOL revert);

// Menu templates (resource type 4): a word of version (0) and a word of
// header size (0), then items: a word of flags (MF_POPUP, MF_END ...), a word
// of id unless MF_POPUP, the text zero-terminated; a popup's items follow it
// up to the one carrying MF_END.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuIndirect(const void* menuTemplate, size_t size);

// Tracks a popup menu. The chooser answers the command picked (0: none).
// Without TPM_RETURNCMD a picked command is posted to the owner as WM_COMMAND
// and the answer is TRUE; with it the answer is the command.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* noDismissArea);
using MenuChooser = std::function<UINT(HMENU menu, int x, int y)>;
void SetMenuChooser(MenuChooser chooser);
// A chooser that picks the item carrying this text (with "&" markers, the
// key part after a tab ignored) in the menu or its submenus.
UINT FindMenuCommandByText(HMENU menu, const std::string& text);

// Opens the popup of title `index` of a window's menu bar as the user would:
// WM_INITMENU and WM_INITMENUPOPUP to the window, then the chooser; a picked
// command is sent as WM_COMMAND. Answers the command or 0.
UINT TrackMenuBarTitle(HWND window, int index);
// The title of a window's menu bar at a screen point (-1 for none).
int MenuBarTitleAt(HWND window, POINT screenPoint);

// Paints menu bars (installed once; windows.cpp calls it for each bar) and
// lets Alt and F10 open the bar from the keyboard.
void InstallMenuBarDrawing();
