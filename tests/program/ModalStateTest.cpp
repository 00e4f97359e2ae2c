// What a person meets while a modal dialog is up in the running program: a
// file dragged onto the frame is refused and never opened, and a click on a
// photo behind the one in front does not bring it forward. Once the dialog
// has gone, both work again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "platform/user/DesktopDrop.h"
#include "platform/user/Mdi.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

// A bare popup run as the modal dialog, away from where the test clicks
// and drops.
class CornerDialog : public ModalDialogView {
 public:
  CornerDialog() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TestCornerDialog";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "TestCornerDialog", "Corner", WS_POPUP | WS_CAPTION, 860, 600, 150, 80,
                             GetFrameWindow(), nullptr, nullptr, nullptr);
  }
  ~CornerDialog() override { DestroyWindow(window_); }
  HWND DialogWindow() override { return window_; }
  void PrepareWindow() override { ShowWindow(window_, SW_SHOW); }

 private:
  HWND window_ = nullptr;
};

HWND ActiveDocumentWindow() {
  return reinterpret_cast<HWND>(SendMessage(GetMdiClientWindow(), WM_MDIGETACTIVE, 0, 0));
}

// Runs a corner dialog until a later step ends it with EndDialogStep.
Step RunDialogStep() {
  return [] {
    CornerDialog dialog;
    RunModalDialog(&dialog);
  };
}
Step EndDialogStep() {
  return [] {
    EndModalLoop(int32_t(kResultCancel));
    PostMessage(GetFrameWindow(), WM_NULL, 0, 0);  // the loop sees it has ended
  };
}

TEST(ModalStateTest, UnderADialogADroppedFileIsRefusedAndAClickDoesNotBringAPhotoForward) {
  auto& open = GetApplicationServices().openDocumentFromCommand;
  decltype(GetApplicationServices().openDocumentFromCommand) savedOpen;
  std::vector<std::string> opened;
  POINT dropAt{};
  DWORD offeredUnder = 1, offeredAfter = 0;
  size_t openedUnder = 1;
  auto dropFile = [&](const char* path) {
    const DesktopDropReceiver& receiver = GetDesktopDropReceiver();
    if (!receiver.over || !receiver.drop) {
      ADD_FAILURE() << "the frame takes no drops";
      return DWORD(0);
    }
    const DWORD offered = receiver.over(dropAt, 0);
    receiver.drop(dropAt, 0, {path});
    return offered;
  };
  HWND back = nullptr, front = nullptr, activeUnder = nullptr, activeAfter = nullptr;
  POINT backCaption{};

  std::vector<Step> steps;
  // No photo is open: the frame would open a dropped file.
  steps.push_back([&] {
    savedOpen = open;
    open = [&](int32_t, int32_t, const std::string& path) {
      opened.push_back(path);
      return 0;
    };
    RECT client{};
    GetWindowRect(GetMdiClientWindow(), &client);
    dropAt = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  });
  steps.push_back(RunDialogStep());
  steps.push_back([&] { offeredUnder = dropFile("Z:\\photos\\under.jpg"); });
  steps.push_back([&] { openedUnder = opened.size(); });
  steps.push_back(EndDialogStep());
  steps.push_back([&] { offeredAfter = dropFile("Z:\\photos\\after.jpg"); });
  steps.push_back([&] { open = savedOpen; });

  // Two photos, the second in front, the first's caption still showing.
  AnswerNewImage(60, 80);
  steps.push_back(NewDocument());
  steps.push_back([&] { back = ActiveDocumentWindow(); });
  steps.push_back(NewDocument());
  steps.push_back([&] {
    front = ActiveDocumentWindow();
    RECT r{};
    GetWindowRect(back, &r);
    backCaption = {r.left + 8, r.top + 6};
  });
  steps.push_back(RunDialogStep());
  steps.push_back([&] {
    EXPECT_EQ(WindowFromPoint(backCaption), back) << "the back photo's caption is covered";
    InjectClick(backCaption.x, backCaption.y);
  });
  steps.push_back([&] { activeUnder = ActiveDocumentWindow(); });
  steps.push_back(EndDialogStep());
  steps.push_back([&] { InjectClick(backCaption.x, backCaption.y); });
  steps.push_back([&] { activeAfter = ActiveDocumentWindow(); });

  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("modal-state", steps), 0);
  EXPECT_EQ(offeredUnder, DWORD(0)) << "the frame offered to take a file under the dialog";
  EXPECT_EQ(openedUnder, 0u) << "a file dropped under the dialog was opened";
  EXPECT_NE(offeredAfter, DWORD(0));
  EXPECT_EQ(opened, (std::vector<std::string>{"Z:\\photos\\after.jpg"}));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(front, back);
  EXPECT_EQ(activeUnder, front) << "a click under the dialog brought the back photo forward";
  EXPECT_EQ(activeAfter, back);
}

}  // namespace
