/*
 * Keeps the program's timers in one list and hands out WM_TIMER messages for those that are due.
 * Nothing fires by itself: a caller polls TakeDueTimer and can learn from NextTimerDue how long it
 * may wait. A timer is known by its window and id together. Sleep and the double-click time are
 * kept here too.
 */
#include "platform/user/Timer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/TimerQueue.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

struct TimerRecord {
  HWND window;
  UINT_PTR id;
  UINT interval;
  DWORD due;
  TIMERPROC procedure;
};

// The list is allocated once and never freed, so calls made while statics are destroyed still find
// it.
std::vector<TimerRecord>& Timers() {
  static auto* timers = new std::vector<TimerRecord>;
  return *timers;
}

// The signed difference survives the wrap of the tick count: due at 0xFFFFFFF0 and now at 0x10
// gives 32, so the timer is due. It holds while the two lie less than 2^31 ms apart.
bool Due(DWORD due, DWORD now) { return int32_t(now - due) >= 0; }

bool Matches(const TimerRecord& t, HWND filter) {
  return filter == nullptr || t.window == filter || IsChild(filter, t.window);
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  if (window != nullptr && !IsWindow(window)) return 0;
  milliseconds = std::max<UINT>(milliseconds, 1);
  auto& timers = Timers();
  // A timer without a window ignores the id passed in and gets a fresh one, starting at 0x7FF1;
  // the caller needs the answer to kill it.
  if (window == nullptr) {
    static UINT_PTR next = 0x7FF0;
    id = ++next;
  }
  const DWORD due = GetTickCount() + milliseconds;
  for (TimerRecord& t : timers)
    if (t.window == window && t.id == id) {
      // Setting an existing timer again replaces its interval and procedure and restarts its wait.
      t = {window, id, milliseconds, due, procedure};
      return window != nullptr && id == 0 ? 1 : id;
    }
  timers.push_back({window, id, milliseconds, due, procedure});
  // Identifier 0 of a window is a valid timer; the call answers non-zero.
  return window != nullptr && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& timers = Timers();
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const TimerRecord& t) { return t.window == window && t.id == id; }),
               timers.end());
  return timers.size() != before ? TRUE : FALSE;
}

UINT GetTimerInterval(HWND window, UINT_PTR id) {
  for (const TimerRecord& t : Timers())
    if (t.window == window && t.id == id) return t.interval;
  return 0;
}

void ForgetTimersOf(HWND window) {
  auto& timers = Timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const TimerRecord& t) { return t.window == window; }),
               timers.end());
}

bool TakeDueTimer(HWND filter, bool remove, MSG* out) {
  const DWORD now = GetTickCount();
  for (TimerRecord& t : Timers()) {
    if (!Matches(t, filter) || !Due(t.due, now)) continue;
    POINT cursor;
    GetCursorPos(&cursor);
    *out = {t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure), now, cursor};
    // Without remove the timer stays due, so the next call finds it again.
    if (remove) {
      // Counted from now, not from the old due time, so ticks missed during a long pause come as
      // one message.
      t.due = now + t.interval;
      // Keep a fair order: the timer just taken goes last.
      TimerRecord taken = t;
      // The copy above is needed because t refers into the vector and erase shifts the elements
      // under it; the loop must also end here.
      auto& timers = Timers();
      timers.erase(timers.begin() + (&t - timers.data()));
      timers.push_back(taken);
    }
    return true;
  }
  return false;
}

// The answer is a tick count that may already have passed, or empty when no timer matches.
// Comparing distances from now keeps the order right across the wrap.
std::optional<DWORD> NextTimerDue(HWND filter) {
  std::optional<DWORD> next;
  const DWORD now = GetTickCount();
  for (const TimerRecord& t : Timers()) {
    if (!Matches(t, filter)) continue;
    if (!next || int32_t(t.due - now) < int32_t(*next - now)) next = t.due;
  }
  return next;
}

void Sleep(DWORD milliseconds) {
  // Under a virtual clock the time jumps ahead without a real wait.
  if (IsVirtualClock()) {
    AdvanceVirtualClock(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
constexpr UINT kDefaultDoubleClickTime = 500;
std::atomic<UINT> gDoubleClickTime{kDefaultDoubleClickTime};
}  // namespace

UINT GetDoubleClickTime() { return gDoubleClickTime.load(); }

BOOL SetDoubleClickTime(UINT milliseconds) {
  // Zero restores the default of 500 ms.
  gDoubleClickTime = milliseconds == 0 ? kDefaultDoubleClickTime : milliseconds;
  return TRUE;
}
