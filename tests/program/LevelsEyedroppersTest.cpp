// The Levels dialog's eyedroppers as a person uses them: the dialog opened by
// its command over a photo, the white eyedropper's button clicked, then a
// light grey patch of the photo: the patch turns white in the window while
// the dialog is up, and stays white in the document after OK; the darker
// part is stretched by the same white point.
#include <gtest/gtest.h>

#include "operations/adjustments/AdjustmentCommand.h"
#include "appframe/CommandEntry.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"
#include "tools/EyedropperTools.h"
#include "tools/ToolSlots.h"
#include "toolbox/DrawingPort.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 60, kWidth = 80;
// The left half a light grey patch, the right half a darker grey.
constexpr uint8_t kPatch = 200, kDark = 100;
// The dark grey under a white point of 200: 100 x 255 / 200.
constexpr uint8_t kDarkStretched = 128;

void FillHalves(TImageDocument* document) {
  const LongRect bounds = document->BoundsRef();
  std::vector<uint8_t> rows(size_t(kWidth) * size_t(kHeight));
  for (int32_t v = 0; v < kHeight; ++v)
    for (int32_t h = 0; h < kWidth; ++h) rows[size_t(v * kWidth + h)] = h < kWidth / 2 ? kPatch : kDark;
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsIn(*planes[c], bounds, rows.data(), kWidth);
  document->InvalidateAllChannels(false);
}

// Clicks the middle of a view of the open dialog, as the screen shows it.
void ClickItem(const char (&id)[5]) {
  TView* item = preview_script::Item(id);
  ASSERT_NE(item, nullptr) << id;
  const LongPoint size = item->GetSize();
  const LongPoint at = item->LocalToRootPoint({size.v / 2, size.h / 2});
  POINT p{at.h, at.v};
  DrawingPort* port = item->GetDrawingPort();
  ASSERT_TRUE(port != nullptr && port->pixels != nullptr);
  ClientToScreen(port->pixels->window, &p);
  AdvanceVirtualClock(1000);
  InjectClick(p.x, p.y);
}

// The screen pixel of the view at an image point (zoom 1).
uint32_t Shown(int32_t v, int32_t h) {
  const POINT at = ViewOnScreen(FirstView());
  return ScreenPixel(at.x + h, at.y + v);
}

TEST(LevelsEyedroppersTest, TheWhiteEyedropperOnALightGreyPatchMakesItWhite) {
  AnswerNewImage(kHeight, kWidth);
  TTool* selectedInDialog = nullptr;
  bool grayOnComposite = false;
  uint32_t previewPatch = 0, previewDark = 0;
  std::vector<uint8_t> after;
  std::vector<Step> steps{NewDocument(), [] { FillHalves(FirstDocument()); },
                          [] {
                            FirstView()->SetZoom(1, true);
                            DrawAtIdle();
                            MenuCommandEntry(kLevelsCommand);
                          },
                          [&] {
                            DrawAtIdle(4);
                            ASSERT_NE(OpenPreviewDialog(), nullptr);
                            SaveScreen("levels-eyedroppers-open");
                            // The dialog samples with the eyedropper; the
                            // grey point is usable on the composite.
                            selectedInDialog = SelectedTool();
                            grayOnComposite = GetPointTool(1)->IsEnabled();
                            ClickItem("whtp");
                          },
                          [&] {
                            DrawAtIdle(4);
                            EXPECT_EQ(SelectedTool(), GetPointTool(2)) << "the white eyedropper's button";
                            const POINT at = ViewOnScreen(FirstView());
                            AdvanceVirtualClock(1000);
                            InjectClick(at.x + kWidth / 4, at.y + kHeight / 2);
                          },
                          [&] {
                            DrawAtIdle();
                            SaveScreen("levels-eyedroppers-white-point");
                            previewPatch = Shown(kHeight / 2, kWidth / 4);
                            previewDark = Shown(kHeight / 2, 3 * kWidth / 4);
                            ClickControl(preview_script::Window("ok  "));
                          },
                          [&] {
                            ProcessPendingCommands();
                            DrawAtIdle();
                            SaveScreen("levels-eyedroppers-done");
                            after = preview_script::DocumentBytes();
                          }};
  EXPECT_EQ(RunScript("levels-eyedroppers", steps), 0);
  EXPECT_EQ(selectedInDialog, GetEyedropperTool());
  EXPECT_TRUE(grayOnComposite);
  EXPECT_EQ(previewPatch, Rgb(255, 255, 255)) << "the patch shows white while the dialog is up";
  EXPECT_EQ(previewDark, Rgb(kDarkStretched, kDarkStretched, kDarkStretched));
  ASSERT_EQ(after.size(), size_t(3 * kWidth * kHeight));
  int wrong = 0;
  for (int16_t c = 0; c < 3; ++c)
    for (int32_t v = 0; v < kHeight; ++v)
      for (int32_t h = 0; h < kWidth; ++h)
        wrong += after[size_t(c * kWidth * kHeight + v * kWidth + h)] != (h < kWidth / 2 ? 255 : kDarkStretched);
  EXPECT_EQ(wrong, 0) << "after OK the patch is white and the rest stretched alike";
  EXPECT_TRUE(GetPointTool(1)->IsEnabled()) << "closing leaves the grey point usable";
  EXPECT_NE(SelectedTool(), GetPointTool(2)) << "the eyedropper's button went with the dialog";
}

}  // namespace
