// The palette menu behaviour (show and hide items of the panels, the panels'
// own commands, also from a dialog in front), taking panels out of their
// palettes, and the standard grouping and places of the palettes around the
// main window's client area.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <string>
#include <vector>

#include "framework/objects/ObjectDeque.h"
#include "framework/views/ClassRegistry.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/MenuManager.h"
#include "appframe/ScreenAreas.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

// A panel that notes what the palette menu asks of it and takes command 1132.
class TMenuPanel : public TPalettePanel {
 public:
  void SetupPaletteMenus(bool modal) override { setups.push_back(modal); }
  bool DoPaletteCommand(int32_t command) override {
    commands.push_back(command);
    return command == 1132;
  }
  std::vector<bool> setups;
  std::vector<int32_t> commands;
};

struct StandardPanel {
  int32_t showCommand;
  int16_t titleIndex;
  int16_t height, width;
};

// Distinct sizes, so that every palette's place shows.
constexpr StandardPanel kBrushes{kShowBrushesCommand, 1, 100, 150};
constexpr StandardPanel kOptions{kShowToolOptionsCommand, 6, 60, 150};
constexpr StandardPanel kPicker{kShowPickerCommand, 8, 80, 120};
constexpr StandardPanel kSwatches{kShowSwatchesCommand, 10, 70, 120};
constexpr StandardPanel kScratch{kShowScratchCommand, 9, 50, 120};
constexpr StandardPanel kLayers{kShowLayersCommand, 5, 140, 160};
constexpr StandardPanel kInfo{kShowInfoCommand, 4, 90, 130};
constexpr StandardPanel kCommands{kShowCommandsCommand, 3, 110, 100};

class PaletteArrangementTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallPaletteModule();
    RegisterObjectClass<TMenuPanel>("TMenuPanel");
    StartPaletteModule();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      FreePanelsAndPalettes();
      EndPaletteModule();
      if (menu_ != nullptr) DisposeMenuRecord(menu_);
    }
    ResourceDialogFixture::TearDown();
  }

  void FreePanelsAndPalettes() {
    GetDialogServiceHooks().toolsPalette = nullptr;
    for (TMenuPanel* panel : panels_) panel->Free();
    panels_.clear();
    const std::vector<TFloatPalette*> palettes = FloatingPalettes();
    for (TFloatPalette* palette : palettes) palette->Free();
  }

  TMenuPanel* MakePanel(const StandardPanel& p) {
    ViewTemplateWriter t;
    t.Add({.id = FourCharCode(p.showCommand), .height = p.height, .width = p.width, .signature = FourCC("panl"),
           .className = "TMenuPanel"});
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    auto* panel = dynamic_cast<TMenuPanel*>(builder_.BuildFromStream(nullptr, nullptr, stream, {}));
    stream->Free();
    DisposeMemoryHandle(handle);
    EXPECT_NE(panel, nullptr);
    panel->FinishBuildTree(nullptr);
    panel->SetTitleIndex(p.titleIndex);
    panel->SetShowCommand(p.showCommand);
    panels_.push_back(panel);
    return panel;
  }

  // A menu holding the commands, as a menu of the menu bar would.
  void MakeMenu(const std::vector<int32_t>& commands) {
    const CountedString title("Palettes");
    menu_ = NewMenuRecord(3100, &title);
    for (int32_t command : commands) {
      MenuAppendItem(menu_, CountedString("?"));
      menu_->items.back().command = command;
    }
    for (int32_t command : commands) SetCommandEnabled(command, false);
  }
  static std::string Item(int32_t command) {
    CountedString text;
    GetCommandText(command, text);
    return std::string(IsCommandEnabled(command) ? "" : "(off) ") + text.ToString();
  }
  static void Choose(int32_t command) {
    THandlerNode::HandleMenuCommand(gApplication->GetTarget(), command);
    PumpMessages();
  }

  // The main window's client area on the screen, less the margin of 2.
  static LongRect Area() {
    ShortRect client;
    GetMdiClientScreenRect(client);
    LongRect area = LongRect::FromShortRect(client);
    area.Inset(2, 2);
    return area;
  }
  static LongPoint OuterSize(TFloatPalette* palette) { return palette->OuterFrame().Size(); }

  TViewBuilder builder_;
  std::vector<TMenuPanel*> panels_;
  MenuRecord* menu_ = nullptr;
};

TEST_F(PaletteArrangementTest, ShowAndHideItemsFollowThePanelsAndBringThemForward) {
  TMenuPanel* layers = MakePanel(kLayers);
  TMenuPanel* swatches = MakePanel(kSwatches);
  TMenuPanel* info = MakePanel(kInfo);
  MakeMenu({kShowLayersCommand, kShowSwatchesCommand, kShowInfoCommand});
  layers->BringToFront();  // its own palette, shown
  TFloatPalette* palette = layers->GetPalette();
  palette->AddPanel(swatches, false, false);  // behind Layers
  PumpMessages();

  gApplication->SetupMenus();
  EXPECT_EQ(Item(kShowLayersCommand), "Hide Layers");
  EXPECT_EQ(Item(kShowSwatchesCommand), "Show Swatches");  // shown palette, but behind
  EXPECT_EQ(Item(kShowInfoCommand), "Show Info");          // in no palette
  EXPECT_EQ(layers->setups, (std::vector<bool>{false}));

  Choose(kShowLayersCommand);
  EXPECT_FALSE(palette->IsShown());
  gApplication->SetupMenus();
  EXPECT_EQ(Item(kShowLayersCommand), "Show Layers");

  Choose(kShowLayersCommand);
  EXPECT_TRUE(palette->IsShown());
  EXPECT_EQ(palette->GetFrontPanel(), layers);

  Choose(kShowSwatchesCommand);  // comes forward in its shown palette
  EXPECT_TRUE(palette->IsShown());
  EXPECT_EQ(palette->GetFrontPanel(), swatches);
  gApplication->SetupMenus();
  EXPECT_EQ(Item(kShowLayersCommand), "Show Layers");
  EXPECT_EQ(Item(kShowSwatchesCommand), "Hide Swatches");

  Choose(kShowInfoCommand);  // gets a palette of its own and shows it
  ASSERT_NE(info->GetPalette(), nullptr);
  EXPECT_NE(info->GetPalette(), palette);
  EXPECT_TRUE(info->GetPalette()->IsShown());
  // A command goes to the panels in turn until one takes it: by its show
  // command or as one of its own.
  Choose(1132);
  EXPECT_EQ(layers->commands, (std::vector<int32_t>{kShowSwatchesCommand, kShowInfoCommand, 1132}));
  EXPECT_EQ(swatches->commands, (std::vector<int32_t>{kShowInfoCommand}));
  EXPECT_TRUE(info->commands.empty());
}

TEST_F(PaletteArrangementTest, DialogsReachThePaletteMenuWhileTheModuleRuns) {
  EXPECT_NE(gApplication->FindAttachedHandler(FourCC("pltt")), nullptr);
  EndPaletteModule();
  EXPECT_EQ(gApplication->FindAttachedHandler(FourCC("pltt")), nullptr);
  StartPaletteModule();
  EXPECT_NE(gApplication->FindAttachedHandler(FourCC("pltt")), nullptr);

  TMenuPanel* layers = MakePanel(kLayers);
  MakeMenu({kShowLayersCommand});
  const TGDialogServices& dialogs = GetTGDialogServices();
  ASSERT_TRUE(dialogs.paletteMenusSetup && dialogs.paletteMenusCommand);
  gApplication->RaiseModalLevel();
  dialogs.paletteMenusSetup();
  EXPECT_EQ(Item(kShowLayersCommand), "Show Layers");
  EXPECT_EQ(layers->setups, (std::vector<bool>{true}));
  EXPECT_TRUE(dialogs.paletteMenusCommand(kShowLayersCommand));
  ASSERT_NE(layers->GetPalette(), nullptr);
  EXPECT_TRUE(layers->GetPalette()->IsShown());
  EXPECT_FALSE(dialogs.paletteMenusCommand(1133));
  gApplication->LowerModalLevel();

  // The module's end frees the palettes still open; the panels stay.
  EndPaletteModule();
  EXPECT_TRUE(FloatingPalettes().empty());
  EXPECT_EQ(layers->GetPalette(), nullptr);
  StartPaletteModule();
}

TEST_F(PaletteArrangementTest, DetachingLeavesTheOthersHiddenAndFreesAnEmptiedPalette) {
  TMenuPanel* layers = MakePanel(kLayers);
  TMenuPanel* swatches = MakePanel(kSwatches);
  EXPECT_FALSE(DetachPanelFromPalette(layers));  // in no palette

  layers->BringToFront();
  TFloatPalette* palette = layers->GetPalette();
  palette->AddPanel(swatches, false, false);
  palette->Zoom(kZoomCollapsed, false);
  PumpMessages();
  EXPECT_TRUE(DetachPanelFromPalette(layers));
  EXPECT_EQ(layers->GetPalette(), nullptr);
  EXPECT_FALSE(palette->IsShown());
  EXPECT_EQ(palette->GetFrontPanel(), swatches);
  EXPECT_EQ(palette->PanelCount(), 1);
  // Back at the base size of the panel left in front.
  EXPECT_EQ(palette->GetSize(), (LongPoint{palette->PanelOrigin().v + kSwatches.height, kSwatches.width}));
  EXPECT_EQ(FloatingPalettes().size(), 1u);

  EXPECT_FALSE(DetachPanelFromPalette(swatches));  // hidden already
  EXPECT_EQ(swatches->GetPalette(), nullptr);
  EXPECT_TRUE(FloatingPalettes().empty());
}

// Every standard panel, with a tools palette of the given outer height at
// (top, left) of the area.
class StandardPalettesTest : public PaletteArrangementTest {
 protected:
  void MakeAll() {
    for (const StandardPanel& p : {kBrushes, kOptions, kPicker, kSwatches, kScratch, kLayers, kInfo, kCommands})
      MakePanel(p);
  }
  TFloatPalette* MakeTools(int32_t top, int32_t left, int16_t height) {
    TMenuPanel* panel = MakePanel({0, 0, height, 40});
    tools_ = panel->GetOrCreatePalette();
    const LongRect outer = tools_->OuterFrame();
    tools_->SetFrame(tools_->GetFrame().OffsetCopy({top - outer.top, left - outer.left}), false);
    GetDialogServiceHooks().toolsPalette = [this]() -> TView* { return tools_; };
    return tools_;
  }
  static TFloatPalette* PaletteOf(int32_t showCommand) {
    TPalettePanel* panel = FindPanelByShowCommand(showCommand);
    return panel != nullptr ? panel->GetPalette() : nullptr;
  }
  static LongRect At(TFloatPalette* palette, int32_t top, int32_t left) {
    const LongPoint size = OuterSize(palette);
    return {top, left, top + size.v, left + size.h};
  }

  TFloatPalette* tools_ = nullptr;
};

TEST_F(StandardPalettesTest, PalettesAreGroupedAndPlacedAroundTheClientArea) {
  struct Case {
    const char* name;
    int32_t toolsTop, toolsLeft;  // from the area's top-left
    int16_t toolsHeight;
    bool brushesBesideTools;
  };
  const Case cases[] = {
      {"tall tools palette over the bottom-left corner", 40, 30, 300, true},
      {"short tools palette clear of it", 40, 30, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeAll();
    const LongRect area = Area();
    TFloatPalette* tools = MakeTools(area.top + c.toolsTop, area.left + c.toolsLeft, c.toolsHeight);
    const LongRect toolsBefore = tools->OuterFrame();
    ResetPaletteLocations(false);

    TFloatPalette* brushes = PaletteOf(kShowBrushesCommand);
    TFloatPalette* picker = PaletteOf(kShowPickerCommand);
    TFloatPalette* layers = PaletteOf(kShowLayersCommand);
    TFloatPalette* info = PaletteOf(kShowInfoCommand);
    TFloatPalette* commands = PaletteOf(kShowCommandsCommand);
    ASSERT_TRUE(brushes && picker && layers && info && commands);
    // Grouping: options with Brushes, Swatches and scratch with the picker,
    // joined behind their leaders; the others alone.
    EXPECT_EQ(PaletteOf(kShowToolOptionsCommand), brushes);
    EXPECT_EQ(brushes->GetFrontPanel(), FindPanelByShowCommand(kShowBrushesCommand));
    EXPECT_EQ(PaletteOf(kShowSwatchesCommand), picker);
    EXPECT_EQ(PaletteOf(kShowScratchCommand), picker);
    EXPECT_EQ(picker->PanelCount(), 3);
    EXPECT_EQ(picker->GetFrontPanel(), FindPanelByShowCommand(kShowPickerCommand));
    EXPECT_EQ(FloatingPalettes().size(), 5u + 1u);  // with the tools palette

    const LongPoint b = OuterSize(brushes), p = OuterSize(picker), l = OuterSize(layers), i = OuterSize(info),
                    k = OuterSize(commands);
    const int32_t brushesLeft = c.brushesBesideTools ? toolsBefore.right + 1 : area.left;
    const struct {
      TFloatPalette* palette;
      LongRect outer;
    } expected[] = {
        {tools, At(tools, area.top, area.left)},
        {brushes, At(brushes, area.bottom - b.v, brushesLeft)},
        {picker, At(picker, area.bottom - p.v, brushesLeft + b.h + 1)},
        {layers, At(layers, area.bottom - l.v, area.right - l.h)},
        {info, At(info, area.top, area.right - i.h)},
        {commands, At(commands, area.top + i.v + 1, area.right - k.h)},
    };
    for (const auto& e : expected) {
      EXPECT_EQ(e.palette->OuterFrame(), e.outer) << (e.palette->GetFrontPanel() != nullptr
                                                          ? e.palette->GetFrontPanel()->ShowCommand()
                                                          : 0);
      EXPECT_TRUE(e.palette->IsPlaced());
      EXPECT_FALSE(e.palette->IsShown());
    }
    FreePanelsAndPalettes();
  }
}

TEST_F(StandardPalettesTest, ShownPalettesStayAndAGroupedSetUpIsLeftAsItIs) {
  MakeAll();
  const LongRect area = Area();
  // The Layers palette shown somewhere in the middle stays there; the
  // Info palette that follows it is placed as usual.
  TPalettePanel* layersPanel = FindPanelByShowCommand(kShowLayersCommand);
  layersPanel->BringToFront();
  TFloatPalette* layers = layersPanel->GetPalette();
  layers->SetFrame(layers->GetFrame().OffsetCopy({area.top + 100 - layers->GetFrame().top,
                                                   area.left + 200 - layers->GetFrame().left}),
                   false);
  const LongRect shownAt = layers->OuterFrame();
  ResetPaletteLocations(false);
  EXPECT_EQ(layers->OuterFrame(), shownAt);
  EXPECT_TRUE(layers->IsShown());
  TFloatPalette* brushes = PaletteOf(kShowBrushesCommand);
  EXPECT_EQ(brushes->OuterFrame(), At(brushes, area.bottom - OuterSize(brushes).v, area.left));
  TFloatPalette* info = PaletteOf(kShowInfoCommand);
  EXPECT_EQ(info->OuterFrame(), At(info, area.top, area.right - OuterSize(info).h));

  // Every panel has its palette now: nothing moves.
  const LongRect moved = brushes->GetFrame().OffsetCopy({-20, 15});
  brushes->SetFrame(moved, false);
  ResetPaletteLocations(false);
  EXPECT_EQ(brushes->GetFrame(), moved);
  EXPECT_EQ(FloatingPalettes().size(), 5u);

  // Taken out first, the panels are grouped and placed anew; the shown
  // palette is hidden and goes to the bottom-right corner.
  ResetPaletteLocations(true);
  layers = PaletteOf(kShowLayersCommand);
  EXPECT_FALSE(layers->IsShown());
  EXPECT_EQ(layers->OuterFrame(), At(layers, area.bottom - OuterSize(layers).v, area.right - OuterSize(layers).h));
  brushes = PaletteOf(kShowBrushesCommand);
  EXPECT_EQ(brushes->OuterFrame(), At(brushes, area.bottom - OuterSize(brushes).v, area.left));
  EXPECT_EQ(PaletteOf(kShowToolOptionsCommand), brushes);
  EXPECT_EQ(FloatingPalettes().size(), 5u);
}

}  // namespace
