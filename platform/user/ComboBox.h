#pragma once
// The "ComboBox" control class, as a drop-down list (CBS_DROPDOWNLIST): a
// field showing the chosen item and an arrow button; a click or F4 (or
// Alt+Down) drops the list of items below it (above it near the bottom of
// the screen), where the mouse or the keys choose. Closed, the cursor keys
// step through the items. The window's height at creation, less the field,
// is the height the dropped list may take; resizing the window sets it again.
// Owner-drawn combo boxes (CBS_OWNERDRAWFIXED) have their parent measure and
// draw the field and the items (WM_MEASUREITEM, WM_DRAWITEM with
// ODT_COMBOBOX; the field is drawn with ODS_COMBOBOXEDIT).
//
// The parent hears: CBN_DROPDOWN as the list drops; on a choice
// CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE when the item changed;
// giving up CBN_SELENDCANCEL and CBN_CLOSEUP; CBN_SETFOCUS, CBN_KILLFOCUS
// and CBN_DBLCLK.
#include "platform/user/WindowTypes.h"

constexpr const char* kComboBoxClassName = "ComboBox";

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;  // lParam: RECT* in screen coordinates
constexpr UINT CB_SETITEMHEIGHT = 0x0153;          // wParam -1: the field, else the items
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;

LRESULT ComboBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
