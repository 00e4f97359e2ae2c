#pragma once
// The save-option dialogs of the formats on the screen, built from the
// program's resource libraries: the fixture loads the libraries, and a test
// answers the dialogs as they come up.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/dialogs/TGDialog.h"
#include "platform/gdi/Png.h"
#include "platform/user/WindowPaint.h"
#include "appframe/ModalDialog.h"
#include "tests/support/FailureTesting.h"

class OptionsDialogFixture : public ResourceDialogFixture {
 protected:
  static HWND Item(FourCharCode id) {
    TTGDialog* dialog = CurrentDialog();
    TView* view = dialog != nullptr ? dialog->FindSubView(id) : nullptr;
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  static void Click(HWND control) {
    ASSERT_NE(control, nullptr);
    RECT r{};
    GetWindowRect(control, &r);
    AdvanceVirtualClock(1000);
    InjectClick((r.left + 8), (r.top + r.bottom) / 2);
  }
  // Answers the dialogs as they come up: each action runs once the dialog
  // of its template is the current one.
  struct Action {
    int16_t templateId;
    std::function<void(TTGDialog*)> act;
  };
  void Answer(std::vector<Action> actions) {
    actions_ = std::move(actions);
    next_ = 0;
    waits_ = 0;
    SetMessageWaitHook([this] {
      TTGDialog* dialog = CurrentDialog();
      if (next_ < actions_.size() && dialog != nullptr && dialog->TemplateId() == actions_[next_].templateId &&
          IsWindowVisible(GetParent(dialog->PortWindow()))) {
        actions_[next_++].act(dialog);
      } else if (++waits_ > 200) {
        ADD_FAILURE() << "no dialog answered at step " << next_;
        EndModalLoop(-1);
      }
      return true;
    });
  }
  static Action Press(int16_t templateId, FourCharCode item) {
    return {templateId, [item](TTGDialog*) { Click(Item(item)); }};
  }
  static void SavePicture(TTGDialog* dialog, const std::string& name) {
    PaintAllWindows();
    RECT r{};
    GetWindowRect(GetParent(dialog->PortWindow()), &r);
    const Bitmap& screen = VirtualScreen::Surface();
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screen.Width() && r.bottom <= screen.Height())
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + name, screen.Row(r.top) + r.left, r.right - r.left,
             r.bottom - r.top, size_t(screen.Width()));
  }

  std::vector<Action> actions_;
  size_t next_ = 0;
  int waits_ = 0;
};
