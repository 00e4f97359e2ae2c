#include "platform/display/Display.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/display/DisplayFrame.h"
#include "platform/display/X11Display.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuTracking.h"
#include "platform/user/WindowManager.h"

namespace {

struct Shown {
  std::unique_ptr<X11Display> display;
  std::chrono::steady_clock::time_point lastPresent{};
  std::chrono::steady_clock::time_point lastBusyPoll{};
  std::thread::id owner;
  bool polling = false;
};

Shown& S() {
  static Shown shown;
  return shown;
}

// Presents no more often than this while the program is busy; when it waits,
// at once.
constexpr auto kPresentInterval = std::chrono::milliseconds(15);
// While busy (peeking at the queue, tracking the mouse) the display's input
// is taken no more often than this.
constexpr auto kBusyPollInterval = std::chrono::milliseconds(4);

bool Poll(bool idle) {
  Shown& s = S();
  if (!s.display || s.polling) return false;
  s.polling = true;
  bool input = s.display->ProcessEvents();
  const auto now = std::chrono::steady_clock::now();
  if (!input && (idle || now - s.lastPresent >= kPresentInterval)) {
    s.display->Present();
    s.lastPresent = now;
    // Presenting may have read events off the connection.
    if (s.display->HasQueuedEvents()) input = s.display->ProcessEvents() || input;
  }
  s.polling = false;
  // Activation sends messages at once; an alert raised there (a field that
  // refuses its text when the focus leaves it) runs its own loop, which takes
  // the display's events again, so this comes after the events are taken.
  // One at a time: a loop run by one takes the next ones in their order.
  while (s.display)
    if (const std::optional<bool> active = s.display->TakeActivation()) {
      SetApplicationActive(*active);
      input = true;
    } else {
      break;
    }
  return input;
}

}  // namespace

bool StartDisplay() {
  Shown& s = S();
  if (s.display) return true;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) {
    std::fprintf(stderr, "Lumicrafter: no display (DISPLAY is not set); running headless.\n");
    return false;
  }
  s.display = X11Display::Open(name);
  if (!s.display) {
    std::fprintf(stderr, "Lumicrafter: cannot open display \"%s\"; running headless.\n", name);
    return false;
  }
  s.owner = std::this_thread::get_id();
  DisplayDriver driver;
  driver.poll = PollDisplay;
  driver.settle = [] { return std::this_thread::get_id() == S().owner && Poll(true); };
  driver.descriptor = [] { return S().display ? S().display->ConnectionFd() : -1; };
  driver.isShown = DisplayIsShown;
  driver.bringToFront = [] {
    if (S().display) S().display->Raise();
  };
  SetDisplayDriver(driver);
  // A person picks from the menus.
  SetMenuChooser(TrackMenuOnScreen);
  SetDisplayFrameReceiver([](HWND frame) {
    if (S().display) S().display->SetFrame(frame);
  });
  return true;
}

void PollDisplay() {
  Shown& s = S();
  if (!s.display || s.polling || std::this_thread::get_id() != s.owner) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - s.lastBusyPoll < kBusyPollInterval) return;
  s.lastBusyPoll = now;
  Poll(false);
}

bool DisplayIsShown() { return S().display != nullptr; }

void StopDisplay() {
  Shown& s = S();
  if (!s.display) return;
  SetDisplayDriver({});
  SetMenuChooser(nullptr);
  SetDisplayFrameReceiver(nullptr);
  s.display.reset();
}
