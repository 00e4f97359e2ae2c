#pragma once
// The transfer of a drawn window to the X server as the program's display
// makes it (platform/display/X11Display.cpp, Present): a shared-memory image
// of the window's size that holds what was sent last, the surface compared
// with it (platform/display/ScreenDamage.h) and the changed pixels copied
// into it band by band, XShmPutImage of each band as soon as it is copied
// (the server takes it in while the next is copied), and XSync, so the
// server has the pixels when Send returns. Opened once on the display DISPLAY
// names; none without one or without the shared-memory extension. Xlib stays
// in the source file: its macros would meet the program's names.
#include <cstdint>

class Bitmap;

class ScreenTransfer {
 public:
  static ScreenTransfer* Open(int width, int height);
  // Sends what changed on the surface (of the size opened) since the last
  // Send; answers how many rectangles went.
  int Send(Bitmap& surface);
  // The wall time spent waiting for the server in Send since the last call.
  double TakeWaitedSeconds();

 private:
  struct State;
  State* state_ = nullptr;
};
