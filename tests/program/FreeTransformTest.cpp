// The free-transform mode as a person meets it: a transform from the menu
// shows the box over the selection, a corner dragged previews the result,
// Enter commits one undoable command and Escape cancels leaving the pixels
// as they were; a commit without a drag changes nothing; while the mode
// runs the image menus are grey and a click on another document's window
// does nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/FloatImage.h"
#include "operations/TransformCommands.h"
#include "tools/TransformTools.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"
#include "editing/MouseTracker.h"
#include "editing/SelectionCommands.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/RasterView.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 100, kWidth = 120;

void Choose(int32_t command) {
  gApplication->SetupMenus();
  MenuCommandEntry(command);
}

bool Enabled(int32_t command) {
  gApplication->SetupMenus();
  return IsCommandEnabled(command);
}

TRasterView* FirstViewOf(TImageDocument* document) {
  TRasterView* found = nullptr;
  document->EachView([&](TView* view) {
    if (found == nullptr && IsRasterView(view)) found = static_cast<TRasterView*>(view);
  });
  return found;
}

// Every stored channel and the selection, as bytes.
std::vector<uint8_t> Pixels(TImageDocument* document) {
  std::vector<uint8_t> all;
  for (int16_t c = 0; c < document->GetStoredChannelCount(); ++c) {
    const PlaneRef& plane = document->GetChannelRef(c);
    const LongRect b = plane->Bounds();
    std::vector<uint8_t> rows(size_t(b.bottom - b.top) * size_t(b.right - b.left));
    CopyPlaneRowsOut(*plane, b, rows.data(), b.right - b.left);
    all.insert(all.end(), rows.begin(), rows.end());
  }
  all.push_back(document->GetFloat() != nullptr ? 1 : 0);
  all.push_back(document->HasSelection() ? 1 : 0);
  return all;
}

// Presses at the view point, moves to each of the points (view pixels) and
// releases; the moves are fed one a pass of the tracking loop, each pass
// first telling `seen`.
void Drag(TRasterView* view, POINT from, const std::vector<POINT>& to, std::function<void()> seen = {}) {
  const POINT at = ViewOnScreen(view);
  InjectMouseMove(at.x + from.x, at.y + from.y);
  PumpMessages();
  size_t next = 0;
  SetTrackingLoopStep([=]() mutable {
    if (seen) seen();
    if (next < to.size())
      InjectMouseMove(at.x + to[next].x, at.y + to[next].y);
    else if (next == to.size())
      InjectMouseButton(VK_LBUTTON, false);
    ++next;
  });
  InjectMouseButton(VK_LBUTTON, true);
}

struct Seen {
  std::vector<uint8_t> before, previewed, after, undone;
  bool modeOn = false, menusGrey = false, undoAfter = false, modeOffAfter = false;
  LongRect floatBounds;
  // The Info readouts during the drag, and once it ended.
  std::vector<InfoState> dragInfo;
  InfoState infoAfterDrag;
  int32_t rotateAngle = 0;
  int16_t modalLevelDuring = 0, modalLevelAfter = 0;
};

// New document with the pattern, Select All, then the transform command,
// the drag, the key and an Undo.
Seen RunTransform(int32_t command, std::vector<POINT> drag, int key) {
  Seen r;
  AnswerNewImage(kHeight, kWidth);
  std::vector<Step> steps{NewDocument(),
                          [] {
                            DrawAtIdle();
                            FillPattern(FirstDocument());
                            Choose(kSelectAllCommand);
                            DrawAtIdle();
                          },
                          [&] {
                            r.before = Pixels(FirstDocument());
                            Choose(command);
                            r.modeOn = CurrentTransformTool() != nullptr;
                            r.menusGrey = !Enabled(kSelectAllCommand) && Enabled(31);
                            r.modalLevelDuring = gApplication->ModalLevel();
                            DrawAtIdle();
                            // From just inside the bottom-right corner.
                            if (!drag.empty())
                              Drag(FirstView(), {kWidth - 2, kHeight - 2}, drag,
                                   [&] { r.dragInfo.push_back(LastInfoState()); });
                          },
                          [&] {
                            SetTrackingLoopStep(nullptr);
                            DrawAtIdle();
                            r.infoAfterDrag = LastInfoState();
                            if (const auto* rotate = dynamic_cast<const TFreeRotateCommand*>(GetRotateTool()->Command()))
                              r.rotateAngle = rotate->Angle();
                            r.previewed = Pixels(FirstDocument());
                            InjectKeyStroke(key);
                          },
                          [&] {
                            DrawAtIdle();
                            TImageDocument* document = FirstDocument();
                            r.after = Pixels(document);
                            r.modeOffAfter = CurrentTransformTool() == nullptr;
                            r.modalLevelAfter = gApplication->ModalLevel();
                            r.undoAfter = Enabled(kUndoCommand);
                            if (document->GetFloat() != nullptr) r.floatBounds = document->GetFloat()->Bounds();
                            if (r.undoAfter) Choose(kUndoCommand);
                            DrawAtIdle();
                            r.undone = Pixels(document);
                          }};
  EXPECT_EQ(RunScript("free-transform", steps), 0);
  return r;
}

TEST(FreeTransformTest, ACornerDraggedAndEnterCommitOneUndoableCommand) {
  const Seen r = RunTransform(kFreeResizeCommand, {{90, 80}, {58, 48}}, VK_RETURN);
  EXPECT_TRUE(r.modeOn);
  EXPECT_TRUE(r.menusGrey) << "Select All grey, Close available";
  EXPECT_EQ(r.modalLevelDuring, 2);
  EXPECT_NE(r.previewed, r.before) << "the drag shows its preview";
  EXPECT_TRUE(r.modeOffAfter);
  EXPECT_EQ(r.modalLevelAfter, 1);
  EXPECT_TRUE(r.undoAfter);
  // The bottom-right corner went from (100, 120) to (50, 60): the Info
  // palette shows that size and half the area both ways.
  EXPECT_EQ(r.floatBounds, (LongRect{0, 0, 50, 60}));
  EXPECT_TRUE(r.infoAfterDrag.showSize && r.infoAfterDrag.showScale);
  EXPECT_EQ(r.infoAfterDrag.size, (LongPoint{50 * 32, 60 * 32}));
  EXPECT_EQ(r.infoAfterDrag.scale1, 500);
  EXPECT_EQ(r.infoAfterDrag.scale2, 500);
  EXPECT_EQ(r.undone, r.before);
}

TEST(FreeTransformTest, FreeRotateShowsItsAngleAsACornerIsDragged) {
  const Seen r = RunTransform(kFreeRotateCommand, {{110, 90}, {118, 40}, {100, 10}}, VK_ESCAPE);
  std::vector<int32_t> angles;
  for (const InfoState& info : r.dragInfo)
    if (info.showAngle && (angles.empty() || angles.back() != info.angle)) angles.push_back(info.angle);
  EXPECT_GE(angles.size(), 2u) << "the angle follows the drag";
  EXPECT_NE(r.rotateAngle, 0);
  // After the drag: the angle the command took, in tenths of a degree (the
  // drag's own readout rounds the unrounded angle).
  EXPECT_TRUE(r.infoAfterDrag.showAngle);
  EXPECT_NEAR(r.infoAfterDrag.angle, (r.rotateAngle + 5) / 10, 1);
  EXPECT_EQ(r.after, r.before) << "Escape cancels";
}

TEST(FreeTransformTest, EscapeCancelsAndLeavesEveryByte) {
  const Seen r = RunTransform(kDistortCommand, {{90, 80}, {70, 40}}, VK_ESCAPE);
  EXPECT_TRUE(r.modeOn);
  EXPECT_NE(r.previewed, r.before);
  EXPECT_TRUE(r.modeOffAfter);
  EXPECT_EQ(r.modalLevelAfter, 1);
  EXPECT_EQ(r.after, r.before);
  EXPECT_FALSE(r.undoAfter) << "nothing was added to undo";
}

TEST(FreeTransformTest, CommittingWithoutADragAddsNothing) {
  const Seen r = RunTransform(kFreeRotateCommand, {}, VK_RETURN);
  EXPECT_TRUE(r.modeOn);
  EXPECT_TRUE(r.modeOffAfter);
  EXPECT_EQ(r.after, r.before);
  EXPECT_FALSE(r.undoAfter);
}

TEST(FreeTransformTest, AClickOnAnotherDocumentDoesNothingWhileTheModeRuns) {
  AnswerNewImage(kHeight, kWidth);
  TRasterView* first = nullptr;
  TRasterView* activeAfterClick = nullptr;
  bool stillOn = false, offAfterEscape = false;
  std::vector<Step> steps{NewDocument(), NewDocument(),
                          [&] {
                            DrawAtIdle();
                            // The second document is in front; the first is the one
                            // transformed below once it is brought forward.
                            Choose(kSelectAllCommand);
                            first = ActiveImageView();
                            Choose(kFreeRotateCommand);
                            DrawAtIdle();
                          },
                          [&] {
                            ASSERT_NE(CurrentTransformTool(), nullptr);
                            // Click in the other document's window, wherever it shows.
                            TRasterView* other = nullptr;
                            for (int32_t i = 1; i <= gApplication->Documents().GetSize(); ++i) {
                              auto* document = dynamic_cast<TImageDocument*>(gApplication->Documents().At(i));
                              TRasterView* view = document != nullptr ? FirstViewOf(document) : nullptr;
                              if (view != nullptr && view != first) other = view;
                            }
                            ASSERT_NE(other, nullptr);
                            const POINT at = ViewOnScreen(other);
                            InjectClick(at.x + 3, at.y + 3);
                          },
                          [&] {
                            DrawAtIdle();
                            activeAfterClick = ActiveImageView();
                            stillOn = CurrentTransformTool() != nullptr;
                            InjectKeyStroke(VK_ESCAPE);
                          },
                          [&] {
                            DrawAtIdle();
                            offAfterEscape = CurrentTransformTool() == nullptr;
                          }};
  EXPECT_EQ(RunScript("free-transform-click", steps), 0);
  EXPECT_EQ(activeAfterClick, first);
  EXPECT_TRUE(stillOn);
  EXPECT_TRUE(offAfterEscape);
}

// Quitting while the mode runs ends the mode first, its preview undone, so
// that the question about the changes is about the photo as it is; then
// Don't Save ends the program.
TEST(FreeTransformTest, QuittingEndsTheModeBeforeAskingAboutTheChanges) {
  AnswerNewImage(kHeight, kWidth);
  std::vector<uint8_t> before, atQuestion;
  std::string question;
  bool modeOn = false, modeAtQuestion = true, stillRunning = false;
  std::vector<Step> steps{NewDocument(),
                          [&] {
                            DrawAtIdle();
                            FillPattern(FirstDocument());
                            Choose(kSelectAllCommand);
                            DrawAtIdle();
                            before = Pixels(FirstDocument());
                            Choose(kFreeRotateCommand);
                            DrawAtIdle();
                            Drag(FirstView(), {kWidth - 2, kHeight - 2}, {{90, 80}, {70, 60}});
                          },
                          [&] {
                            SetTrackingLoopStep(nullptr);
                            DrawAtIdle();
                            modeOn = CurrentTransformTool() != nullptr;
                            FirstDocument()->SetChangeCount(1);
                            PostMessage(GetFrameWindow(), WM_COMMAND, kQuitCommandId, 0);
                          },
                          [&] {
                            modeAtQuestion = CurrentTransformTool() != nullptr;
                            atQuestion = Pixels(FirstDocument());
                            question = AnswerAlert('D');
                          },
                          // Runs only when the program did not end.
                          [&] { stillRunning = true; }};
  EXPECT_EQ(RunScript("free-transform-quit", steps), 0);
  EXPECT_TRUE(modeOn);
  EXPECT_NE(question.find("Save changes"), std::string::npos) << question;
  EXPECT_FALSE(modeAtQuestion) << "asked with the transform still running";
  EXPECT_EQ(atQuestion, before) << "asked about the photo with the preview on it";
  EXPECT_FALSE(stillRunning) << "Don't Save did not end the program";
}

}  // namespace
