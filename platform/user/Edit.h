#pragma once
// The "edit" control class: one line (scrolling sideways with ES_AUTOHSCROLL)
// or several (ES_MULTILINE; lines broken at CR LF, and at words unless the
// field scrolls sideways), with a caret, a selection made by the mouse or
// Shift and the cursor keys, Home/End, Delete/Backspace, the clipboard keys
// (Ctrl+X/C/V, Shift+Delete, Ctrl+Insert, Shift+Insert), one level of undo
// (Ctrl+Z) and its own vertical scroll bar (WS_VSCROLL). Text is
// Windows-1252. Changes are told to the parent with WM_COMMAND: EN_UPDATE,
// then EN_CHANGE; EM_GETMODIFY tells whether the user changed the text since
// it was last set.
#include "platform/user/WindowTypes.h"

constexpr const char* kEditClassName = "edit";

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;       // wParam, lParam: DWORD* start, end (may be null)
constexpr UINT EM_SETSEL = 0x00B1;       // start, end; 0, -1 all; -1 no selection
constexpr UINT EM_GETRECT = 0x00B2;      // lParam: RECT*
constexpr UINT EM_SCROLL = 0x00B5;       // SB_LINEUP ... SB_PAGEDOWN
constexpr UINT EM_LINESCROLL = 0x00B6;   // characters, lines
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;    // line (-1: the caret's); its first character
constexpr UINT EM_LINELENGTH = 0x00C1;   // a character of the line (-1: the selection's lines)
constexpr UINT EM_REPLACESEL = 0x00C2;   // can undo, text
constexpr UINT EM_GETLINE = 0x00C4;      // line, buffer whose first WORD is its size
constexpr UINT EM_LIMITTEXT = 0x00C5;    // 0: no practical limit
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9; // character (-1: the caret's); its line
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;  // character; client x in the low word, y in the high
constexpr UINT EM_CHARFROMPOS = 0x00D7;  // client point (x, y); character in the low word

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
