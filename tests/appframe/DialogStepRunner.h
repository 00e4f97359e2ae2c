#pragma once
// A modal dialog worked by scripted steps: while the dialog is up, each wait
// of the modal loop runs the next step; once they have all run, a button is
// pressed every 20 waits until the dialog has gone. A dialog still up after
// the wait limit fails the test and is ended.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/ModalDialog.h"

using DialogStep = std::function<void()>;

struct DialogStepRun {
  // Asked first at every wait; true takes the wait (an alert answered, say).
  std::function<bool()> first{};
  // The dialog's port window while it exists (null: no dialog yet or any more).
  std::function<HWND()> window{};
  std::vector<DialogStep> steps{};
  // Pressed every 20 waits after the last step (null: nothing is pressed).
  DialogStep press{};
  // Ends a dialog still up after the limit, again every 20 waits (null: the
  // modal loop ends with -1).
  DialogStep giveUp{};
  int limit = 400;
  // What the failure calls the dialog.
  std::string what = "the dialog";
  // The wait hook put back after the run.
  MessageWaitHook after{};
};

// Runs `action`, which poses the dialog; answers how many steps ran.
inline size_t RunDialogSteps(DialogStepRun run, const std::function<void()>& action) {
  size_t next = 0;
  int waits = 0;
  // The loop may copy the hook before each call: the counts stay here.
  SetMessageWaitHook([&run, &next, &waits] {
    if (run.first && run.first()) return true;
    const HWND window = run.window();
    if (++waits > run.limit) {
      if (waits == run.limit + 1) ADD_FAILURE() << run.what << " did not end at step " << next;
      if ((waits - run.limit - 1) % 20 == 0) {
        if (run.giveUp)
          run.giveUp();
        else
          EndModalLoop(-1);
      }
    } else if (window != nullptr && IsWindowVisible(GetParent(window))) {
      if (next < run.steps.size())
        run.steps[next++]();
      else if (run.press && waits % 20 == 0)
        run.press();
    }
    return true;
  });
  action();
  SetMessageWaitHook(std::move(run.after));
  return next;
}

// The port window of a dialog pointer's dialog, for DialogStepRun::window.
template <class GetDialog>
std::function<HWND()> DialogWindowOf(GetDialog dialog) {
  return [dialog] {
    auto* d = dialog();
    return d != nullptr ? d->PortWindow() : HWND(nullptr);
  };
}
