#pragma once
// Which window and which part of it lies under a screen point, and the moves
// of port windows: the frame of a port window moved, a window's port brought
// to the head of the port list, and palette windows cut out of a region.
// Windows are known here by their drawing ports (the window record); what a
// Win32 window is to the program (a view's content window, a frame window, a
// floating palette) the application frame tells through the services below.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/user/WindowTypes.h"
#include "toolbox/DrawingPort.h"

struct PortRegion;

// Window parts.
constexpr int16_t kPartDesktop = 0;
constexpr int16_t kPartContent = 3;
constexpr int16_t kPartFrame = 4;
constexpr int16_t kPartControl = 5;  // a scroll bar or a child control window
// The zoom parts a window is zoomed with: in to its smaller size, out to its
// larger (standard) one.
constexpr int16_t kPartZoomIn = 7;
constexpr int16_t kPartZoomOut = 8;

struct WindowPartServices {
  // The window is the content window of a framework view (false).
  std::function<bool(HWND window)> isViewWindow;
  // A frame window of the program, and a floating palette window (false).
  std::function<bool(HWND window)> isFrameWindow;
  std::function<bool(HWND window)> isFloatingWindow;
  // Brings the port's window region up to date after its frame moved (nothing).
  std::function<void(DrawingPort* port)> updatePortWindowRegion;
  // The tools palette and the other floating palettes, as their ports (none).
  std::function<DrawingPort*()> toolsPaletteWindow;
  std::function<std::vector<DrawingPort*>()> floatingPalettes;
};
WindowPartServices& GetWindowPartServices();

// point: v in the low word, h in the high word (screen coordinates).
// Answers the part; out is the window found: the desktop port for part 0,
// null for a point on no part of a frame.
int16_t ClassifyWindowPartAt(uint32_t point, DrawingPort** out);
inline int16_t FindWindowPartAt(uint32_t point, DrawingPort** out) { return ClassifyWindowPartAt(point, out); }
inline uint32_t PackScreenPoint(int16_t h, int16_t v) { return (uint32_t(uint16_t(h)) << 16) | uint16_t(v); }
// The owner object of a window record (the framework's window object).
inline void* GetWindowRecordOwner(const DrawingPort* port) { return port != nullptr ? port->ownerWindow : nullptr; }

// Moves the frame (parent) window of the port's window so that the port
// window's client origin lands at (h, v), without sizing, z-order or
// activation; then the port's window region follows.
void MovePortWindowTo(DrawingPort* port, int16_t h, int16_t v);
// The window's port moves to the head of the port list.
void BringWindowPortToFront(DrawingPort* window);
// Subtracts the frame of a visible palette window, in the port's local
// coordinates, from the region; only for a port owned by a window.
void ExcludePaletteWindowFromRegion(DrawingPort* port, DrawingPort* window, PortRegion* region);
// The tools palette first, then every floating palette.
void ExcludeFloatingPalettesFromRegion(DrawingPort* port, PortRegion* region);
