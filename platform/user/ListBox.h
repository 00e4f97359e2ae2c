#pragma once
// The "listbox" control class: a list of texts (or, owner-drawn without
// LBS_HASSTRINGS, of item data) with one selected item, chosen by the mouse,
// the cursor keys or the first letter typed; its own vertical scroll bar
// (WS_VSCROLL, shown while the items do not fit). With LBS_NOTIFY the parent
// hears of a choice (LBN_SELCHANGE), a double click (LBN_DBLCLK) and the
// focus. Owner-drawn lists ask their parent for the item height
// (WM_MEASUREITEM) and have it draw each item (WM_DRAWITEM).
//
// The class "ComboLBox" is the drop-down list of a combo box: the same list,
// a popup owned by the combo box, that follows the mouse while it is down
// and tells the combo box when the user has chosen.
#include "platform/user/WindowTypes.h"

constexpr const char* kListBoxClassName = "listbox";
constexpr const char* kComboListClassName = "ComboLBox";

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;   // index (-1: at the end), text
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;         // select flag, index
constexpr UINT LB_SETCURSEL = 0x0186;      // index (-1: none)
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;   // start after (-1: from the top), prefix
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;     // start after, prefix (no case)
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;  // client point; item in the low word, 1 in the high when outside

constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;

LRESULT ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Between a combo box and its drop-down list (the platform's own).
// The list tells its combo box that the user chose (wParam 1) or gave up (0).
constexpr UINT kComboListEndMessage = WM_USER + 0x3F0;
// The combo box tells its list that the mouse button is down as it drops.
constexpr UINT kComboListTrackMessage = WM_USER + 0x3F1;
