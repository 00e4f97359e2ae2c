// Message boxes are modal dialogs on the screen: a script sees them and
// presses their buttons, a person answers with the keys at the display, and
// with nobody there the first button answers and standard error says so.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Dialog.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/GoldenImage.h"

namespace {

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    ClearMessageQueue();
    UseVirtualClock(true);
    VirtualScreen::Configure(640, 480);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BoxOwner";
    RegisterClass(&wc);
    owner_ = CreateWindowEx(0, "BoxOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600, 400, nullptr,
                            nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    SetMessageBoxScript(nullptr);
    SetMessageWaitHook(nullptr);
    SetDisplayDriver({});
    ResetWindowSystem();
    UseVirtualClock(false);
  }
  HWND owner_ = nullptr;
};

struct Kind {
  UINT type;
  std::vector<int> buttons;
  int byDefault;  // what a script that presses nothing gets
};

TEST_F(MessageBoxTest, AScriptSeesTheBoxOnTheScreenAndPressesItsButtons) {
  const Kind kinds[] = {
      {MB_OK, {IDOK}, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO},
      {MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, IDYES},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE("type " + std::to_string(kind.type));
    // Pressing the last button answers it.
    bool seen = false;
    SetMessageBoxScript([&](MessageBoxSession& box) {
      seen = true;
      EXPECT_EQ(box.Text(), "Replace the file?");
      EXPECT_EQ(box.Caption(), "Save As");
      EXPECT_EQ(box.Buttons(), kind.buttons);
      // On the screen, over its owner, which waits meanwhile.
      EXPECT_TRUE(IsWindowVisible(box.Window()));
      EXPECT_EQ(GetWindow(box.Window(), GW_OWNER), owner_);
      EXPECT_FALSE(IsWindowEnabled(owner_));
      char text[64] = {};
      GetDlgItemText(box.Window(), kMessageBoxText, text, sizeof text);
      EXPECT_STREQ(text, "Replace the file?");
      EXPECT_FALSE(box.Press(12345));
      EXPECT_TRUE(box.Press(kind.buttons.back()));
    });
    EXPECT_EQ(MessageBox(owner_, "Replace the file?", "Save As", kind.type), kind.buttons.back());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    // A script that presses nothing gets the default button.
    SetMessageBoxScript([](MessageBoxSession&) {});
    EXPECT_EQ(MessageBox(owner_, "Replace the file?", "Save As", kind.type), kind.byDefault);
  }
  // Nothing of the boxes is left.
  EXPECT_EQ(GetWindow(owner_, GW_HWNDPREV), nullptr);
}

TEST_F(MessageBoxTest, TheBoxLooksAsItShould) {
  SetMessageBoxScript([](MessageBoxSession& box) {
    PaintAllWindows();
    ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/platform/user/golden/message-box.png",
                              "message-box.png");
    box.Press(IDNO);
  });
  EXPECT_EQ(MessageBox(owner_,
                       "C:\\Photos\\Summer holiday at the lake.jpg already exists.\nDo you want to replace it?",
                       "Save As", MB_YESNO | MB_ICONEXCLAMATION),
            IDNO);
}

// At the display the keys answer: Enter the default button, Escape the
// cancelling one (none in a Yes/No box), a mnemonic its button.
TEST_F(MessageBoxTest, AtTheDisplayTheKeysAnswer) {
  DisplayDriver shown;
  shown.isShown = [] { return true; };
  SetDisplayDriver(shown);
  struct Case {
    UINT type;
    std::vector<int> keys;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},
      {MB_YESNO, {VK_TAB, VK_SPACE}, IDNO},
  };
  for (const Case& c : cases) {
    size_t next = 0;
    SetMessageWaitHook([&] {
      if (next >= c.keys.size()) return false;
      InjectKeyStroke(c.keys[next++]);
      return true;
    });
    EXPECT_EQ(MessageBox(owner_, "Go on?", "Question", c.type), c.answer) << "type " << c.type;
    SetMessageWaitHook(nullptr);
  }
}

TEST_F(MessageBoxTest, WithNobodyThereTheFirstButtonAnswersAndStandardErrorSaysSo) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Cannot Load KQ2.DLL", "Velna Lumicrafter", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(owner_, "Go on?", "Question", MB_YESNO | MB_DEFBUTTON2), IDYES);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Velna Lumicrafter: Cannot Load KQ2.DLL (answered OK"), std::string::npos) << said;
  EXPECT_NE(said.find("Question: Go on? (answered Yes"), std::string::npos) << said;
}

}  // namespace
