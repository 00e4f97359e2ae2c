#pragma once
// The transfer of a drawn window to the X server as the program's display
// makes it (platform/display/X11Display.cpp): a shared-memory image of the
// window's size, each row of 32-bit pixels copied into it, XShmPutImage of
// the whole window and XSync, so the server has the pixels when Send
// returns. Opened once on the display DISPLAY names; none without one or
// without the shared-memory extension. Xlib stays in the source file: its
// macros would meet the program's names.
#include <cstdint>

class ScreenTransfer {
 public:
  static ScreenTransfer* Open(int width, int height);
  void Send(const uint8_t* pixels, int rowBytes);

 private:
  struct State;
  State* state_ = nullptr;
};
