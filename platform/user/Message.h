#pragma once
// The message queue of the user-interface thread: sent messages call the
// window procedure at once; posted messages, input, paint requests and timers
// come out of GetMessage and PeekMessage in that order of preference.
#include <functional>

#include "platform/user/WindowTypes.h"

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// May be called from any thread.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Filters: a window (null: any) and a message range (0, 0: all).
BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Answers FALSE for WM_QUIT. Waits while nothing is there: with the virtual
// clock it moves the clock on to the next timer; the wait hook (below) may
// inject input or post messages first.
BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
LONG GetMessageTime();
DWORD GetMessagePos();  // screen x in the low word, y in the high word
// True while the message being handled was sent from another thread (never here).
inline BOOL InSendMessage() { return FALSE; }

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Accelerator tables (resources of type 9: entries of 8 bytes holding flags,
// key, command and padding, 16 bits each, little-endian; bit 7 of the flags
// marks the last entry).
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
BOOL DestroyAcceleratorTable(HACCEL table);
int TranslateAccelerator(HWND window, HACCEL table, MSG* message);
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// Called by GetMessage when nothing is waiting, before it waits or moves the
// virtual clock on. It answers true when it did something (posted, injected)
// so that the queue is looked at again. Tests and the headless program use it
// to drive a run; a null hook removes it.
using MessageWaitHook = std::function<bool()>;
void SetMessageWaitHook(MessageWaitHook hook);

// Called with each message that GetMessage or PeekMessage takes off the
// queue, timers' messages apart: the program is at work. A null hook removes it.
using MessageTakenHook = std::function<void(const MSG&)>;
void SetMessageTakenHook(MessageTakenHook hook);

// Called when GetMessage has waited the time given (milliseconds) for a
// message that only another thread could send: no timer, display or watched
// descriptor. Tests use it to fail where a dialog waits for an answer nobody
// gives; null removes it. Answers the handler it replaces.
struct StuckWaitHandler {
  std::function<void()> handler;
  int milliseconds = 0;
};
StuckWaitHandler SetStuckWaitHandler(StuckWaitHandler handler);

// Forgets every queued message (tests).
void ClearMessageQueue();
