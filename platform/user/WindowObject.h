#pragma once
// The window records behind HWND values, shared by the window-system files of
// the platform (not for the program).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Region.h"
#include "platform/user/WindowManager.h"

struct WindowClassRecord {
  std::string name;
  WNDCLASS info{};
  std::vector<BYTE> extra;
  bool system = false;
};

struct ScrollBarState {
  int min = 0;
  int max = 100;
  int pos = 0;
  bool enabled = true;
};

struct WindowObject {
  HWND handle = nullptr;
  WindowClassRecord* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  WindowObject* parent = nullptr;  // the desktop for top-level windows
  WindowObject* owner = nullptr;
  std::vector<WindowObject*> children;  // front to back
  RECT rect{};    // in the parent's client coordinates
  RECT client{};  // in window coordinates (0, 0 = the window's corner)
  std::string text;
  UINT_PTR id = 0;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<int, LONG_PTR> wideSlots;
  LONG_PTR userData = 0;
  std::map<std::string, HANDLE> properties;  // names upper-cased
  std::optional<RegionData> update;  // client coordinates
  bool erase = false;
  bool frameDirty = false;
  bool internalPaint = false;
  bool ncActive = false;
  bool destroying = false;
  RECT normal{};  // restored position, parent client coordinates
  WindowObject* lastActivePopup = nullptr;
  ScrollBarState bars[3];  // SB_HORZ, SB_VERT, SB_CTL
  // MDI client data.
  HMENU mdiWindowMenu = nullptr;
  UINT mdiFirstChild = 0;
  HWND mdiActive = nullptr;
  bool mdiMaximized = false;
};

// Window system internals.
WindowObject* WindowOf(HWND window);  // null for a bad handle
WindowObject* Desktop();
bool IsDesktop(const WindowObject* w);
bool IsTopLevel(const WindowObject* w);
bool IsReallyVisible(const WindowObject* w);
// Screen position of a window's corner and of its client area's corner.
POINT WindowScreenOrigin(const WindowObject* w);
POINT ClientScreenOrigin(const WindowObject* w);
RECT WindowScreenRect(const WindowObject* w);
RECT ClientScreenRect(const WindowObject* w);
int RectWidth(const RECT& r);
int RectHeight(const RECT& r);
// The part of the screen a window may draw on (screen coordinates): its
// client area or whole window, cut by its ancestors, the siblings in front
// where they clip, and its children when it clips them.
RegionData VisibleScreenRegion(const WindowObject* w, bool client);
// Marks a screen region as needing paint in the window and its descendants.
void InvalidateScreenRegion(WindowObject* w, const RegionData& screen, bool erase, bool frame);
// Repaints the desktop under a screen region at once and marks the windows over it.
void ExposeScreenRegion(const RegionData& screen);
// The first window (tree order) waiting to be painted, or null.
WindowObject* NextWindowToPaint();
// Window messages for the default procedures.
LRESULT DefaultNcCalcSize(WindowObject* w, RECT* rect);
LRESULT DefaultNcHitTest(WindowObject* w, POINT screen);
void DefaultNcPaint(WindowObject* w);
void RecalcClient(WindowObject* w);
// Every window procedure call goes through here.
LRESULT CallProcedure(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam);
// The scroll-bar class procedure and the drawing of a window's own bars.
LRESULT ScrollBarClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintWindowScrollBars(WindowObject* w, HDC windowDc);
LRESULT MdiClientClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Forgets timers, capture and focus that point at a window being destroyed.
void ForgetTimersOf(HWND window);
void ForgetInputWindow(HWND window);
void ForgetQueuedMessagesOf(HWND window);
// Activation helpers.
void ActivateTopLevel(WindowObject* w, WPARAM how);
void DeactivateIfActive(WindowObject* w);
// The menu layer's painter of menu bars, or null.
MenuBarPainter CurrentMenuBarPainter();
// The default answer to WM_WINDOWPOSCHANGED.
void SendMoveAndSize(WindowObject* w, const WINDOWPOS& pos);
// The mouse moves (SC_MOVE) or sizes (SC_SIZE with the WMSZ edge in the low
// four bits) the window from the start point until the button goes up.
void RunMoveSizeLoop(HWND window, WPARAM command, POINT start);
// A device context over the window (whole: with its frame) limited to the
// given screen region when there is one.
HDC MakeWindowDc(WindowObject* w, bool whole, const RegionData* limitScreen);
void EnsureWindowDcProvider();
// Z-order.
void MoveToFront(WindowObject* w);
