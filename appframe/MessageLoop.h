#pragma once
// The main message loop with its keyboard rules, the mouse-button state and
// the list of document window peers.
#include "platform/user/WindowManager.h"

class FrameworkWindowPeer;

// Runs until WM_QUIT; answers the quit code.
int RunMessageLoop();
// The timer procedure of timer 0 of the frame: runs the idle tick.
void PeriodicTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// WM_LBUTTONDOWN and WM_MENUSELECT set the mouse-button state, WM_LBUTTONUP
// clears it; answers the message, or for WM_MENUSELECT the high word of the
// first parameter.
UINT TrackMouseButtonMessage(UINT message, WPARAM wParam);
bool MouseButtonIsDown();
void ClearMouseButtonState();

// True when the window's class name, lower-cased, is "edit".
bool IsEditControl(HWND window);

// The document window peers, front first; a document window is open exactly
// when the list is not empty.
void AddDocumentPeer(FrameworkWindowPeer* peer);
// Unlinks the peer and deletes it; true when it was listed.
bool RemoveDocumentPeer(FrameworkWindowPeer* peer);
FrameworkWindowPeer* FirstDocumentPeer();
// Unlinks without deleting (a peer that is being destroyed).
void DetachDocumentPeer(FrameworkWindowPeer* peer);
bool DocumentWindowIsOpen();
