#pragma once
// Process-wide state of the application frame (user-interface thread only) and its
// accessors: the instances, the main frame, the version and start-up flags,
// the modal state.
#include <string>

#include "platform/kernel/Module.h"
#include "platform/user/WindowManager.h"

class MainFrame;

// Accessors.
MainFrame* GetMainFrame();
void SetMainFrame(MainFrame* frame);
HINSTANCE GetProgramInstance();
HMODULE GetResourceLibrary1();
HMODULE GetResourceLibrary2();
HWND GetFrameWindow();
HWND GetMdiClientWindow();
// The guide window: the frame of the window built from view template 1320
// (the tools palette), whose caption and menu box the menus and the
// full-screen layout use; null until it is built and once it is gone.
HWND GetGuideWindow();
void SetGuideWindow(HWND window);

// True while the modal dialog loop runs (its own running flag, see
// ModalDialog.h) or a common file dialog is open.
bool InModalState();
// Marks a common file dialog open or closed; answers the mark it replaced.
bool SetFileDialogOpen(bool on);

// Version flags: exactly one of NT (neither set), Windows 95, Win32s.
bool IsWindows95();
bool IsWin32s();
bool IsWindowsNT();
void DetectWindowsVersion();

bool IsEmbedded();
bool IsTestMode();
// The command line as the application receives it (after "-Embedding" was cut).
const std::string& GetCommandLineText();

// The going-down mutex: created by the application's quit so that a starting
// instance waits. The value 1 stands for "quitting, but it could not be made".
HANDLE GetGoingDownMutex();
void SetGoingDownMutex(HANDLE mutex);

// A string of the first resource library, at most `limit` characters, or the
// given text when the library has none.
std::string LibraryText(unsigned id, size_t limit, const char* fallback);

// Written by the program entry.
struct AppFrameStartupState {
  HINSTANCE programInstance = nullptr;
  HMODULE library1 = nullptr;
  HMODULE library2 = nullptr;
  HWND frameWindow = nullptr;
  HWND mdiClient = nullptr;
  bool windows95 = false;
  bool win32s = false;
  bool embedded = false;
  bool testMode = false;
  std::string commandLine;
  HANDLE singleInstanceMutex = nullptr;
  HMENU menu2000 = nullptr;
};
AppFrameStartupState& AppFrameState();
