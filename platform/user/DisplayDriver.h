#pragma once
// The display that shows the virtual screen, as the window system sees it.
// The display registers itself when it opens; the message queue, the windows
// and the dialogs reach it only through here, and without one every call
// does nothing.

struct DisplayDriver {
  void (*poll)() = nullptr;        // while busy: takes the display's input, sends changes now and then
  bool (*settle)() = nullptr;      // before the queue sleeps: takes the input, sends every change; true for input
  int (*descriptor)() = nullptr;   // what the queue sleeps on besides its own wake-up (-1: nothing)
  bool (*isShown)() = nullptr;     // whether the screen shows on a display
  void (*bringToFront)() = nullptr;  // the program asks to be the one the person works with
};

void SetDisplayDriver(const DisplayDriver& driver);
void PollDisplayDriver();
bool SettleDisplayDriver();
int DisplayDriverDescriptor();
bool DisplayDriverIsShown();
void BringDisplayToFront();
