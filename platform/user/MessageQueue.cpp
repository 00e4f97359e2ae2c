// The message queue of the user-interface thread.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Thread.h"
#include "platform/user/DescriptorWatch.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageInput.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

struct Queue {
  Queue() {
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
  }
  std::mutex lock;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quitCode = 0;
  MSG last{};
  MessageWaitHook hook;
  MessageTakenHook taken;
  // While the queue's thread sleeps, whoever adds a message writes to the
  // pipe to wake it.
  bool sleeping = false;
  int wake[2] = {-1, -1};
  std::map<int, std::function<void()>> watched;
  // Told when a wait that nothing outside the thread can end has lasted
  // stuckAfter milliseconds (tests: an alert nobody answers).
  std::function<void()> stuck;
  int stuckAfter = 0;

  bool Ready() const { return !posted.empty() || !input.empty() || quit; }
  // Called with the lock held, after a message was added.
  void Wake() {
    if (!sleeping || wake[1] < 0) return;
    sleeping = false;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wake[1], &byte, 1);
  }
};

Queue& Q() {
  static auto* queue = new Queue;
  return *queue;
}

// Sleeps until something may have arrived: a message from another thread, the
// display's input, a watched descriptor, or the time given (milliseconds, -1:
// no limit). Callbacks of watched descriptors run here.
void SleepUntilWoken(Queue& q, int timeout) {
  // The display sends what changed and takes what came before the sleep.
  if (SettleDisplayDriver()) return;
  std::vector<pollfd> fds;
  std::vector<int> watched;
  {
    std::lock_guard guard(q.lock);
    if (q.Ready()) return;
    q.sleeping = true;
    fds.push_back({q.wake[0], POLLIN, 0});
    for (const auto& [fd, callback] : q.watched) {
      fds.push_back({fd, POLLIN, 0});
      watched.push_back(fd);
    }
  }
  const int display = DisplayDriverDescriptor();
  if (display >= 0) fds.push_back({display, POLLIN, 0});
  // Only another thread could end a wait without timer, display or watched
  // descriptor; one that lasts is reported.
  std::function<void()> stuck;
  if (timeout < 0 && display < 0 && watched.empty() && q.stuck) {
    stuck = q.stuck;
    timeout = q.stuckAfter;
  }
  if (poll(fds.data(), nfds_t(fds.size()), timeout) == 0 && stuck) stuck();
  {
    std::lock_guard guard(q.lock);
    q.sleeping = false;
  }
  char drained[64];
  while (q.wake[0] >= 0 && read(q.wake[0], drained, sizeof drained) > 0) {
  }
  for (size_t i = 0; i < watched.size(); ++i) {
    if (fds[i + 1].revents == 0) continue;
    std::function<void()> callback;
    {
      std::lock_guard guard(q.lock);
      auto it = q.watched.find(watched[i]);
      if (it != q.watched.end()) callback = it->second;
    }
    if (callback) callback();
  }
}

// Waits for a message or the next timer of the window (null: any): the
// virtual clock moves on to the timer, the real one sleeps until it is due.
void WaitForMessage(Queue& q, HWND window, bool timers) {
  const std::optional<DWORD> due = timers ? NextTimerDue(window) : std::nullopt;
  if (due && IsVirtualClock()) {
    const DWORD now = GetTickCount();
    if (int32_t(*due - now) > 0) AdvanceVirtualClock(*due - now);
    return;
  }
  int timeout = -1;
  if (due) timeout = std::max<int32_t>(0, int32_t(*due - GetTickCount()));
  SleepUntilWoken(q, timeout);
}
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForWindow(HWND target, HWND filter) {
  return filter == nullptr || target == filter || IsChild(filter, target);
}

bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!ForWindow(it->hwnd, window) || !InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove) list.erase(it);
    return true;
  }
  return false;
}

MSG Stamp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT cursor;
  GetCursorPos(&cursor);
  return {window, message, wParam, lParam, GetTickCount(), cursor};
}

}  // namespace

void QueueInputMessage(const MSG& message) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.input.push_back(message);
    q.Wake();
  }
}

void PostMessageFirst(const MSG& message) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.posted.push_front(message);
    q.Wake();
  }
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProcedure(WindowOf(window), message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.posted.push_back(Stamp(window, message, wParam, lParam));
    q.Wake();
  }
  return TRUE;
}

BOOL PostThreadMessage(DWORD, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessage(nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.quit = true;
    q.quitCode = exitCode;
    q.Wake();
  }
}

BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  // The display's input joins the queue first (GetMessage comes through here too).
  PollDisplayDriver();
  Queue& q = Q();
  const bool take = (remove & PM_REMOVE) != 0;
  bool found = false;
  {
    std::lock_guard guard(q.lock);
    found = TakeFrom(q.posted, message, window, first, last, take);
    if (!found && TakeFrom(q.input, message, window, first, last, take)) {
      found = true;
      if (take) NoteInputMessageTaken(*message);
    }
    if (!found && q.quit && window == nullptr && InRange(WM_QUIT, first, last)) {
      *message = Stamp(nullptr, WM_QUIT, WPARAM(q.quitCode), 0);
      if (take) q.quit = false;
      found = true;
    }
  }
  if (!found && InRange(WM_PAINT, first, last)) {
    WindowObject* w = NextWindowToPaint();
    if (w != nullptr && ForWindow(w->handle, window)) {
      *message = Stamp(w->handle, WM_PAINT, 0, 0);
      found = true;
    }
  }
  if (!found && InRange(WM_TIMER, first, last)) found = TakeDueTimer(window, take, message);
  if (found && take) {
    q.last = *message;
    if (q.taken && message->message != WM_TIMER) q.taken(*message);
  }
  return found ? TRUE : FALSE;
}

BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last) {
  Queue& q = Q();
  for (;;) {
    if (PeekMessage(message, window, first, last, PM_REMOVE))
      return message->message == WM_QUIT ? FALSE : TRUE;
    MessageWaitHook hook = q.hook;
    if (hook && hook()) continue;
    WaitForMessage(q, window, InRange(WM_TIMER, first, last));
  }
}

BOOL WaitMessage() {
  MSG message;
  Queue& q = Q();
  for (;;) {
    if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    if (q.hook && q.hook()) continue;
    WaitForMessage(q, nullptr, true);
  }
}

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  return CallProcedure(WindowOf(message->hwnd), message->message, message->wParam, message->lParam);
}

LONG GetMessageTime() { return LONG(Q().last.time); }

DWORD GetMessagePos() {
  const MSG& m = Q().last;
  return DWORD(WORD(m.pt.x)) | (DWORD(WORD(m.pt.y)) << 16);
}

void SetMessageWaitHook(MessageWaitHook hook) { Q().hook = std::move(hook); }
void SetMessageTakenHook(MessageTakenHook hook) { Q().taken = std::move(hook); }

StuckWaitHandler SetStuckWaitHandler(StuckWaitHandler handler) {
  Queue& q = Q();
  std::lock_guard guard(q.lock);
  StuckWaitHandler previous{std::move(q.stuck), q.stuckAfter};
  q.stuck = std::move(handler.handler);
  q.stuckAfter = handler.milliseconds;
  return previous;
}

void ClearMessageQueue() {
  Queue& q = Q();
  std::lock_guard guard(q.lock);
  q.posted.clear();
  q.input.clear();
  q.quit = false;
}

void ForgetQueuedMessagesOf(HWND window) {
  Queue& q = Q();
  std::lock_guard guard(q.lock);
  for (auto* list : {&q.posted, &q.input})
    std::erase_if(*list, [&](const MSG& m) { return m.hwnd == window; });
}

void WatchDescriptor(int descriptor, std::function<void()> ready) {
  Queue& q = Q();
  std::lock_guard guard(q.lock);
  q.watched[descriptor] = std::move(ready);
  // A thread asleep already looks again.
  q.Wake();
}

void UnwatchDescriptor(int descriptor) {
  Queue& q = Q();
  std::lock_guard guard(q.lock);
  q.watched.erase(descriptor);
}
