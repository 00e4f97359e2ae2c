#pragma once
// Message-filter hooks (WH_MSGFILTER): the modal loops of dialogs and menus
// hand each message to the hooks of their thread before they handle it.
#include "platform/user/WindowTypes.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_MSGFILTER = -1;
constexpr int MSGF_DIALOGBOX = 0;

// Only WH_MSGFILTER hooks of a thread (0: the current one) are kept; the
// newest is called first.
HHOOK SetWindowsHookEx(int kind, HOOKPROC procedure, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes the message on to the hooks after `hook`.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Calls the current thread's hooks; TRUE when one of them consumed the message.
BOOL CallMsgFilter(MSG* message, int code);
