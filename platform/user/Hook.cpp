/*
 * Keeps one list of message-filter hooks, newest first, shared by all threads under a mutex and
 * searched by thread id. CallMsgFilter runs only the first hook of the calling thread; older ones
 * run when that procedure passes its own handle to CallNextHookEx.
 */
#include "platform/user/Hook.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/kernel/Thread.h"

struct HHOOK__ {
  HOOKPROC procedure;
  DWORD thread;
};

namespace {

std::mutex gMutex;
// Newest first.
std::vector<HHOOK__*>& Hooks() {
  static std::vector<HHOOK__*> hooks;
  return hooks;
}

// The hook after `hook` on the same thread, or the first one when null.
HHOOK NextHook(HHOOK hook, DWORD thread) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto& hooks = Hooks();
  // A handle no longer in the list leaves the iterator at the end, so the chain stops with null.
  auto it = hook == nullptr ? hooks.begin() : std::find(hooks.begin(), hooks.end(), hook);
  if (hook != nullptr && it != hooks.end()) ++it;
  for (; it != hooks.end(); ++it)
    if ((*it)->thread == thread) return *it;
  return nullptr;
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
  if (kind != WH_MSGFILTER || procedure == nullptr) return nullptr;
  auto* hook = new HHOOK__{procedure, threadId != 0 ? threadId : GetCurrentThreadId()};
  std::lock_guard<std::mutex> lock(gMutex);
  Hooks().insert(Hooks().begin(), hook);
  return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto& hooks = Hooks();
  auto it = std::find(hooks.begin(), hooks.end(), hook);
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  delete hook;
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  HHOOK next = NextHook(hook, GetCurrentThreadId());
  // NextHook has released the mutex by now, so the procedure may itself install or remove hooks
  // without a deadlock.
  return next != nullptr ? next->procedure(code, wParam, lParam) : 0;
}

BOOL CallMsgFilter(MSG* message, int code) {
  HHOOK first = NextHook(nullptr, GetCurrentThreadId());
  return first != nullptr && first->procedure(code, 0, reinterpret_cast<LPARAM>(message)) != 0 ? TRUE : FALSE;
}
