#pragma once
// Windows of the virtual screen: classes with extra bytes, the window tree and
// z-order, styles, positions (also deferred), showing, text, window longs,
// properties, subclassing, activation, focus and capture.
#include "platform/kernel/Atom.h"
#include "platform/user/WindowTypes.h"

// Classes. The system classes "MDICLIENT" and "SCROLLBAR" exist from the
// start. Class names are compared without regard to case.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND window, LPSTR buffer, int size);
LONG_PTR GetClassLongPtr(HWND window, int index);  // negative GCL_ indices or extra bytes
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_STYLE = -26;
constexpr int GCL_WNDPROC = -24;

// Creation and destruction. A child's position is in its parent's client
// coordinates; a top-level window's in screen coordinates.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    LPVOID parameter);
inline HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                         LPVOID parameter) {
  return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menuOrId,
                        instance, parameter);
}
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The tree. The desktop is the parent of every top-level window; siblings are
// kept front to back.
HWND GetDesktopWindow();
HWND GetParent(HWND window);  // a child's parent, a popup's owner
HWND GetAncestorTopLevel(HWND window);
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
HWND SetParent(HWND window, HWND parent);
BOOL IsChild(HWND parent, HWND window);
HWND GetLastActivePopup(HWND owner);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM parameter);
BOOL EnumWindows(WNDENUMPROC procedure, LPARAM parameter);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM parameter);
// Top-level windows by class name and/or title (null: any).
HWND FindWindow(LPCSTR className, LPCSTR title);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);

// Window longs and extra bytes (offsets 0 and up).
LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND window, int index) { return LONG(GetWindowLongPtr(window, index)); }
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
// Calls a procedure kept from subclassing.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Properties.
BOOL SetProp(HWND window, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND window, LPCSTR name);
HANDLE RemoveProp(HWND window, LPCSTR name);

// Text.
BOOL SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);

// Geometry.
BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect);  // 0, 0, width, height
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int width,
                    int height, UINT flags);
BOOL EndDeferWindowPos(HDWP positions);
BOOL BringWindowToTop(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// Showing.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);  // it and all its ancestors
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL OpenIcon(HWND window);

// Activation, focus and capture.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND window);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetCapture();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
// The application loses or regains the activation (another program was
// chosen); the windows are told with WM_ACTIVATEAPP.
void SetApplicationActive(bool active);
bool IsApplicationActive();

// Dropped files are accepted (the WS_EX_ACCEPTFILES style).
void DragAcceptFiles(HWND window, BOOL accept);

// The menu bar handle of a top-level window (the menu layer draws it).
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL DrawMenuBar(HWND window);
// The menu layer paints the bar of a window inside its non-client area.
using MenuBarPainter = void (*)(HWND window, HDC windowDc, const RECT& bar);
void SetMenuBarPainter(MenuBarPainter painter);

// The menu layer runs the keyboard menu (Alt or F10 released alone, Alt with a
// letter): it gets the top-level window and the character (0 for the bar).
using KeyMenuHandler = void (*)(HWND window, int character);
void SetKeyMenuHandler(KeyMenuHandler handler);
KeyMenuHandler CurrentKeyMenuHandler();

// Destroys every window (tests, shut-down) and forgets the registered classes
// except the system ones.
void ResetWindowSystem();
