#pragma once
// The tool-tip class "tooltips_class32". Here it never shows a tip: it takes
// its tools and texts and the mouse messages relayed to it, and keeps the
// last tip text as its window text and the number of relayed messages in its
// property "relayed", so that callers can be checked.
#include "platform/user/WindowTypes.h"

constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOL = WM_USER + 4;
constexpr UINT TTM_DELTOOL = WM_USER + 5;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 12;
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr const char* kToolTipClassName = "tooltips_class32";

struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT_PTR uId = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  LPSTR lpszText = nullptr;
};

LRESULT ToolTipClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
