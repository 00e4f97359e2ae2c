#pragma once
// The display that shows the virtual screen, as the window system sees it.
// The display registers itself when it opens; the message queue and the
// dialogs reach it only through here, and without one both calls do nothing.

struct DisplayDriver {
  void (*poll)() = nullptr;     // takes the display's input and sends what changed
  bool (*isShown)() = nullptr;  // whether the screen shows on a display
};

void SetDisplayDriver(const DisplayDriver& driver);
void PollDisplayDriver();
bool DisplayDriverIsShown();
