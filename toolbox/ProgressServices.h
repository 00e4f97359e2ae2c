#pragma once
// What the progress service asks of the layers above the toolbox: the
// application and its modal state, the abort key, the busy-cursor source,
// the status display, the menu texts, the beep-when-done preference and the
// background idle work. The application frame fills these in at start-up; an empty entry
// does nothing and answers as stated.
#include <functional>
#include <string>

#include "toolbox/CountedString.h"
#include "toolbox/EventPolling.h"

struct ProgressServices {
  // The application's foreground test (true when empty).
  std::function<bool()> applicationActive;
  // An outside call runs inside the shell's bracket, which raises the
  // application's modal level around it (false). A modal dialog is not such
  // a state: previews drawn under one stop at the next click or key.
  std::function<bool()> inModalState;
  // Escape or Cancel asks to stop (false).
  std::function<bool()> checkUserAbortKey;
  // Hands an event taken from inside the poll to the application.
  std::function<void(const InputEvent& event)> dispatchEvent;

  // The busy-cursor source: builds its ring, shows the ring's current cursor,
  // turns the ring one frame on.
  std::function<void()> makeBusyCursorRing;
  std::function<void()> showBusyCursor;
  std::function<void()> advanceBusyCursor;

  // The beep-when-done preference (false).
  std::function<bool()> beepWhenDone;

  // The status display: its text (null: none), its progress value at once,
  // its progress value unless the text was set less than half a second ago,
  // and forgetting the progress it showed last.
  std::function<void(const CountedString* title)> showStatusTitle;
  std::function<void(int16_t percent)> setStatusProgress;
  std::function<void(int16_t percent)> refreshStatusProgress;
  std::function<void()> resetStatusProgress;

  // The menu text of a command ("" when none).
  std::function<std::string(int32_t command)> commandText;
  // The progress title of a running plug-in module (ReportPlugInActivity).
  std::function<CountedString(const void* module)> plugInActivityTitle;

  // Background idle work while polling in the background: whether it must
  // wait (the page store reports a failure, the shared row buffer is busy),
  // holding the Info palette's updates, the work itself (event 30000 to the
  // current target, stopping a filter preview, the selection outlines), and
  // the view that held the drawing focus, taken before and focused again after.
  std::function<bool()> backgroundIdleBlocked;
  std::function<void(bool suspend)> suspendInfoUpdates;
  std::function<void()> runBackgroundIdle;
  std::function<void*()> saveDrawingFocus;
  std::function<void(void* view)> restoreDrawingFocus;
};

ProgressServices& GetProgressServices();
