#pragma once
// The virtual keys of X keys. Keys that type no character (function, cursor,
// modifier and keypad keys, Return, Tab ...) are known by their keysym; keys
// that type one are known by their character, as a US keyboard would type it,
// so that the virtual key and the character the program makes of it agree
// whatever the layout.
#include <cstdint>
#include <string>

struct X11Key {
  int virtualKey = 0;     // 0: none
  bool extended = false;  // the right-hand and cursor-block keys
  bool shift = false;     // for a character: typed with Shift on a US keyboard
};

// A key that types no character, by its keysym (0 when it types one or the
// program has no virtual key for it).
X11Key KeyOfKeysym(uint32_t keysym);
// The US key that types a Windows-1252 character (0 when none does).
X11Key KeyOfCharacter(unsigned char character);
// The character of a keysym as UTF-8 (empty for a key that types none).
std::string Utf8OfKeysym(uint32_t keysym);
// The key the program is told about for a key that typed a character it
// cannot name: it makes no character of it, so the character goes on its own.
constexpr int kUnnamedCharacterKey = 0xE2;
