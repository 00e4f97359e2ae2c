#include "guided/ToolHints.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/views/ViewBuilder.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuidePanels.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/PostedCommands.h"
#include "color/PaintColors.h"
#include "guided/TemplateBuilding.h"
#include "painting/BrushesPanel.h"
#include "platform/user/Input.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "tools/ToolsPaletteSetup.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kColorButtonID = FourCC("Btn1");
constexpr FourCharCode kColorTextID = FourCC("stat");

struct Hint {
  TVXPalette* window = nullptr;
  TPalettePanel* panel = nullptr;
  // A panel borrowed from the engine goes back to the palette it was in
  // (none when it was in no palette).
  bool borrowed = false;
  TFloatPalette* lender = nullptr;
  CountedString lenderTitle;
};
Hint gHint;

bool TooBusy() { return gApplication != nullptr && gApplication->ModalLevel() > 1; }

TVXPalette* BuildHintWindow() {
  auto* window = BuildGuidedWindow<TVXPalette>(kHintWindowView);
  MakeGuidedWindow(window);
  return window;
}

void TitlePanel(TPalettePanel* panel, int16_t item) { panel->SetTitle(CountedString(GetGuideString(item)), true); }

// Beside the main palette when the mouse is on the right, else with its right
// edge at 640; 16 below the top of the guided area.
void PlaceHintWindow(TVXPalette* window) {
  const ShortRect area = TGuideShell::ScreenArea();
  POINT mouse{};
  GetCursorPos(&mouse);
  const LongRect outer = window->OuterFrame();
  const int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
  int32_t left = area.left + 640 - width;
  if (mouse.x - area.left > 320)
    if (TGuideShell* shell = GetGuideShell(); shell != nullptr && shell->MainPalette() != nullptr)
      left = shell->MainPalette()->OuterFrame().right;
  const int32_t top = area.top + 16;
  window->SetOuterFrame({top, left, top + height, left + width});
}

void ShowHintWindow(TVXPalette* window, TPalettePanel* panel, int16_t title) {
  window->AddPanel(panel, true, false);
  panel->BringToFront();
  window->OpenAndSelect();
  // Titled once shown: the Options panel takes its tool's title as it comes live.
  TitlePanel(panel, title);
  // Every row of brushes shows: the window grows by what the grid's scroller lacks.
  if (TVXBrushListView* grid = GuideBrushGrid(); grid != nullptr && grid->GetWindow() == window)
    if (TView* scroller = grid->GetSuperview()) {
      const int32_t lack = grid->RowCount() * kBrushCellSize - 1 - scroller->GetSize().v;
      if (lack > 0) {
        LongRect outer = window->OuterFrame();
        outer.bottom += lack;
        window->SetOuterFrame(outer);
        for (TView* view : {static_cast<TView*>(panel), scroller}) {
          LongRect frame = view->GetFrame();
          if (view == scroller || frame.bottom - frame.top < scroller->GetFrame().bottom + lack) {
            frame.bottom += lack;
            view->SetFrame(frame, true);
          }
        }
      }
    }
  // Placed once the window has taken its panel's size.
  PlaceHintWindow(window);
  window->BringForward();
}

// The colour button and its text of a brushes panel: hidden for the smudge
// and the eraser, else showing the foreground colour.
void SetUpColorButton(TPalettePanel* panel, int16_t kind) {
  const bool shown = kind == kBrushHint || kind == kLineHint;
  if (auto* button = dynamic_cast<TVXColorButton*>(panel->FindSubView(kColorButtonID))) {
    if (shown) button->SetColor(GetPaintColor(true));
    button->SetShown(shown, false);
    button->SetEnabledAndRedraw(shown, false);
  }
  if (TView* text = panel->FindSubView(kColorTextID)) text->SetShown(shown, false);
}

}  // namespace

namespace {

// The hint window goes with the other palettes at the end of a run: a hint
// whose window is gone is forgotten.
bool HintWindowGone() {
  if (gHint.window == nullptr) return false;
  const auto& palettes = FloatingPalettes();
  if (std::find(palettes.begin(), palettes.end(), gHint.window) != palettes.end()) return false;
  gHint = {};
  return true;
}

}  // namespace

TPalettePanel* GuideHintPanel() {
  HintWindowGone();
  return gHint.panel;
}

TFloatPalette* GuideHintWindow() {
  HintWindowGone();
  return gHint.window;
}

TPalettePanel* OpenToolHint(int16_t kind) {
  if (TooBusy()) return nullptr;
  CloseToolHint();
  // The brushes of the painting tools; the line tool, and every tool while
  // the brushes panel is not there, shows the Options panel of the tool.
  TPalettePanel* panel = kind == kLineHint ? nullptr : GetBrushesPanel();
  if (panel == nullptr) panel = GetToolOptionsPanel();
  if (panel == nullptr) return nullptr;
  TVXPalette* window = BuildHintWindow();
  TFloatPalette* lender = panel->GetPalette();
  if (lender != nullptr) lender->RemovePanel(panel, true);
  gHint = {window, panel, true, lender, {}};
  panel->GetTitle(gHint.lenderTitle);
  SetUpColorButton(panel, kind);
  // Usable: its thumbnails drawn in full and its cells taking clicks.
  if (TVXBrushListView* grid = GuideBrushGrid())
    grid->SetEnabledAndRedraw(true, false);
  ShowHintWindow(window, panel, kind);
  return panel;
}

TPalettePanel* OpenColorChangeHint() {
  if (TooBusy()) return nullptr;
  CloseToolHint();
  TVXPalette* window = BuildHintWindow();
  TPalettePanel* panel = nullptr;
  {
    FailureCleanup closeIt([&] { CloseAndFreeGuidedWindow(window); });
    panel = NewGuidePanel(window, kColorChangeHintPanel);
    closeIt.Unregister();
  }
  gHint = {window, panel, false, nullptr, {}};
  ShowHintWindow(window, panel, kColorChangeHintTitle);
  return panel;
}

bool CloseToolHint() {
  if (gHint.window == nullptr || HintWindowGone()) return false;
  const Hint hint = gHint;
  gHint = {};
  if (hint.panel != nullptr && hint.borrowed) {
    // The hint window frees the panels it holds: a borrowed one leaves first.
    hint.window->RemovePanel(hint.panel, false);
    hint.panel->SetTitle(hint.lenderTitle, false);
    // A panel that was in no palette stays out of every one.
    const auto& palettes = FloatingPalettes();
    if (hint.lender != nullptr) {
      if (std::find(palettes.begin(), palettes.end(), hint.lender) != palettes.end())
        hint.lender->AddPanel(hint.panel, false, false);
      else
        hint.panel->GetOrCreatePalette();
    }
  }
  CloseAndFreeGuidedWindow(hint.window);
  return true;
}

namespace {

class THintClosingWithoutPhoto : public TOneShotAction {
 public:
  THintClosingWithoutPhoto() { InitUndoableCommand(kBarrierCommand, nullptr, false, false, nullptr); }

 protected:
  void Act() override {
    if (ActiveImageView() == nullptr && CloseToolHint()) MakeDefaultToolCurrent();
  }
};

}  // namespace

void PostHintClosingWithoutPhoto() {
  if (gApplication == nullptr || gApplication->Quitting() || GuideHintWindow() == nullptr) return;
  gApplication->PostCommand(new THintClosingWithoutPhoto);
}
