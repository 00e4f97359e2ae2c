#pragma once
// What the drawing-port layer asks of the window system and of higher layers
// (the application, the tool cursor, printing, the user-interface fonts).
// They install their answers here at start-up; members left empty give the
// plain answers noted beside them, those of a program without windows.
#include <functional>

#include "platform/gdi/GdiTypes.h"

struct PortServices {
  // The desktop window (null: ports of the desktop draw nowhere).
  std::function<HWND()> desktopWindow;
  // Client to screen coordinates and back (unchanged).
  std::function<void(HWND window, POINT* point)> clientToScreen;
  std::function<void(HWND window, POINT* point)> screenToClient;
  // Marks part of a window's client area for repainting, without erasing (nothing).
  std::function<void(HWND window, HRGN region)> invalidateRegion;
  std::function<void(HWND window, const RECT* rect)> invalidateRect;
  // Erases the software tool cursor before the current port changes (nothing).
  std::function<void()> eraseToolCursor;
  // The cursor was set for the pointer: a software tool cursor still drawn
  // while another cursor is shown (the pointer left its view) is taken off
  // its view (nothing).
  std::function<void()> settleToolCursor;
  // A view goes away: the software tool cursor no longer draws over it (nothing).
  std::function<void(const void* view)> forgetToolCursorView;
  // The application is the active one (true).
  std::function<bool()> isApplicationActive;
  // Recomputes the interface greys and redraws every window after the
  // palette changed (nothing).
  std::function<void()> updateSystemColors;
  std::function<void()> redrawAllAfterSettingChange;
  // A print job is open (false).
  std::function<bool()> isPrintJobOpen;
  // The font is one of the shared user-interface fonts, never deleted by a port (false).
  std::function<bool(HFONT font)> isSharedUIFont;
  // The PostScript pass-through escape of the printer and the printer's
  // device context, for picture comments (none: the comment is not sent).
  std::function<int(HDC printer, const void* data, int size)> postScriptEscape;
  std::function<HDC()> printerDC;
  // One beep (nothing).
  std::function<void()> messageBeep;
  // The next value of the routine table's random generator (a generator of
  // our own until the routine table registers).
  std::function<int32_t()> nextRandom;
  // The system script is a double-byte one, and the installed-font number of
  // a face name (single-byte, 1).
  std::function<bool()> isDoubleByteSystem;
  std::function<int16_t(const char* faceName)> installedFontNumber;
};

PortServices& DrawingPortServices();
