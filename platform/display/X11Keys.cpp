/*
 * Turns X keysyms and typed characters into virtual keys, and keysyms into UTF-8 text. The three
 * functions keep no state and don't call one another, so they can be used in any order. The two
 * key lookups report failure through a default X11Key, whose virtualKey is 0, and the text lookup
 * through an empty string.
 */
#include "platform/display/X11Keys.h"

#include <X11/keysym.h>

#include <cstring>

#include "platform/kernel/CodePage.h"
#include "platform/user/WindowTypes.h"

X11Key KeyOfKeysym(uint32_t keysym) {
  // Both ranges run without gaps, so the offset carries over: XK_F5 is 4 past XK_F1 and gives
  // VK_F1 + 4. F13 and above reach the default and give 0.
  if (keysym >= XK_F1 && keysym <= XK_F12) return {int(VK_F1 + (keysym - XK_F1))};
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return {int(VK_NUMPAD0 + (keysym - XK_KP_0))};
  switch (keysym) {
    case XK_BackSpace: return {VK_BACK};
    // Shift+Tab usually arrives as XK_ISO_Left_Tab, so both must map to the one key.
    case XK_Tab: case XK_ISO_Left_Tab: return {VK_TAB};
    case XK_Return: return {VK_RETURN};
    // Shares VK_RETURN with the main key; only the extended flag tells them apart.
    case XK_KP_Enter: return {VK_RETURN, true};
    case XK_Escape: return {VK_ESCAPE};
    case XK_space: return {VK_SPACE};
    case XK_Pause: return {VK_PAUSE};
    case XK_Caps_Lock: return {VK_CAPITAL};
    case XK_Num_Lock: return {VK_NUMLOCK, true};
    case XK_Shift_L: case XK_Shift_R: return {VK_SHIFT};
    case XK_Control_L: return {VK_CONTROL};
    case XK_Control_R: return {VK_CONTROL, true};
    case XK_Alt_L: case XK_Meta_L: return {VK_MENU};
    case XK_Alt_R: case XK_Meta_R: return {VK_MENU, true};
    case XK_Home: return {VK_HOME, true};
    case XK_End: return {VK_END, true};
    case XK_Prior: return {VK_PRIOR, true};
    case XK_Next: return {VK_NEXT, true};
    case XK_Left: return {VK_LEFT, true};
    case XK_Up: return {VK_UP, true};
    case XK_Right: return {VK_RIGHT, true};
    case XK_Down: return {VK_DOWN, true};
    case XK_Insert: return {VK_INSERT, true};
    case XK_Delete: return {VK_DELETE, true};
    case XK_Help: return {VK_HELP};
    case XK_Clear: case XK_KP_Begin: return {VK_CLEAR};
    // The keypad without Num Lock: the cursor keys, not extended.
    case XK_KP_Home: return {VK_HOME};
    case XK_KP_End: return {VK_END};
    case XK_KP_Prior: return {VK_PRIOR};
    case XK_KP_Next: return {VK_NEXT};
    case XK_KP_Left: return {VK_LEFT};
    case XK_KP_Up: return {VK_UP};
    case XK_KP_Right: return {VK_RIGHT};
    case XK_KP_Down: return {VK_DOWN};
    case XK_KP_Insert: return {VK_INSERT};
    case XK_KP_Delete: return {VK_DELETE};
    case XK_KP_Multiply: return {VK_MULTIPLY};
    case XK_KP_Add: return {VK_ADD};
    case XK_KP_Subtract: return {VK_SUBTRACT};
    case XK_KP_Decimal: return {VK_DECIMAL};
    case XK_KP_Divide: return {VK_DIVIDE, true};
    default: return {};
  }
}

// Tries letters, digits and space, then the shifted digit row, then the punctuation pairs.
// Characters outside ASCII match nothing and give 0.
X11Key KeyOfCharacter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return {c - 'a' + 'A'};
  if (c >= 'A' && c <= 'Z') return {int(c), false, true};
  if (c >= '0' && c <= '9') return {int(c)};
  if (c == ' ') return {VK_SPACE};
  // The position in the string is the digit: '%' is at index 5, so it gives '5' with Shift. strchr
  // also finds the terminating zero, which the test of c keeps from passing as a tenth position.
  if (const char* at = std::strchr(")!@#$%^&*(", c); at != nullptr && c != 0)
    return {int('0' + (at - ")!@#$%^&*(")), false, true};
  struct Pair {
    int vk;
    char plain, shifted;
  };
  static const Pair pairs[] = {
      {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
      {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
      {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},    {VK_OEM_5, '\\', '|'},
      {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
  };
  for (const Pair& p : pairs) {
    if (c == static_cast<unsigned char>(p.plain)) return {p.vk};
    if (c == static_cast<unsigned char>(p.shifted)) return {p.vk, false, true};
  }
  return {};
}

std::string Utf8OfKeysym(uint32_t keysym) {
  // Latin-1 keysyms are their characters; others carry the character in
  // their low bits, the euro sign has one of its own.
  uint32_t c = 0;
  // The gap from 0x7F to 0x9F leaves out control codes. In the third range the mask strips the
  // leading 0x01, so 0x01000416 becomes U+0416.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    c = keysym;
  else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
    c = keysym & 0x00FFFFFF;
  else if (keysym == XK_EuroSign)
    c = 0x20AC;
  std::string out;
  // Zero still means no character here, as for Return (0xFF0D), and the string stays empty.
  if (c != 0) AppendUtf8(out, c);
  return out;
}
