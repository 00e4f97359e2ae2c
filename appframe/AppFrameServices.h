#pragma once
// What the frame, the program entry and the window procedures ask of parts
// of the program that register later (the application, help, the
// clipboard, the palettes and the tools). Until a part
// registers, its entry does nothing and answers as stated.
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"

struct AppFrameServices {
  // The program main routine: builds the application and runs it; returns
  // when the user has quit. Without one, the message loop runs alone.
  std::function<void()> programMain;
  // Opens (or, with "-p ", prints) the documents of a command-line text.
  std::function<void(const std::string& commandLine)> openFilesFromCommandLine;
  // Help: the call of the help file with its command and data.
  std::function<void(UINT command, uintptr_t data)> showHelp;
  std::function<void(const char* helpFile, UINT command, uintptr_t data)> winHelp;
  // Context-help mode (Shift+F1): on or off, and whether it is on.
  std::function<void(bool on)> setContextHelpMode;
  std::function<bool()> inContextHelpMode;
  std::function<void(int32_t command)> showCommandHelp;
  // The About window (command 1).
  std::function<void()> showAbout;
  // Ends a running free-transform mode.
  std::function<void()> endFreeTransformMode;
  // The session ends: write the preferences file and shut the application down.
  std::function<void()> endSession;
  // The frame as a drop target, and delayed clipboard rendering.
  std::function<void(HWND frame, bool on)> registerDropTarget;
  // A format asked for through the frame (WM_RENDERFORMAT): the data object
  // that takes it, or none.
  std::function<void(UINT format, void* dataObject)> renderClipboardFormat;
  // Puts a data object on the OLE clipboard (null empties it).
  std::function<void(void* dataObject)> setOleClipboard;
  // Floating windows: is the window one of them; show or hide them all.
  std::function<bool(HWND window)> isFloatingWindowHandle;
  std::function<void(bool show)> showOrHideFloatingWindows;
};

AppFrameServices& GetAppFrameServices();

bool InContextHelpMode();
