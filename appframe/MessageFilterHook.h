#pragma once
// The message filter that brings F1 to the program's hooked dialogs (the
// file and print dialogs): each records itself as the hooked dialog when it
// is activated; F1 pressed in one of its controls goes to the dialog itself.
#include "platform/user/Hook.h"
#include "platform/user/WindowTypes.h"

// True when installed now (a WH_MSGFILTER hook, installed once for the thread).
bool InstallMessageFilterHook();
// Removes it and forgets the hooked dialog.
void RemoveMessageFilterHook();
bool MessageFilterHookInstalled();
void SetHookedDialogWindow(HWND dialog);
HWND HookedDialogWindow();
// For code MSGF_DIALOGBOX: a WM_KEYDOWN of F1 in a child of the hooked
// dialog is posted to the dialog and swallowed (answers 1); everything else
// answers 0 and goes on.
LRESULT MessageFilterHookProc(int code, WPARAM wParam, LPARAM message);
