// Characters of keys (a US keyboard) and accelerator tables.
#include <cstring>
#include <vector>

#include "platform/kernel/Resource.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/WindowManager.h"
#include "platform/user/Message.h"
#include "platform/user/MessageInput.h"

namespace {

// The high bit tells that the key is held; the low bit, read for Caps Lock in TranslateMessage, is
// the toggle.
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The character a key gives, 0 for none.
int CharacterOf(int vk, bool shift, bool ctrl, bool caps) {
  // Letter keys have the codes of the capital letters. Control gives 1 for A up to 26 for Z; Shift
  // and Caps Lock together cancel out and give the small letter.
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  // Comes after the letters, since they alone give a character with Control.
  if (ctrl) return 0;
  // The digit is the index into the shifted characters: Shift+2 gives '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  struct Pair {
    int vk;
    char plain, shifted;
  };
  static const Pair pairs[] = {
      {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},     {VK_BACK, '\b', '\b'},
      {VK_TAB, '\t', '\t'},      {VK_ESCAPE, 27, 27},         {VK_OEM_1, ';', ':'},
      {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},    {VK_OEM_MINUS, '-', '_'},
      {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},        {VK_OEM_3, '`', '~'},
      {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},       {VK_OEM_6, ']', '}'},
      {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},     {VK_ADD, '+', '+'},
      {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},      {VK_DIVIDE, '/', '/'},
  };
  for (const Pair& p : pairs)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

// The key is a virtual-key code when the flags hold FVIRTKEY, otherwise a character code.
struct Accelerator {
  BYTE flags;
  WORD key;
  WORD command;
};

// The popup that holds an item of the command, searched from a menu down,
// with the position of the menu bar's title above it; null when none does.
HMENU PopupHolding(HMENU menu, UINT command, int depth = 0) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      // The limit on depth ends the search even if a menu contains itself.
      if (depth < 8)
        if (HMENU found = PopupHolding(sub, command, depth + 1)) return found;
      continue;
    }
    if (depth > 0 && GetMenuItemID(menu, i) == command) return menu;
  }
  return nullptr;
}

// Sets the menus up as before one opens, when an item of the window's menu
// bar carries the command; false when that item is greyed or disabled.
bool MenuItemAllowsCommand(HWND window, UINT command) {
  HMENU bar = GetMenu(window);
  // Without a menu bar, or while a window has the mouse captured, the command passes with no menu
  // messages sent.
  if (bar == nullptr || GetCapture() != nullptr) return true;
  const int titles = GetMenuItemCount(bar);
  for (int title = 0; title < titles; ++title) {
    HMENU popup = GetSubMenu(bar, title);
    if (popup == nullptr) continue;
    HMENU holder = GetMenuState(popup, command, MF_BYCOMMAND) != UINT(-1) ? PopupHolding(popup, command, 1) : nullptr;
    if (holder == nullptr) continue;
    // The window may grey or enable items while handling these, so the state is read only
    // afterwards. They go from the bar down to the popup holding the item, and the first title
    // that holds the command decides.
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(title, 0));
    if (holder != popup) SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), 0);
    const UINT state = GetMenuState(holder, command, MF_BYCOMMAND);
    // An item removed during those messages has no state left and counts as not allowed.
    return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
  }
  return true;
}

}  // namespace

struct HACCEL__ {
  std::vector<Accelerator> entries;
};

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  const bool sys = message->message == WM_SYSKEYDOWN;
  if (message->message != WM_KEYDOWN && !sys) return FALSE;
  const int vk = int(message->wParam);
  const bool ctrl = Down(VK_CONTROL), alt = Down(VK_MENU);
  // Control and Alt together give no character.
  if (ctrl && alt) return FALSE;
  const int ch = CharacterOf(vk, Down(VK_SHIFT), ctrl, (GetKeyState(VK_CAPITAL) & 1) != 0);
  if (ch == 0) return FALSE;
  MSG character = *message;
  character.message = sys ? WM_SYSCHAR : WM_CHAR;
  character.wParam = WPARAM(BYTE(ch));
  // Goes in front of the posted messages, so the character is taken before anything posted
  // earlier. The copy keeps the key's window, lParam, time and position.
  PostMessageFirst(character);
  return TRUE;
}

// The caller owns the table and frees it with DestroyAcceleratorTable. Null when the resource is
// not found or has no data.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
  HRSRC resource = FindResource(instance, name, MAKEINTRESOURCE(9));
  if (resource == nullptr) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  const DWORD size = SizeofResource(instance, resource);
  if (bytes == nullptr) return nullptr;
  auto* table = new HACCEL__;
  // Entries of 8 bytes, little-endian: flags, key, command, padding.
  for (DWORD at = 0; at + 8 <= size; at += 8) {
    const WORD flags = WORD(bytes[at] | (bytes[at + 1] << 8));
    const WORD key = WORD(bytes[at + 2] | (bytes[at + 3] << 8));
    const WORD command = WORD(bytes[at + 4] | (bytes[at + 5] << 8));
    table->entries.push_back({BYTE(flags & 0x7F), key, command});
    if (flags & 0x80) break;
  }
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  delete table;
  return TRUE;
}

// Answers 1 when an entry matched; the message is then used up and the caller should neither
// translate nor dispatch it.
int TranslateAccelerator(HWND window, HACCEL table, MSG* message) {
  if (window == nullptr || table == nullptr || message == nullptr) return 0;
  const UINT m = message->message;
  const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  const bool character = m == WM_CHAR || m == WM_SYSCHAR;
  if (!key && !character) return 0;
  const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL), alt = Down(VK_MENU);
  for (const Accelerator& a : table->entries) {
    if (a.flags & FVIRTKEY) {
      if (!key || a.key != message->wParam) continue;
      // The modifiers must match exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S.
      if (bool(a.flags & FSHIFT) != shift || bool(a.flags & FCONTROL) != ctrl ||
          bool(a.flags & FALT) != alt)
        continue;
    } else {
      // Shift and Control already show in the character itself, so only Alt is compared.
      if (!character || a.key != message->wParam || bool(a.flags & FALT) != alt) continue;
    }
    // An accelerator of a greyed menu item is taken but gives no command.
    if (IsWindowEnabled(window) && MenuItemAllowsCommand(window, a.command))
      SendMessage(window, WM_COMMAND, MAKEWPARAM(a.command, 1), 0);
    return 1;
  }
  return 0;
}
