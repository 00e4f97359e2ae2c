#pragma once
// The virtual screen in one window of an X display. Each Present sends only
// the areas of the screen that changed (and those the X server asked for
// again); ProcessEvents turns the window's mouse, keyboard, focus, size and
// close events into the platform's input, as injected input does. Only the
// thread that owns the windows calls it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/user/WindowTypes.h"

class X11Display {
 public:
  // Opens the display (null: the one DISPLAY names) and makes a window the
  // size of the virtual screen, shown at the first Present; null when the
  // display cannot be opened or shows no true colours.
  static std::unique_ptr<X11Display> Open(const char* displayName);
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // Sends what changed; answers the number of rectangles sent.
  int Present();
  // Turns every event waiting into input; true when any input came.
  bool ProcessEvents();
  // The oldest change of the program's activation the X focus brought and
  // nobody has taken yet (true: the focus came). The caller applies it with
  // SetApplicationActive after ProcessEvents has returned.
  std::optional<bool> TakeActivation();
  // True when events wait in the client's queue (not yet on the connection).
  bool HasQueuedEvents() const;
  int ConnectionFd() const;

  // The frame window: its title is the X window's title (UTF-8 outside),
  // and closing the X window is its close request.
  // The frame minimised iconifies the window, restored it shows it again;
  // the window iconified or shown by the window manager minimises or
  // restores the frame.
  void SetFrame(HWND frame);
  // Shows the window in front of the others.
  void Raise();
  bool UsesSharedMemory() const;
  unsigned long WindowId() const;
  // Rectangles sent since the window opened.
  int64_t RectanglesSent() const;

 private:
  struct State;
  explicit X11Display(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};
