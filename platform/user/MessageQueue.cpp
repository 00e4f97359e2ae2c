// The message queue of the user-interface thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Thread.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageInput.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"

namespace {

struct Queue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quitCode = 0;
  MSG last{};
  MessageWaitHook hook;
};

Queue& Q() {
  static auto* queue = new Queue;
  return *queue;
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
  }
  q.changed.notify_all();
}

void PostMessageFirst(const MSG& message) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.posted.push_front(message);
  }
  q.changed.notify_all();
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProcedure(WindowOf(window), message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue& q = Q();
  {
    std::lock_guard guard(q.lock);
    q.posted.push_back(Stamp(window, message, wParam, lParam));
  }
  q.changed.notify_all();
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
  }
  q.changed.notify_all();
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
  if (found && take) q.last = *message;
  return found ? TRUE : FALSE;
}

BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last) {
  Queue& q = Q();
  for (;;) {
    if (PeekMessage(message, window, first, last, PM_REMOVE))
      return message->message == WM_QUIT ? FALSE : TRUE;
    MessageWaitHook hook = q.hook;
    if (hook && hook()) continue;
    const std::optional<DWORD> due = InRange(WM_TIMER, first, last) ? NextTimerDue(window) : std::nullopt;
    if (due && IsVirtualClock()) {
      const DWORD now = GetTickCount();
      if (int32_t(*due - now) > 0) AdvanceVirtualClock(*due - now);
      continue;
    }
    std::unique_lock guard(q.lock);
    auto ready = [&] { return !q.posted.empty() || !q.input.empty() || q.quit; };
    if (due) {
      const int32_t wait = int32_t(*due - GetTickCount());
      if (wait > 0) q.changed.wait_for(guard, std::chrono::milliseconds(wait), ready);
    } else {
      q.changed.wait(guard, ready);
    }
  }
}

BOOL WaitMessage() {
  MSG message;
  Queue& q = Q();
  for (;;) {
    if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    if (q.hook && q.hook()) continue;
    const std::optional<DWORD> due = NextTimerDue(nullptr);
    if (due && IsVirtualClock()) {
      const DWORD now = GetTickCount();
      if (int32_t(*due - now) > 0) AdvanceVirtualClock(*due - now);
      continue;
    }
    std::unique_lock guard(q.lock);
    auto ready = [&] { return !q.posted.empty() || !q.input.empty() || q.quit; };
    if (due)
      q.changed.wait_for(guard, std::chrono::milliseconds(std::max<int32_t>(1, int32_t(*due - GetTickCount()))), ready);
    else
      q.changed.wait(guard, ready);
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
