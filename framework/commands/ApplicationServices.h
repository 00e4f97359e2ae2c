#pragma once
// What the application object (and the framework's controls, for their
// alerts) ask of the application frame and of the engine above the framework: the menu
// manager, alerts, the message loop, the frame, the clipboard, the guided
// layer and document opening. Each layer fills in its own entries at
// start-up; an empty entry does nothing and answers as stated.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"
#include "toolbox/ErrorCodes.h"

class TBaseObject;

struct ApplicationServices {
  // Menu manager.
  std::function<void()> disableAllMenusExceptWindows;
  std::function<void()> enableMenusForModalState;
  // True while a modal dialog runs with the menu bar not live: the menus are
  // then set up from the application alone, never from the document or the
  // view behind the dialog.
  std::function<bool()> modalDialogHoldsMenus;
  std::function<void()> enableFrameMenuItems;  // Quit, 10258 and 436 on the frame menu
  std::function<void()> updateMenusForWindowCount;
  std::function<void(int32_t command, bool enabled)> setCommandEnabled;
  std::function<void(int32_t command, const std::string& text)> setCommandText;
  std::function<std::string(int32_t command)> commandText;  // "" when none
  // The item at a position (from 1) of the bar's first menu: new command,
  // text, enabled; false when there is none.
  std::function<bool(int16_t position, int32_t command, const std::string& text)> setFileMenuItem;
  // Installs the requested menu bar; answers the id installed (the request when empty).
  std::function<int16_t(int16_t requested)> applyMenuBar;
  std::function<bool()> menuBarLiveInDialog;  // false when empty
  // The clipboard behaviour's menu set-up.
  std::function<void()> clipboardSetupMenus;
  // With an active image view: its document's embedded title is brought up to date.
  std::function<void()> updateEmbeddedDocumentTitle;

  // A plain string of the first resource library ("" when none).
  std::function<std::string(uint16_t id, size_t limit)> libraryString;
  // An alert with its four parameters (^0 .. ^3).
  std::function<void(int16_t alert, const std::array<std::string, 4>& parameters)> showAlert;

  // The frame and the message loop.
  std::function<int()> documentWindowCount;  // 0 when empty
  std::function<std::string()> commandLine;
  std::function<bool()> applicationActive;  // true when empty (the last WM_ACTIVATEAPP state)
  std::function<int()> runMessageLoop;       // returns at the quit message
  std::function<void(uint32_t message)> sendToMdiClient;
  std::function<bool()> statusBarVisible;
  std::function<void()> toggleStatusBar;
  std::function<bool()> frameMinimised;
  std::function<void(bool show)> showOrHideFloatingWindows;
  std::function<void()> redrawFloatingWindowFrames;
  std::function<HWND()> frameWindow;
  std::function<void(void* mutex)> setGoingDownMutex;
  std::function<void(int32_t command)> postFrameCommand;
  std::function<int32_t()> processPendingCommands;  // the application frame's pass with its cursor update

  // Application commands answered by other layers.
  std::function<void()> showAbout;
  std::function<void()> endFreeTransformMode;
  std::function<void()> handOverClipboardAtExit;  // may raise (a cancel ends the quit)
  // Claims the system clipboard for the document that holds the program's
  // clipboard (only where the system asks for it).
  std::function<void(TBaseObject* clipboardView)> claimClipboardForPrivateData;
  std::function<int32_t(int32_t command, int32_t n, const std::string& path)> openDocumentFromCommand;
  std::function<bool()> hasActiveImageView;  // false when empty
  // Asks for an open document of the path and waits for the commands of the
  // active view; answers whether a document was found.
  std::function<bool(const std::string& path)> printOpenDocument;
  // The guided activity's tips: after the open commands have finished, and
  // at the end of a JPEG save.
  std::function<void()> showPendingStepClueCard;
  std::function<void()> showSaveClueCardIfWanted;
};

ApplicationServices& GetApplicationServices();

// The parts of framework start-up and shut-down that belong to the application frame.
struct FrameworkAppFrameServices {
  std::function<void()> buildMenuBar;
  std::function<void()> setModalDialogWindowToFrame;
  std::function<void(const std::string& className)> createHiddenChildWindow;
  std::function<void()> stopPeriodicTimer;
  std::function<void()> disposeAllMenus;
  std::function<void()> shutdownDrawing;
  std::function<void()> resetMenuBarState;
  // The image engine's scratch-disk worker, started with the framework and
  // stopped at the end of the run.
  std::function<void()> startScratchWorker;
  std::function<void()> stopScratchWorker;
};
FrameworkAppFrameServices& GetFrameworkAppFrameServices();
