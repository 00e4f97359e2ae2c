// Alerts from their templates with their four parameters, the fall-back when
// an alert cannot be shown, and the modal loop of framework dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/user/ButtonClass.h"
#include "platform/user/Dialog.h"
#include "appframe/Alerts.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "tests/support/FailureTesting.h"

namespace {

// Reads at most 255 characters; longer window text comes back cut short.
std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

class AlertTest : public MenuAppFrameFixture {
 protected:
  void TearDown() override {
    // The parameters are shared state that outlasts a test, so they are emptied before the base
    // class tears down; otherwise one test's texts could turn up in the next one's alerts.
    SetAlertParameters(nullptr, nullptr, nullptr, nullptr);
    MenuAppFrameFixture::TearDown();
  }
};

TEST_F(AlertTest, ParametersReplaceEveryMarkerAndNullsRemoveThem) {
  CountedString zero("ZERO"), two("TWO");
  SetAlertParameters(&zero, nullptr, &two, nullptr);
  // Both ^0 markers are filled. The null ^1 disappears, but the comma and the spaces around it
  // stay.
  EXPECT_EQ(SubstituteAlertParameters(CountedString("^0, ^1, ^2, ^0.")), "ZERO, , TWO, ZERO.");
  // The markers go in turn: text put in for ^0 is searched for ^1, but a
  // text holding its own marker is put in once.
  CountedString marker("^1"), one("one"), self("<^0>");
  SetAlertParameters(&marker, &one, nullptr, nullptr);
  // The first pass turns "^0 ^1" into "^1 ^1", and the pass for ^1 then fills both.
  EXPECT_EQ(SubstituteAlertParameters(CountedString("^0 ^1")), "one one");
  SetAlertParameters(&self, nullptr, nullptr, nullptr);
  // Searching the inserted text again for ^0 would never finish, because each replacement brings
  // in another ^0.
  EXPECT_EQ(SubstituteAlertParameters(CountedString("^0^0")), "<^0><^0>");
  CountedString longText(std::string(200, 'x'));
  SetAlertParameters(&longText, nullptr, nullptr, nullptr);
  // Uncut, the result would have 200 + 1 + 200 = 401 characters; it stops at 255.
  EXPECT_EQ(SubstituteAlertParameters(CountedString("^0 ^0")).size(), 255u);
}

TEST_F(AlertTest, ButtonsGetFreeMnemonicsAndUserItemsShowTheValue) {
  // The dialog starts without items, so each child looked up below comes from BuildAlertItems.
  const auto empty = BuildDialogTemplate(WS_POPUP | WS_CAPTION, 0, 0, 100, 40, "", {});
  HWND alert = CreateDialogIndirectParam(nullptr, empty.data(), empty.size(), frame_, nullptr, 0);
  ASSERT_NE(alert, nullptr);
  std::vector<uint8_t> t;
  // Appends a 16-bit word, low byte first: -5 goes in as FB FF.
  auto put16 = [&](int v) {
    t.push_back(uint8_t(v));
    t.push_back(uint8_t(unsigned(v) >> 8));
  };
  // Appends one item: class and text, each ended by a zero byte, then the words 0, 10, y, 80 and
  // 10, then the 32-bit style with its low word first.
  auto item = [&](const char* cls, const char* text, int y, uint32_t style) {
    for (const char* s : {cls, text}) {
      t.insert(t.end(), s, s + std::strlen(s));
      t.push_back(0);
    }
    for (int v : {0, 10, y, 80, 10}) put16(v);
    put16(int(style & 0xFFFF));
    put16(int(style >> 16));
  };
  // The first header word, -5, is the value the user item must show later. The last word, 5, is
  // the number of items appended below and has to change with them.
  for (int v : {-5, 0, 200, 160, 5}) put16(v);
  item("button", "Save", 10, WS_VISIBLE);
  item("button", "Sound", 40, WS_VISIBLE);
  item("button", "OK", 70, WS_VISIBLE | BS_DEFPUSHBUTTON);
  item("useritem", "", 100, WS_VISIBLE);
  item("static", "Not ^0", 130, WS_VISIBLE);
  CountedString name("saved");
  SetAlertParameters(&name, nullptr, nullptr, nullptr);
  ASSERT_TRUE(BuildAlertItems(alert, t.data(), t.size()));
  EXPECT_EQ(TextOf(GetDlgItem(alert, 1)), "&Save");
  // "Save" has already taken S, so "Sound" moves on to its next letter, o.
  EXPECT_EQ(TextOf(GetDlgItem(alert, 2)), "S&ound");
  EXPECT_EQ(TextOf(GetDlgItem(alert, 3)), "OK");  // string 82 never gets one
  EXPECT_EQ(TextOf(GetDlgItem(alert, 4)), "-5");
  EXPECT_EQ(TextOf(GetDlgItem(alert, 5)), "Not saved");
  RECT r{};
  GetWindowRect(GetDlgItem(alert, 1), &r);
  EXPECT_EQ(r.bottom - r.top, 23);  // buttons are at least 23 high
  GetWindowRect(GetDlgItem(alert, 4), &r);
  // The template gives this item the same height of 10 as the buttons, but the minimum of 23 does
  // not apply to it.
  EXPECT_EQ(r.bottom - r.top, 14);
  // The focus goes to the default button, although two other buttons come before it.
  EXPECT_EQ(GetFocus(), GetDlgItem(alert, 3));
  // A template cut short, or an item of an unknown class, fails.
  EXPECT_FALSE(BuildAlertItems(alert, t.data(), t.size() - 4));
  DestroyWindow(alert);
}

TEST_F(AlertTest, Alert128ShowsItsParametersAndAnswersTheInjectedItem) {
  CountedString p0("the disk is full."), p1("Make more room on the disk and try again."),
      p2("save the document"), p3("(Photo 1)");
  SetAlertParameters(&p0, &p1, &p2, &p3);
  int step = 0;
  HWND shown = nullptr;
  // The hook is called while the modal loop waits for input. Its first call inspects the open
  // alert and injects Return, answering true; later calls have nothing to add and answer false.
  SetMessageWaitHook([&] {
    if (step++ > 0) return false;
    shown = GetModalDialogWindow();
    CompareScreenWithGolden("alert-128");
    InjectKeyStroke(VK_RETURN);
    return true;
  });
  EXPECT_EQ(RunAlertResource(128, -34), 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, frame_);
  // After an alert the modal window is the frame, whereas the tests below expect null after
  // RunModalDialog has ended its outermost dialog.
  EXPECT_EQ(GetModalDialogWindow(), frame_);
  EXPECT_TRUE(IsWindowEnabled(frame_));
  EXPECT_FALSE(IsWindow(shown));
}

TEST_F(AlertTest, AMissingAlertSaysSoInAMessageBoxAndAnswersMinusOne) {
  std::string said;
  UINT type = 0;
  // Answers the message box in place of a user and keeps its text and type for the checks below.
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT t) {
    said = text;
    type = t;
    return IDOK;
  });
  EXPECT_EQ(RunAlertResource(4242, 0), -1);
  EXPECT_EQ(said, "Could not load alert resource!");
  // The mask 0xF0 keeps just the icon bits of the type, so the button choice does not affect the
  // comparison.
  EXPECT_EQ(type & 0xF0, MB_ICONHAND);
  // For the same missing alert, ShowAlert raises a failure where ShowAlertIgnoreResult answers -1.
  EXPECT_FAILURE(kUnimplemented, ShowAlert(4242));
  EXPECT_EQ(ShowAlertIgnoreResult(4242), -1);
}

// The alerts of the start-up checks, the scratch disks and the files, each
// with its own text (none falls back to the message box).
TEST_F(AlertTest, EachAlertShowsItsOwnText) {
  // A fall-back box is recorded as a failure but still answered, so the remaining alerts are
  // checked too.
  SetMessageBoxAnswerer([](const std::string& text, const std::string&, UINT) {
    ADD_FAILURE() << "a message box instead of an alert: " << text;
    return IDOK;
  });
  const struct {
    int16_t id;
    const char* words;
  } cases[] = {
      {997, "beach.kqd\" already exists"}, {998, "next part of the file"}, {999, "not enough memory"},
      {1001, "Windows 3.1"},       {1002, "256 colours"},           {10004, "one file at a time"},
      {10032, "scratch disks are full"}, {201, "not available in this version"},
      {3001, "another window"},    {3003, "Save changes to"},       {3008, "previously saved version"},
      {10014, "merged into one"},
  };
  // Becomes ^0 in each alert. The words expected of alert 997 include the end of this path, so
  // that case also checks the substitution.
  const CountedString file("C:\\Photos\\beach.kqd");
  SetAlertParameters(&file, nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    std::string texts;
    bool answered = false;
    // A new hook for each alert gathers the texts of all its child windows while it is open, then
    // closes it with Return.
    SetMessageWaitHook([&] {
      if (answered) return false;
      answered = true;
      for (HWND item = GetWindow(GetModalDialogWindow(), GW_CHILD); item != nullptr;
           item = GetWindow(item, GW_HWNDNEXT)) {
        char text[256] = {};
        GetWindowText(item, text, sizeof text);
        // The separator keeps the expected words from matching across the end of one item and the
        // start of the next.
        texts += std::string(text) + "|";
      }
      InjectKeyStroke(VK_RETURN);
      return true;
    });
    EXPECT_EQ(RunAlertResource(c.id, 0), 1) << c.id;
    EXPECT_NE(texts.find(c.words), std::string::npos) << "alert " << c.id << " shows: " << texts;
  }
}

// A dialog window run through the modal loop.
class TestDialog : public ModalDialogView {
 public:
  explicit TestDialog(HWND owner) {
    // The style has no WS_VISIBLE, so the window stays hidden until PrepareWindow shows it.
    const auto bytes = BuildDialogTemplate(
        WS_POPUP | WS_CAPTION, 100, 60, 200, 80, "Test",
        {{WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 110, 10, 80, 23, IDOK, "button", "OK"},
         {WS_VISIBLE | WS_TABSTOP, 110, 40, 80, 23, IDCANCEL, "button", "Cancel"}});
    window_ = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), owner, &Procedure, 0);
  }
  ~TestDialog() override {
    // The window may already be gone by now, so the handle is checked before it is destroyed.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND DialogWindow() override { return window_; }
  void PrepareWindow() override { ShowWindow(window_, SW_SHOW); }
  bool CentreHorizontally() override { return centre_; }
  bool CentreVertically() override { return centre_; }
  void AskForCentring() { centre_ = true; }

  // Command handlers by dialog window, kept static because the window procedure has no TestDialog
  // object to ask. The handlers capture a test's locals by reference, so a test that adds some
  // must clear the map before it returns.
  static std::map<HWND, std::function<void(int)>>& Commands() {
    static std::map<HWND, std::function<void(int)>> commands;
    return commands;
  }

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    auto it = Commands().find(dialog);
    if (it != Commands().end()) {
      // A handler takes over completely: the loop goes on unless the handler ends it or raises a
      // failure.
      it->second(LOWORD(wParam));
    } else {
      // Without a handler, any command ends the loop with its own identifier, so OK answers IDOK.
      EndModalLoop(LOWORD(wParam));
    }
    return TRUE;
  }

  HWND window_ = nullptr;
  bool centre_ = false;
};

TEST_F(AlertTest, AltF4EndsAModalDialogWithCancel) {
  TestDialog dialog(frame_);
  ASSERT_NE(dialog.DialogWindow(), nullptr);
  int step = 0;
  SetMessageWaitHook([&] {
    if (step++ > 0) return false;
    InjectKeyStroke(VK_F4, {VK_MENU});
    return true;
  });
  EXPECT_EQ(RunModalDialog(&dialog), int32_t(kResultCancel));
  EXPECT_EQ(ModalDepth(), 0);
  // The application's level rests at 1, not 0, once no dialog is running.
  EXPECT_EQ(ApplicationModalLevel(), 1);
  EXPECT_FALSE(InModalLoop());
}

TEST_F(AlertTest, ClosingANestedDialogGivesTheOuterOneBack) {
  TestDialog outer(frame_);
  TestDialog inner(frame_);
  HWND outerWindow = outer.DialogWindow(), innerWindow = inner.DialogWindow();
  bool outerDisabledMeanwhile = false, innerWasModal = false, outerModalAgain = false,
       outerEnabledAgain = false;
  int32_t innerResult = 0;
  // Command 100 runs the inner dialog from within the outer one's command, so the lines after
  // RunModalDialog see the state just after the inner one closed. Any other command ends the outer
  // loop with its number.
  TestDialog::Commands()[outerWindow] = [&](int id) {
    if (id != 100) {
      EndModalLoop(id);
      return;
    }
    innerResult = RunModalDialog(&inner);
    outerModalAgain = GetModalDialogWindow() == outerWindow;
    outerEnabledAgain = IsWindowEnabled(outerWindow) != 0;
    // Comes back to this handler as IDNO, which ends the outer loop and gives the result No
    // expected below.
    PostMessage(outerWindow, WM_COMMAND, IDNO, 0);
  };
  int step = 0;
  // One hook serves both loops, so the steps count across them: step 0 runs in the outer loop,
  // step 1 in the inner one, where Return presses OK.
  SetMessageWaitHook([&] {
    switch (step++) {
      case 0: PostMessage(outerWindow, WM_COMMAND, 100, 0); return true;
      case 1:
        outerDisabledMeanwhile = !IsWindowEnabled(outerWindow);
        innerWasModal = GetModalDialogWindow() == innerWindow;
        InjectKeyStroke(VK_RETURN);
        return true;
      default: return false;
    }
  });
  EXPECT_EQ(RunModalDialog(&outer), int32_t(kResultNo));
  TestDialog::Commands().clear();
  EXPECT_EQ(innerResult, int32_t(kResultOK));
  EXPECT_TRUE(outerDisabledMeanwhile);
  EXPECT_TRUE(innerWasModal);
  EXPECT_TRUE(outerModalAgain);
  EXPECT_TRUE(outerEnabledAgain);
  EXPECT_EQ(GetModalDialogWindow(), nullptr);
  EXPECT_EQ(ModalDepth(), 0);
}

// The shell's modal state holds exactly while a dialog's loop runs: a nested
// dialog hands it back to the outer one whether it ends or fails, and a
// failure that ends the outer one leaves it off.
TEST_F(AlertTest, TheModalStateHoldsWhileADialogRunsAndComesBackAfterANestedOneOrAFailure) {
  TestDialog outer(frame_), inner(frame_), failing(frame_);
  HWND outerWindow = outer.DialogWindow(), failingWindow = failing.DialogWindow();
  EXPECT_FALSE(InModalState());
  bool inOuter = false, inInner = false, afterInner = false, inFailing = false, afterFailing = false;
  CaughtFailure nested;
  // Raises from inside the dialog's window procedure, so the failure has to pass out through the
  // running modal loop.
  TestDialog::Commands()[failingWindow] = [](int) { RaiseFailure(-108, 0); };
  TestDialog::Commands()[outerWindow] = [&](int id) {
    // Command 101, posted at the end of this handler, lands here and ends the outer dialog by a
    // failure instead of a result.
    if (id != 100) RaiseFailure(-43, 0);
    inOuter = InModalState();
    RunModalDialog(&inner);
    afterInner = InModalState();
    // Catching the failure here lets the outer dialog carry on, so its restored state can be
    // checked.
    nested = CatchAnyFailure([&] { RunModalDialog(&failing); });
    // A depth of 1 means that just the outer loop is left: the failed dialog has given up its
    // level.
    afterFailing = InModalState() && GetModalDialogWindow() == outerWindow && ModalDepth() == 1;
    PostMessage(outerWindow, WM_COMMAND, 101, 0);
  };
  int step = 0;
  // Step 0 runs in the outer loop, step 1 in the inner dialog and step 2 in the failing one,
  // following the order in which the handler opens them.
  SetMessageWaitHook([&] {
    switch (step++) {
      case 0: PostMessage(outerWindow, WM_COMMAND, 100, 0); return true;
      case 1:
        inInner = InModalState();
        InjectKeyStroke(VK_RETURN);
        return true;
      case 2:
        inFailing = InModalState();
        PostMessage(failingWindow, WM_COMMAND, IDOK, 0);
        return true;
      default: return false;
    }
  });
  const CaughtFailure ended = CatchAnyFailure([&] { RunModalDialog(&outer); });
  // The handlers refer to locals of this test, so they must go before it returns.
  TestDialog::Commands().clear();
  EXPECT_TRUE(inOuter);
  EXPECT_TRUE(inInner);
  EXPECT_TRUE(afterInner);
  EXPECT_TRUE(inFailing);
  EXPECT_TRUE(nested.raised);
  EXPECT_EQ(nested.error, -108);
  EXPECT_TRUE(afterFailing);
  EXPECT_TRUE(ended.raised);
  EXPECT_EQ(ended.error, -43);
  EXPECT_FALSE(InModalState());
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(GetModalDialogWindow(), nullptr);
}

// A click on the frame's menu bar while a dialog runs opens the menu (the
// frame becomes active meanwhile); once the menu is put away, the dialog has
// the keyboard again: Escape cancels it.
TEST_F(AlertTest, AfterAMenuOfTheFrameTheDialogHasTheKeysAgain) {
  HMENU bar = CreateMenu();
  HMENU orientation = CreatePopupMenu();
  AppendMenu(orientation, MF_STRING, 500, "Flip &Vertical");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(orientation), "&Orientation");
  SetMenu(frame_, bar);
  // Scans the frame's top left area for the first point that hits title 0, then moves 4 pixels
  // right and down, away from the title's edge. A negative x means that nothing was found.
  POINT title{-1, -1};
  for (int y = 0; y < 60 && title.x < 0; ++y)
    for (int x = 0; x < 200 && title.x < 0; ++x)
      if (MenuBarTitleAt(frame_, {x, y}) == 0) title = {x + 4, y + 4};
  ASSERT_GE(title.x, 0) << "no menu bar title on the frame";

  TestDialog dialog(frame_);
  HWND window = dialog.DialogWindow();
  bool menuOpened = false, clickActivatedFrame = false;
  // Stands in for the user's choice in the open menu; 0 means that no command was chosen.
  SetMenuChooser([&](HMENU, int, int) -> UINT {
    menuOpened = true;
    return 0;  // put away, as Escape in the menu does
  });
  int step = 0;
  SetMessageWaitHook([&] {
    switch (step++) {
      case 0:
        InjectClick(title.x, title.y);
        // Read straight after the click, before the dialog can become active again. It proves that
        // the keyboard really had moved to the frame, without which the Escape below would show
        // nothing.
        clickActivatedFrame = GetActiveWindow() == frame_;
        return true;
      case 1: InjectKeyStroke(VK_ESCAPE); return true;
      // Escape did not reach the dialog: end it otherwise, so that the test
      // fails instead of waiting.
      case 2: PostMessage(window, WM_COMMAND, IDOK, 0); return true;
      default: return false;
    }
  });
  EXPECT_EQ(RunModalDialog(&dialog), int32_t(kResultCancel)) << "Escape after the menu did not cancel the dialog";
  EXPECT_TRUE(menuOpened);
  EXPECT_TRUE(clickActivatedFrame);
}

// A dialog that asks for centring sits midway over the frame's outer
// rectangle; where the frame reaches past the screen's edge, the dialog stays
// wholly on the screen. The screen is 640 x 400, the dialog's frame 200 x 80
// plus its caption and borders.
TEST_F(AlertTest, ACentredDialogSitsOverTheFrameAndStaysOnTheScreen) {
  struct Case {
    RECT frame;
    const char* where;
  };
  // The second frame has its centre at (-180, -50), so both edges are held at 0. The third has its
  // centre at (720, 450), beyond the screen, so the dialog is held against the right and bottom
  // edges.
  for (const Case& c : {Case{{0, 0, 640, 300}, "on the screen"}, Case{{-500, -200, 140, 100}, "past the top left"},
                        Case{{400, 300, 1040, 600}, "past the bottom right"}}) {
    SCOPED_TRACE(c.where);
    MoveWindow(frame_, c.frame.left, c.frame.top, c.frame.right - c.frame.left, c.frame.bottom - c.frame.top, TRUE);
    TestDialog dialog(frame_);
    dialog.AskForCentring();
    RECT placed{};
    bool ended = false;
    SetMessageWaitHook([&] {
      if (ended) return false;
      // Measured while the loop waits, when the dialog has been placed and its window still
      // exists.
      GetWindowRect(dialog.DialogWindow(), &placed);
      ended = true;
      PostMessage(dialog.DialogWindow(), WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    RunModalDialog(&dialog);
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    // The size comes from the window as measured, so the caption and borders count. For the first
    // frame the left edge is (0 + 640 - width) / 2, which needs no clamping.
    const int centredLeft = (c.frame.left + c.frame.right - width) / 2;
    const int centredTop = (c.frame.top + c.frame.bottom - height) / 2;
    EXPECT_EQ(placed.left, std::clamp(centredLeft, 0, 640 - width));
    EXPECT_EQ(placed.top, std::clamp(centredTop, 0, 400 - height));
  }
}

}  // namespace
