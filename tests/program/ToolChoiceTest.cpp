// The tool in use over an image follows the keys held and what lies under
// the pointer, and the screen shows its cursor; a tool that cannot work on
// the image says why in an alert.
#include <string>
#include <vector>

#include "imagedata/TiledPlane.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "appframe/ModalDialog.h"
#include "tests/program/LayersScript.h"
#include "tests/program/ProgramScript.h"
#include "tools/MoveTool.h"
#include "editing/Tool.h"
#include "editing/ToolTargets.h"

namespace {

using namespace program_script;

// What one look finds: the tool, compared by address, and the name of the cursor shown. The
// defaulted comparison lets whole vectors of looks be checked at once.
struct Seen {
  TTool* tool;
  std::string cursor;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print readable looks. The tool appears as its cursor's id, or -1 when
// there is none.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << (seen.tool != nullptr ? seen.tool->CursorId() : -1) << " " << seen.cursor;
}

// The tool comes from the program's choice and the cursor from the system, so a look also catches
// a right tool whose cursor was not shown.
Seen Now() { return {EffectiveTool(), CursorShapeName(GetCursor())}; }

TEST(ToolChoiceTest, TheKeysHeldAndTheSelectionChooseTheToolAndItsCursor) {
  AnswerNewImage(200, 300);
  std::vector<Seen> seen;
  const ToolShortcuts& t = GetToolShortcuts();
  POINT at{};
  // Each step gives its input to the message loop; the next one looks.
  const std::vector<Step> steps{
      NewDocument(),
      [&] {
        DrawAtIdle();
        TRasterView* view = FirstView();
        ASSERT_NE(view, nullptr);
        SelectTool(t.pointer);
        // Kept outside the step because a later one moves the pointer from the same origin.
        at = ViewOnScreen(view);
        InjectMouseMove(at.x + 40, at.y + 30);
      },
      [&] {
        seen.push_back(Now());
        // Space alone gives the hand; adding Ctrl in the next step gives zoom in.
        InjectKey(VK_SPACE, true);
      },
      [&] {
        seen.push_back(Now());
        InjectKey(VK_CONTROL, true);
      },
      [&] {
        seen.push_back(Now());
        // Ctrl goes up before Alt goes down, leaving Space and Alt held, which gives zoom out.
        InjectKey(VK_CONTROL, false);
        InjectKey(VK_MENU, true);
      },
      [&] {
        seen.push_back(Now());
        InjectKey(VK_MENU, false);
        InjectKey(VK_SPACE, false);
      },
      [&] {
        seen.push_back(Now());
        // A selection under the pointer: the move tool.
        PlaneRef selection = NewTiledPlane({20, 30, 60, 70}, 8);
        selection->FillAll(255);
        FirstDocument()->SetSelection(selection);
        // One pixel on from the earlier point, so that the pointer really moves and the choice is
        // made over the new selection.
        InjectMouseMove(at.x + 41, at.y + 30);
      },
      [&] {
        seen.push_back(Now());
        // The selection has to go first, or the move tool could be chosen instead of the pointer
        // expected in the last look.
        FirstDocument()->DropSelection();
        // With the temporary tools off, space changes nothing.
        SetTemporaryToolsEnabled(false);
        InjectKey(VK_SPACE, true);
      },
      [&] {
        seen.push_back(Now());
        InjectKey(VK_SPACE, false);
        // The setting outlives this script, so it is put back for whatever runs next in the same
        // process.
        SetTemporaryToolsEnabled(true);
        ResetCurrentTools();
      }};
  EXPECT_EQ(RunScript("tool-choice", steps), 0);
  const std::string arrow = "arrow";
  EXPECT_EQ(seen, (std::vector<Seen>{{t.pointer, arrow},
                                     {t.hand, "resource 1005"},
                                     {t.zoomIn, "resource 1006"},
                                     {t.zoomOut, "resource 1007"},
                                     {t.pointer, arrow},
                                     {GetMoveTool(), "resource 1004"},
                                     {t.pointer, arrow}}));
}

// Ctrl with the layer-move tool over a layered photo gives the pick-layer
// tool, whose cursor the resource library holds: every move of the pointer
// used to bring an alert instead.
TEST(ToolChoiceTest, CtrlWithTheLayerMoveToolOverLayersShowsThePickLayerCursor) {
  AnswerNewImage(200, 300);
  std::vector<Seen> seen;
  POINT at{};
  std::vector<Step> steps{NewDocument()};
  constexpr int32_t kNewLayer = 1099;
  // Appends its own steps to the list, so it must come after NewDocument and before the step that
  // relies on the new layer.
  layers_script::ChooseWithAlt(steps, kNewLayer, [] {});
  steps.push_back([&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    // Makes sure the command really added a layer; over a flat image the looks below would not
    // test the layered case.
    ASSERT_FALSE(FirstDocument()->IsFlat());
    SelectTool(GetLayerMoveTool());
    at = ViewOnScreen(view);
    InjectMouseMove(at.x + 40, at.y + 30);
  });
  steps.push_back([&] {
    seen.push_back(Now());
    InjectKey(VK_CONTROL, true);
  });
  steps.push_back([&] {
    // Moves the pointer while Ctrl is still held, in a step of its own, so that the cursor is
    // chosen afresh before the next look.
    InjectMouseMove(at.x + 42, at.y + 31);
  });
  steps.push_back([&] {
    seen.push_back(Now());
    InjectKey(VK_CONTROL, false);
    ResetCurrentTools();
  });
  EXPECT_EQ(RunScript("pick-layer-cursor", steps), 0);
  EXPECT_EQ(seen, (std::vector<Seen>{{GetLayerMoveTool(), "resource 1043"}, {GetPickLayerTool(), "resource 1051"}}));
}

// Checks the target when pressed over the image.
struct TCheckingTool : TTool {
  TCheckingTool() : TTool(ToolDescription{}) {}
  void MouseDown(TRasterView* view, const EventRecord*, void*) override {
    CheckTargetIsImage(view);
    CheckToolTarget(view);
    ++passed;
  }
  int passed = 0;
};

TEST(ToolChoiceTest, AToolThatCannotWorkOnTheImageSaysWhy) {
  struct Case {
    ImageMode mode;
    int16_t depth, channels;
    bool hiddenLayer;
    const char* reason;
  };
  const Case cases[] = {
      {kModeGrayscale, 16, 1, false, "grayscale images of 16 bits per channel"},
      {kModeBitmap, 1, 1, false, "bitmap images"},
      {kModeRGB, 8, 3, true, "the target layer is hidden"},
  };
  for (const Case& c : cases) {
    // Stands in for the New dialog, giving the document the mode, depth and channels of the case
    // without showing anything.
    GetImageViewServices().runNewImageDialog = [&](TImageDocument* document) -> int16_t {
      document->SetImageAttributes({60, 80}, c.mode, c.depth, c.channels, -108);
      return 1;
    };
    TCheckingTool tool;
    std::string alert;
    std::vector<Step> steps{NewDocument(), [&] {
                              DrawAtIdle();
                              SelectTool(&tool);
                            }};
    // The added layer is the current one, and so the target; hiding it makes an otherwise usable
    // RGB image refuse the tool.
    if (c.hiddenLayer) {
      layers_script::ChooseWithAlt(steps, 1099, [] {});
      steps.push_back([] {
        TLayeredImage* image = FirstDocument()->GetLayeredImage();
        image->SetLayerVisible(image->GetCurrentLayerIndex(), false);
      });
    }
    steps.push_back([&] {
      const POINT at = ViewOnScreen(FirstView());
      // 20 by 20 lies well inside the 60 by 80 image, so the press reaches the tool.
      InjectClick(at.x + 20, at.y + 20);
    });
    steps.push_back([&] { alert = AnswerAlert(); });
    // The tool is a local of this pass of the loop, so the program must let go of it before it is
    // destroyed.
    steps.push_back([&] { SelectTool(nullptr); });
    EXPECT_EQ(RunScript("tool-target", steps), 0) << c.reason;
    EXPECT_NE(alert.find(c.reason), std::string::npos) << "the alert said: " << alert;
    // Zero alone could also mean that the press never arrived; together with the alert's text it
    // shows that the tool was asked and refused.
    EXPECT_EQ(tool.passed, 0) << c.reason;
  }
}

}  // namespace
