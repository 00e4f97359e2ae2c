#pragma once
// The "static" control class: text (left, centred or right, broken at
// words), and icons; and the system icons it shows.
#include "platform/user/WindowTypes.h"

constexpr const char* kStaticClassName = "static";

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;

constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;

// System icons, drawn 32 x 32.
inline LPCSTR const IDI_APPLICATION = reinterpret_cast<LPCSTR>(uintptr_t(32512));
inline LPCSTR const IDI_HAND = reinterpret_cast<LPCSTR>(uintptr_t(32513));
inline LPCSTR const IDI_QUESTION = reinterpret_cast<LPCSTR>(uintptr_t(32514));
inline LPCSTR const IDI_EXCLAMATION = reinterpret_cast<LPCSTR>(uintptr_t(32515));
inline LPCSTR const IDI_ASTERISK = reinterpret_cast<LPCSTR>(uintptr_t(32516));
// A system icon (instance null); null for anything else.
HICON LoadSystemIcon(LPCSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
