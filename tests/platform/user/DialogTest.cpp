// The dialog manager: dialogs from templates, Tab and group navigation,
// Enter, Escape and mnemonics, EndDialog and the modal dialog box loop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/WindowManager.h"

namespace {

// Drives the dialog manager with injected keystrokes and checks where the focus lands, which
// commands arrive and how a dialog ends. The tests build dialogs from the bytes of SampleTemplate
// and give them RecordingDialogProc, which appends command ids to this global list because a plain
// callback has no fixture to write to. Injected keys are only queued: the modeless tests must call
// Pump before checking their effect, while the modal test leaves them to the dialog box's own
// loop. SetUp empties the list and resets the window system, so commands do not carry over between
// tests.
std::vector<int> gCommands;

// Returning TRUE for WM_INITDIALOG leaves the first focus to the dialog manager, which is why the
// first test finds it on OK. Only IDOK and IDCANCEL end the dialog, with the id as its result;
// another command, such as 14, is recorded and the dialog stays open.
INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    gCommands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

constexpr DWORD kVisibleTab = WS_VISIBLE | WS_TABSTOP;

// OK (default), Cancel, a disabled button, then a group of three radio buttons.
std::vector<uint8_t> SampleTemplate() {
  // Item order is the Tab order, and WS_GROUP marks where a group starts. Items 11 and 12 have no
  // WS_TABSTOP, so Tab goes from 10 to 14, and the label's WS_GROUP closes the radio group after
  // 12.
  return BuildDialogTemplate(WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 220, 120, "Sample",
                             {{kVisibleTab | BS_DEFPUSHBUTTON, 130, 10, 80, 23, IDOK, "button", "OK"},
                              {kVisibleTab, 130, 40, 80, 23, IDCANCEL, "button", "Cancel"},
                              {kVisibleTab | WS_DISABLED, 130, 70, 80, 23, 5, "button", "&Zap"},
                              {kVisibleTab | WS_GROUP | BS_AUTORADIOBUTTON, 10, 10, 100, 16, 10, "button", "&Red"},
                              {WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 30, 100, 16, 11, "button", "&Green"},
                              {WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 50, 100, 16, 12, "button", "&Blue"},
                              {WS_VISIBLE | WS_GROUP, 10, 80, 100, 16, 13, "static", "&Name:"},
                              {kVisibleTab, 10, 96, 100, 20, 14, "button", "&Pick"}});
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    ClearMessageQueue();
    VirtualScreen::Configure(640, 480);
    gCommands.clear();
  }
  void TearDown() override {
    // A hook may capture locals of a test body by reference, so it must not stay behind for a
    // later test to call.
    SetMessageWaitHook(nullptr);
    ResetWindowSystem();
  }
  // Offers each queued message to the dialog first and dispatches just those it did not take, so
  // that no key is handled twice. Returns once the queue is empty.
  void Pump(HWND dialog) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  }
};

TEST_F(DialogTest, TabSkipsDisabledItemsAndArrowsStayInTheGroup) {
  const auto bytes = SampleTemplate();
  HWND dialog = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), nullptr,
                                          &RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
  const int expected[] = {IDCANCEL, 10, 14, IDOK};
  for (int id : expected) {
    InjectKeyStroke(VK_TAB);
    Pump(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  InjectKeyStroke(VK_TAB, {VK_SHIFT});
  Pump(dialog);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 14);

  SetFocus(GetDlgItem(dialog, 10));
  InjectKeyStroke(VK_DOWN);
  Pump(dialog);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_CHECKED);
  // From 11 the first Down reaches 12 and the second wraps to 10.
  InjectKeyStroke(VK_DOWN);
  InjectKeyStroke(VK_DOWN);  // wraps within the group
  Pump(dialog);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_UNCHECKED);
}

TEST_F(DialogTest, EnterEscapeAndMnemonicsReachTheDialogProcedure) {
  const auto bytes = SampleTemplate();
  HWND dialog = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), nullptr,
                                          &RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(GetDlgItem(dialog, 10));  // not a push button: Enter means the default one
  InjectKeyStroke(VK_RETURN);
  Pump(dialog);
  ASSERT_EQ(gCommands, std::vector<int>{IDOK});
  INT_PTR result = 0;
  EXPECT_TRUE(DialogHasEnded(dialog, &result));
  EXPECT_EQ(result, IDOK);

  HWND second = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), nullptr,
                                          &RecordingDialogProc, 0);
  ShowWindow(second, SW_SHOW);
  gCommands.clear();
  // These strokes wait in the queue until Pump, so the SetFocus below takes effect before they are
  // handled.
  InjectKeyStroke('P', {VK_MENU});  // Alt+P clicks "&Pick"
  InjectKeyStroke('Z', {VK_MENU});  // "&Zap" is disabled: nothing
  SetFocus(GetDlgItem(second, IDOK));
  InjectKeyStroke('N', {VK_MENU});  // a static label moves on to the next tab stop
  Pump(second);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 14);
  InjectKeyStroke(VK_ESCAPE);
  Pump(second);
  EXPECT_EQ(gCommands, (std::vector<int>{14, IDCANCEL}));
}

TEST_F(DialogTest, DialogBoxRunsUntilEndDialogWithTheOwnerDisabled) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Owner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "Owner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  const auto bytes = SampleTemplate();
  bool ownerWasDisabled = false;
  int step = 0;
  // The first wait queues Escape and returns true; a later one adds nothing and returns false. The
  // owner's state is sampled here because it is enabled again by the time the call returns.
  SetMessageWaitHook([&] {
    ownerWasDisabled = !IsWindowEnabled(owner);
    if (step++ > 0) return false;
    InjectKeyStroke(VK_ESCAPE);
    return true;
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, bytes.data(), bytes.size(), owner, &RecordingDialogProc, 0),
            IDCANCEL);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // A template cut short makes no dialog.
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, bytes.data(), bytes.size() - 3, owner,
                                   &RecordingDialogProc, 0),
            -1);
}

}  // namespace
