#include "platform/display/Display.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/display/X11Display.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuTracking.h"
#include "platform/user/Message.h"

namespace {

// Wakes the waiting message queue when the X connection has something to
// read: a posted WM_NULL ends the wait, and the wait hook takes the events.
// It reads nothing from the connection itself; it watches again once the
// events it saw have been taken (Arm).
class ConnectionWatcher {
 public:
  explicit ConnectionWatcher(int fd) : fd_(fd) {
    if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~ConnectionWatcher() {
    {
      std::lock_guard guard(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    if (stopPipe_[1] >= 0) {
      const char byte = 0;
      [[maybe_unused]] ssize_t n = write(stopPipe_[1], &byte, 1);
    }
    thread_.join();
    for (int fd : stopPipe_)
      if (fd >= 0) close(fd);
  }
  void Arm() {
    {
      std::lock_guard guard(lock_);
      armed_ = true;
    }
    changed_.notify_all();
  }

 private:
  void Run() {
    for (;;) {
      {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return armed_ || stop_; });
        if (stop_) return;
        armed_ = false;
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (poll(fds, stopPipe_[0] >= 0 ? 2 : 1, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      PostMessage(nullptr, WM_NULL, 0, 0);
    }
  }

  int fd_;
  int stopPipe_[2];
  std::mutex lock_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stop_ = false;
  std::thread thread_;
};

struct Shown {
  std::unique_ptr<X11Display> display;
  std::unique_ptr<ConnectionWatcher> watcher;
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
  if (!s.display->HasQueuedEvents()) s.watcher->Arm();
  s.polling = false;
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
  s.watcher = std::make_unique<ConnectionWatcher>(s.display->ConnectionFd());
  s.owner = std::this_thread::get_id();
  SetMessageWaitHook([] { return Poll(true); });
  SetDisplayDriver({PollDisplay, DisplayIsShown});
  // A person picks from the menus.
  SetMenuChooser(TrackMenuOnScreen);
  s.watcher->Arm();
  return true;
}

void SetDisplayFrame(HWND frame) {
  if (S().display) S().display->SetFrame(frame);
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
  SetMessageWaitHook(nullptr);
  SetDisplayDriver({});
  SetMenuChooser(nullptr);
  s.watcher.reset();
  s.display.reset();
}
