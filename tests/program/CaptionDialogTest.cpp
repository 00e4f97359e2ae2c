// The caption dialog and the caption command on a document of the running
// program: OK without a change makes no command, a deleted caption comes
// back with Undo, and an untitled document takes the record's object name
// as its title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/TextView.h"
#include "imagedata/document/FileInfo.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/Memory.h"
#include "imageviews/CaptionDialog.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/ImageWindow.h"

namespace {

using namespace program_script;

// Plays scripted steps against the running program and checks the results once RunScript has
// returned. A step that opens a modal dialog stays blocked until the dialog ends, so the steps
// after it run inside that nested loop, inspect the dialog and close it. Results travel through
// locals that the steps capture by reference.
std::string CaptionOf(TImageDocument* document) {
  const TFileInfo* record = document->FileInfo();
  // A missing record and a record without a caption both read as "(none)", while a caption that
  // exists but is empty would read as "".
  if (record == nullptr || !record->caption) return "(none)";
  return std::string(record->caption->begin(), record->caption->end());
}

// Clicks the middle of the first direct child window whose text equals the title; false means
// nothing was pressed.
bool PressDialogButton(const std::string& title) {
  for (HWND item = GetWindow(GetModalDialogWindow(), GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
    char text[256] = {};
    GetWindowText(item, text, sizeof text);
    if (title != text) continue;
    RECT r{};
    GetWindowRect(item, &r);
    InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
  }
  return false;
}

// Step two opens the dialog twice: step three answers the first, step four the second.
TEST(CaptionDialogTest, OkWithoutAChangeMakesNoCommandAndADeletedCaptionComesBackWithUndo) {
  TImageDocument* document = nullptr;
  TUndoableCommand* lastBefore = nullptr;
  TUndoableCommand* lastAfterOk = nullptr;
  std::string shownCaption, afterDelete, afterUndo, keptCredit;
  std::vector<Step> steps;
  AnswerNewImage(20, 30);
  steps.push_back(NewDocument());
  steps.push_back([&] {
    document = FirstDocument();
    ASSERT_NE(document, nullptr);
    auto record = std::make_unique<TFileInfo>();
    record->caption = std::vector<uint8_t>{'S', 'e', 'a'};
    record->credit = CountedString("Ann");
    document->ExchangeFileInfo(std::move(record));
    document->CommitLastCommand();
    // The pointer is noted after the commit, so a command made by the first OK would show up as a
    // different one.
    lastBefore = document->GetLastCommand();
    DoCaptionDialog(document);  // OK below, nothing changed
    lastAfterOk = document->GetLastCommand();
    DoCaptionDialog(document);  // the caption deleted below
    // The caption command has already been performed when DoCaptionDialog returns. The credit
    // shows that the rest of the record survives the deletion.
    afterDelete = CaptionOf(document);
    keptCredit = document->FileInfo() != nullptr ? document->FileInfo()->credit.ToString() : "";
    // Undo is posted, so it is handled after this step returns; the last step processes what is
    // pending before it reads the caption.
    PostMessage(GetFrameWindow(), WM_COMMAND, 101, 0);
  });
  steps.push_back([&] {
    auto* dialog = dynamic_cast<TCaptionDialog*>(CurrentDialog());
    if (dialog != nullptr) {
      MemoryHandle text = dialog->CaptionText()->GetText();
      shownCaption.assign(reinterpret_cast<const char*>(HandleData(text)), size_t(GetHandleLogicalSize(text)));
    }
    EXPECT_TRUE(PressDialogButton("OK"));
  });
  steps.push_back([&] {
    auto* dialog = dynamic_cast<TCaptionDialog*>(CurrentDialog());
    ASSERT_NE(dialog, nullptr);
    // A handle of zero bytes empties the field, and OK must then drop the caption, not store an
    // empty one.
    dialog->CaptionText()->SetText(NewMemoryHandle(0));
    EXPECT_TRUE(PressDialogButton("OK"));
  });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    afterUndo = CaptionOf(document);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("caption-dialog", steps), 0);
  EXPECT_EQ(shownCaption, "Sea");
  EXPECT_EQ(lastAfterOk, lastBefore);
  EXPECT_EQ(afterDelete, "(none)");
  EXPECT_EQ(keptCredit, "Ann");
  EXPECT_EQ(afterUndo, "Sea");
}

TEST(CaptionDialogTest, AnUntitledDocumentTakesTheObjectNameAsItsTitle) {
  std::string titled, untitled;
  std::vector<Step> steps;
  AnswerNewImage(20, 30);
  steps.push_back(NewDocument());
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    ASSERT_NE(document, nullptr);
    const std::string before = document->FullName().ToString();
    auto record = std::make_unique<TFileInfo>();
    record->objectName = CountedString("Beach: day 1");
    auto* command = new TCaptionCommand(document, std::move(record));
    // The command notes the old title when it is built, before it is performed.
    EXPECT_EQ(command->OldTitle().ToString(), before);
    document->PerformCommand(command);
    titled = document->FullName().ToString();
    // Undo is called on the command directly, so the command must still be alive after
    // PerformCommand.
    command->UndoIt();
    untitled = document->FullName().ToString();
    EXPECT_EQ(untitled, before);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("caption-title", steps), 0);
  // The colon of the object name becomes a hyphen in the title.
  EXPECT_EQ(titled, "Beach- day 1");
}

// Under a modal dialog the document windows' own activation messages are
// not handled (the modal state is on), so the dialog's start takes the
// activation from the image window in front. Once the dialog is gone the window is active
// again. The dialog here is a bare popup window.
class PlainDialog : public ModalDialogView {
 public:
  PlainDialog() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TestPlainDialog";
    RegisterClass(&wc);
    // Created without WS_VISIBLE, so the window stays hidden until PrepareWindow shows it.
    window_ = CreateWindowEx(0, "TestPlainDialog", "Plain", WS_POPUP | WS_CAPTION, 100, 100, 160, 80, GetFrameWindow(),
                             nullptr, nullptr, nullptr);
  }
  ~PlainDialog() override { DestroyWindow(window_); }
  HWND DialogWindow() override { return window_; }
  void PrepareWindow() override { ShowWindow(window_, SW_SHOW); }

 private:
  HWND window_ = nullptr;
};

TEST(CaptionDialogTest, TheImageWindowIsInactiveWhileAModalDialogIsUp) {
  TImageWindow* window = nullptr;
  // Each flag starts at the opposite of what is expected, so a step that never runs fails the
  // test.
  bool before = false, during = true, after = false;
  std::vector<Step> steps;
  AnswerNewImage(20, 30);
  steps.push_back(NewDocument());
  steps.push_back([&] {
    TRasterView* view = ActiveImageView();
    ASSERT_NE(view, nullptr);
    window = view->ImageWindow();
    ASSERT_NE(window, nullptr);
    before = window->IsActive();
    // The dialog lives in this step, so its window is destroyed before the last step reads the
    // activation.
    PlainDialog dialog;
    RunModalDialog(&dialog);  // ended below
  });
  steps.push_back([&] {
    during = window->IsActive();
    EndModalLoop(int32_t(kResultCancel));
    PostMessage(GetFrameWindow(), WM_NULL, 0, 0);  // the loop sees it has ended
  });
  steps.push_back([&] { after = window->IsActive(); });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("modal-activation", steps), 0);
  EXPECT_TRUE(before);
  EXPECT_FALSE(during);
  EXPECT_TRUE(after);
}

}  // namespace
