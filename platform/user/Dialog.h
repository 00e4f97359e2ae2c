#pragma once
// The dialog manager: dialogs made from dialog templates, their keyboard
// (Tab and Shift+Tab between tab stops, arrows within a group, Enter for the
// default button, Escape for Cancel, mnemonics), EndDialog and the modal
// dialog box loop.
//
// Dialog templates (resource type 5, little-endian, sizes in pixels):
//   uint32 style, uint32 extended style, int16 x, y, width, height (client),
//   title zero-terminated, uint16 item count, then per item:
//   uint32 style, int16 x, y, width, height, uint16 id, class name and text,
//   each zero-terminated.
#include <cstdint>
#include <vector>

#include "platform/kernel/Module.h"
#include "platform/user/WindowTypes.h"

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The class of dialog windows.
constexpr const char* kDialogClassName = "#32770";

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The answer a dialog procedure leaves for a WM_NOTIFY (SetWindowLongPtr).
constexpr int DWLP_MSGRESULT = 6 * int(sizeof(LONG_PTR));
// A value of the dialog procedure's own.
constexpr int DWLP_USER = 7 * int(sizeof(LONG_PTR));

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Makes the window class of dialogs known (done by the calls below). The
// standard controls ("button", "static", "edit", "listbox", "ComboBox") are
// always there.
void RegisterDialogClasses();

// Makes the dialog hidden or shown as its style says, creates its items,
// sends WM_SETFONT and WM_INITDIALOG (the parameter in lParam), and focuses
// the first tab stop unless the procedure answered FALSE.
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialogTemplate, size_t size,
                               HWND owner, DLGPROC procedure, LPARAM parameter);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure,
                       LPARAM parameter);
// Runs the dialog until EndDialog: the owner is disabled meanwhile. Answers
// EndDialog's result, or -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const void* dialogTemplate, size_t size,
                               HWND owner, DLGPROC procedure, LPARAM parameter);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC procedure,
                       LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);
// True once EndDialog was called for the dialog; its result.
bool DialogHasEnded(HWND dialog, INT_PTR* result = nullptr);

// Handles the dialog keys of a message meant for the dialog or one of its
// controls and dispatches it; FALSE for other windows' messages.
BOOL IsDialogMessage(HWND dialog, MSG* message);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Builds a template in memory (tests and code that makes dialogs on the fly).
struct DialogTemplateItem {
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  WORD id = 0;
  const char* className = "";
  const char* text = "";
};
std::vector<uint8_t> BuildDialogTemplate(DWORD style, int x, int y, int width, int height,
                                         const char* title,
                                         const std::vector<DialogTemplateItem>& items);
