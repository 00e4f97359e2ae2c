// The Layers panel in the running program: its controls follow the current
// layer of the active view, the mode popup and the opacity slider change the
// layer through undoable commands, and the digit keys set the layer's
// opacity, shown or hidden, but never the background's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/MenuTracking.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "tests/program/LayersScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/palettes/LayersPanel.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

using namespace program_script;
using namespace layers_script;

constexpr int32_t kNewLayer = 1099;

SheetOptions CurrentOptions() {
  const TLayeredImage* image = FirstDocument()->GetLayeredImage();
  SheetOptions options;
  image->GetLayerOptions(image->GetCurrentLayerIndex(), options);
  return options;
}

// What the panel's controls show.
struct Controls {
  int32_t opacity = -1;
  bool opacityOn = false;
  bool labelShown = false;
  int16_t modeItem = 0;
  bool modeEnabled = false;
  bool floatShown = false;
  bool protectEnabled = false;
  bool protect = false;
  std::string protectTitle;
};

Controls ReadControls() {
  TLayersPanel* panel = GetLayersPanel();
  Controls c;
  c.opacity = panel->OpacitySlider()->GetValue();
  c.opacityOn = panel->OpacitySlider()->IsEnabled();
  c.labelShown = panel->OpacityLabel()->IsShown();
  c.modeItem = panel->LayerModePopup()->GetCurrentItem();
  c.modeEnabled = !panel->LayerModePopup()->IsDimmed();
  c.floatShown = panel->FloatModePopup()->IsShown();
  c.protectEnabled = !panel->ProtectBox()->IsDimmed();
  c.protect = panel->ProtectBox()->IsChecked();
  CountedString title;
  panel->ProtectBox()->GetTitle(title);
  c.protectTitle = title.ToString();
  return c;
}

void Settle() {
  PumpMessages();
  gApplication->ProcessPendingCommands();
  DrawAtIdle(4);
}

void Undo() {
  TCommandHandler* holder = FirstView()->GetLastCommand() != nullptr ? static_cast<TCommandHandler*>(FirstView())
                                                                     : FirstDocument();
  holder->DoMenuCommand(kUndoCommand);
  Settle();
}

// A new document with a layer above its background, Layer 1 current.
void NewLayeredDocument(std::vector<Step>& steps) {
  steps.push_back([] {
    AnswerNewImage(40, 60);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([] { FillPattern(FirstDocument()); });
  ChooseWithAlt(steps, kNewLayer, [] { Settle(); });
}

TEST(LayersPanelTest, ControlsFollowTheCurrentLayerAndChangeItThroughCommands) {
  bool built = false, shown = false;
  Controls layer, background;
  SheetOptions chosen, undone;
  bool protectedAfterClick = false;
  int32_t changeCount = 0, changeCountAfterClick = 0;
  std::vector<Step> steps;
  NewLayeredDocument(steps);
  steps.push_back([&] {
    ASSERT_EQ(Layers(FirstDocument()), 2);
    built = GetLayersPanel() != nullptr;
    ASSERT_TRUE(built);
    GetLayersPanel()->BringToFront();
    Settle();
    shown = IsLayersPanelShown();
    layer = ReadControls();
    SaveScreen("layers-panel");
    // Multiply (item 3 of the layer modes) from the popup, then 40 % from
    // the slider.
    TPopup* popup = GetLayersPanel()->LayerModePopup();
    popup->SetCurrentItem(3, true);
    popup->HandleEvent(kPopupChoiceEvent, popup, nullptr);
    Settle();
    TLabelValueSlider* slider = GetLayersPanel()->OpacitySlider();
    slider->SetValue(40, true, true);
    slider->Commit();
    Settle();
    chosen = CurrentOptions();
    Undo();
    undone = CurrentOptions();
    // The check box, clicked as a person does.
    changeCount = FirstDocument()->GetChangeCount();
    ClickControl(static_cast<HWND>(GetLayersPanel()->ProtectBox()->GetWindowHandle()));
  });
  steps.push_back([&] {
    Settle();
    protectedAfterClick = FirstDocument()->GetLayeredImage()->GetCurrentSheet()->protectTransparency != 0;
    changeCountAfterClick = FirstDocument()->GetChangeCount();
    PostSelectLayerCommand(FirstView(), 0, 1);
    Settle();
    GetLayersPanel()->UpdateControls(true);
    background = ReadControls();
    SaveScreen("layers-panel-background");
  });
  EXPECT_EQ(RunScript("layers-panel", steps), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(layer.opacity, 100);
  EXPECT_TRUE(layer.opacityOn);
  EXPECT_TRUE(layer.labelShown);
  EXPECT_EQ(layer.modeItem, 1);
  EXPECT_TRUE(layer.modeEnabled);
  EXPECT_FALSE(layer.floatShown);
  EXPECT_TRUE(layer.protectEnabled);
  EXPECT_FALSE(layer.protect);
  EXPECT_EQ(layer.protectTitle, "Preserve Transparency");
  EXPECT_EQ(chosen.blendMode, 7);
  EXPECT_EQ(chosen.opacity, 102);
  // Undo takes the last change back.
  EXPECT_EQ(undone.blendMode, 7);
  EXPECT_EQ(undone.opacity, 255);
  EXPECT_TRUE(protectedAfterClick);
  EXPECT_EQ(changeCountAfterClick, changeCount + 1);
  // The plain background: nothing to edit, the popup back on its first mode.
  EXPECT_FALSE(background.opacityOn);
  EXPECT_FALSE(background.labelShown);
  EXPECT_EQ(background.modeItem, 1);
  EXPECT_FALSE(background.modeEnabled);
  EXPECT_FALSE(background.protectEnabled);
  EXPECT_FALSE(background.protect);
}

// A layer at Multiply, then its document closed: with no document left the
// panel shows no layer's mode, as on the background.
TEST(LayersPanelTest, ClosingTheLastDocumentLeavesNoLayersMode) {
  Controls multiply, closed;
  std::vector<Step> steps;
  NewLayeredDocument(steps);
  steps.push_back([&] {
    GetLayersPanel()->BringToFront();
    Settle();
    TPopup* popup = GetLayersPanel()->LayerModePopup();
    popup->SetCurrentItem(3, true);
    popup->HandleEvent(kPopupChoiceEvent, popup, nullptr);
    Settle();
    multiply = ReadControls();
    FirstDocument()->SetChangeCount(0);
    PostMessage(GetFrameWindow(), WM_COMMAND, 31, 0);  // Close
  });
  steps.push_back([&] {
    Settle();
    ASSERT_EQ(gApplication->Documents().GetSize(), 0);
    closed = ReadControls();
    SaveScreen("layers-panel-closed");
  });
  EXPECT_EQ(RunScript("layers-panel-closed", steps), 0);
  EXPECT_EQ(multiply.modeItem, 3);
  EXPECT_TRUE(multiply.modeEnabled);
  EXPECT_EQ(closed.modeItem, 1);
  EXPECT_FALSE(closed.modeEnabled);
  EXPECT_FALSE(closed.opacityOn);
  EXPECT_FALSE(closed.labelShown);
  EXPECT_FALSE(closed.protectEnabled);
}

EventRecord KeyEvent(uint8_t character, uint8_t keyCode = 0) {
  EventRecord event;
  event.kind = kKeyDownEvent;
  event.keyData = uint16_t(keyCode << 8 | character);
  return event;
}

TEST(LayersPanelTest, DigitKeysSetTheCurrentLayersOpacity) {
  struct Case {
    uint8_t character;
    uint8_t keyCode;
    bool handled;
    uint8_t opacity;
  };
  // From 40 %: '0' is 100 %, '3' 30 %, '1' 10 %, '5' 50 %; a function key
  // and a letter are not taken.
  const std::vector<Case> cases = {
      {'0', 0, true, 255}, {'3', 0, true, 77}, {'1', 0, true, 26}, {'5', 0, true, 128},
      {'7', 96, false, 128}, {'a', 0, false, 128},
  };
  std::vector<bool> handled;
  std::vector<uint8_t> opacities;
  uint8_t keypad = 0, fromFunctionKey = 0, whileHidden = 0;
  bool hidden = false, backgroundHandled = true;
  uint8_t backgroundOpacity = 0;
  std::vector<Step> steps;
  NewLayeredDocument(steps);
  steps.push_back([&] {
    GetLayersPanel()->BringToFront();
    SetLayerOpacity(FirstView(), 1, 102);
    Settle();
    for (const Case& c : cases) {
      handled.push_back(SetLayerOpacityFromDigitKey(KeyEvent(c.character, c.keyCode)));
      Settle();
      opacities.push_back(CurrentOptions().opacity);
    }
    // Through the application's key handling: the keypad's 3, then a
    // function key.
    EventRecord keypadThree = KeyEvent('3');
    gApplication->HandleEvent(kKeyDownEventCode, nullptr, &keypadThree);
    Settle();
    keypad = CurrentOptions().opacity;
    EventRecord functionKey = KeyEvent(0, 96);
    gApplication->HandleEvent(kKeyDownEventCode, nullptr, &functionKey);
    Settle();
    fromFunctionKey = CurrentOptions().opacity;
    // Hidden, the panel still lets the keys act.
    GetLayersPanel()->BringToFront();
    Settle();
    hidden = !IsLayersPanelShown();
    EventRecord nine = KeyEvent('9');
    gApplication->HandleEvent(kKeyDownEventCode, nullptr, &nine);
    Settle();
    whileHidden = CurrentOptions().opacity;
    PostSelectLayerCommand(FirstView(), 0, 1);
    Settle();
    backgroundHandled = SetLayerOpacityFromDigitKey(KeyEvent('5'));
    Settle();
    backgroundOpacity = CurrentOptions().opacity;
  });
  EXPECT_EQ(RunScript("layers-panel-keys", steps), 0);
  ASSERT_EQ(handled.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(handled[i], cases[i].handled) << "key " << cases[i].character;
    EXPECT_EQ(opacities[i], cases[i].opacity) << "key " << cases[i].character;
  }
  EXPECT_EQ(keypad, 77);
  EXPECT_EQ(fromFunctionKey, 77);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(whileHidden, 230);
  EXPECT_FALSE(backgroundHandled);
  EXPECT_EQ(backgroundOpacity, 255);
}

// A floating selection over the whole of a flat image: Behind cannot work
// without transparency, so showing the panel sets Normal once; the slider
// and the digit keys then change the float's opacity, undoably.
TEST(LayersPanelTest, AFloatingSelectionTakesThePopupTheSliderAndTheKeys) {
  uint8_t modeShown = 255, opacityFromSlider = 0, opacityFromKey = 0, opacityUndone = 0;
  bool fixedAgain = true, floatPopupShown = false, layerPopupShown = true, keyHandled = false;
  std::string normalText;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(40, 60);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    FillPattern(FirstDocument());
    PlaneRef selection = NewTiledPlane({4, 6, 30, 40}, 8);
    selection->FillAll(255);
    FirstDocument()->SetSelection(selection);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = NewFloatSelectionCommand(1, FirstView(), false, floating);
    FirstView()->PerformCommand(lift);
    FirstView()->CommitLastCommand();
    ASSERT_TRUE(floating);
    floating->Blend().blendMode = 24;  // Behind
    MenuCommandEntry(kShowLayersCommand);
  });
  steps.push_back([&] {
    Settle();
    TFloatImage* shown = FirstDocument()->GetFloat();
    ASSERT_NE(shown, nullptr);
    modeShown = uint8_t(shown->Blend().blendMode);
    fixedAgain = GetLayersPanel()->UpdateControls(true);
    floatPopupShown = GetLayersPanel()->FloatModePopup()->IsShown();
    layerPopupShown = GetLayersPanel()->LayerModePopup()->IsShown();
    CountedString text;
    GetLayersPanel()->FloatModePopup()->GetItemText(GetLayersPanel()->FloatModePopup()->GetCurrentItem(), text);
    normalText = text.ToString();
    SaveScreen("layers-panel-float");
    TLabelValueSlider* slider = GetLayersPanel()->OpacitySlider();
    slider->SetValue(40, true, true);
    slider->Commit();
    Settle();
    opacityFromSlider = shown->Blend().opacity;
    keyHandled = SetLayerOpacityFromDigitKey(KeyEvent('5'));
    Settle();
    opacityFromKey = shown->Blend().opacity;
    Undo();
    opacityUndone = shown->Blend().opacity;
  });
  EXPECT_EQ(RunScript("layers-panel-float", steps), 0);
  EXPECT_EQ(modeShown, 0);
  EXPECT_FALSE(fixedAgain);
  EXPECT_TRUE(floatPopupShown);
  EXPECT_FALSE(layerPopupShown);
  EXPECT_EQ(normalText, "Normal");
  EXPECT_EQ(opacityFromSlider, 102);
  EXPECT_TRUE(keyHandled);
  EXPECT_EQ(opacityFromKey, 128);
  // Consecutive changes merge into one command: undo goes back to before the slider.
  EXPECT_EQ(opacityUndone, 255);
}

// The New Layer dialog's blend popup shows a copy of the menu that the
// panel's mode popup shows itself; the dialog's going leaves that menu to
// the panel, which updates from it after the new layer is made.
TEST(LayersPanelTest, TheNewLayerDialogLeavesThePanelsModeMenuInPlace) {
  int16_t layers = 0;
  int items = 0;
  bool dialogUp = false;
  std::vector<Step> steps;
  NewLayeredDocument(steps);
  steps.push_back([] {
    GetLayersPanel()->BringToFront();
    Settle();
    SetupMenus();
    // The dialog runs inside the command; the next step answers it.
    MenuCommandEntry(kNewLayer);
  });
  steps.push_back([&] {
    dialogUp = GetModalDialogWindow() != nullptr;
    InjectKeyStroke(VK_RETURN);
  });
  steps.push_back([&] {
    Settle();
    layers = Layers(FirstDocument());
    GetLayersPanel()->UpdateControls(true);
    items = MenuItemCount(static_cast<MenuRecord*>(GetLayersPanel()->LayerModePopup()->GetMenu()));
  });
  EXPECT_EQ(RunScript("layers-panel-new-layer-dialog", steps), 0);
  EXPECT_TRUE(dialogUp);
  EXPECT_EQ(layers, 3);
  EXPECT_GT(items, 0);
}

// The palette's popout menu opens over the panel and closes with Escape:
// the palette looks as it did before, its grey between the controls painted
// again where the menu lay.
TEST(LayersPanelTest, AClosedPopoutMenuLeavesNoPixelsOnThePalette) {
  RECT area{};
  std::vector<uint32_t> before, withMenu, after;
  auto read = [&area](std::vector<uint32_t>& pixels) {
    pixels.clear();
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) pixels.push_back(ScreenPixel(x, y));
  };
  std::vector<Step> steps;
  NewLayeredDocument(steps);
  steps.push_back([&] {
    GetLayersPanel()->BringToFront();
    Settle();
    TFloatPalette* palette = GetLayersPanel()->GetPalette();
    ASSERT_NE(palette, nullptr);
    GetWindowRect(palette->PortWindow(), &area);
    read(before);
    SaveScreen("layers-panel-popout-before");
    TView* popout = palette->PopoutView();
    ASSERT_NE(popout, nullptr);
    const LongPoint corner = popout->LocalToRootPoint({0, 0});
    POINT at{corner.h + 4, corner.v + 4};
    ClientToScreen(palette->PortWindow(), &at);
    InjectClick(at.x, at.y);
  });
  // The menu's loop waits for input: the menu is up.
  steps.push_back([&] {
    read(withMenu);
    SaveScreen("layers-panel-popout-menu");
    InjectKeyStroke(VK_ESCAPE);
  });
  steps.push_back([&] {
    Settle();
    read(after);
    SaveScreen("layers-panel-popout-closed");
  });
  // Menus are tracked on the screen, as a person meets them.
  SetMenuChooser(TrackMenuOnScreen);
  EXPECT_EQ(RunScript("layers-panel-popout", steps), 0);
  SetMenuChooser(nullptr);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  size_t covered = 0, stale = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    covered += withMenu[i] != before[i];
    stale += after[i] != before[i];
  }
  EXPECT_GT(covered, 500u) << "the menu did not open over the palette (see layers-panel-popout-menu.png)";
  EXPECT_EQ(stale, 0u) << "the palette kept pixels of the menu (see layers-panel-popout-closed.png)";
}

}  // namespace
