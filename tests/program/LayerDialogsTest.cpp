// The New Layer and Layer Options dialogs from the program's resources,
// driven as a person would: the options shown and read back, the blend
// modes an image mode allows, the background-layer item and the group and
// fill check boxes.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/VMStartup.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Menu.h"
#include "appframe/MenuManager.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

// Drives the real dialogs through the static helpers of DialogItems, which look up items by
// four-character id. Run puts a dialog up and feeds it steps, and the tests then check what the
// dialog wrote into the options, group and fill variables passed to it.
class LayerDialogsTest : public ResourceDialogFixture, protected DialogItems<TNewSheetDialog> {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested here.
    // TearDown makes the same test, because nothing has been saved or replaced on this path.
    if (IsSkipped()) return;
    InstallLayerDialogs();
    LayerDialogPosition().ReadBlock(nullptr);
    savedApplication_ = GetApplicationServices();
    // Records the alert number instead of showing the alert. The lambda holds this fixture's
    // address, so TearDown must put the old services back before the fixture is destroyed.
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    if (!IsSkipped()) {
      GetApplicationServices() = savedApplication_;
      // An alert raised anywhere in a test fails it here, the cancelled dialog included. The
      // streamed front() is evaluated only when the expectation fails, so an empty list is never
      // read.
      EXPECT_TRUE(alerts_.empty()) << alerts_.front();
    }
    ResourceDialogFixture::TearDown();
  }

  // The cast is unchecked: the id must belong to a control. The array type admits only
  // four-character ids plus the terminator, so trailing spaces count, as in "ok  ".
  static bool Dimmed(const char (&id)[5]) { return static_cast<TControl*>(View(id))->IsDimmed(); }
  static bool Checked(const char (&id)[5]) { return static_cast<TCheckBox*>(View(id))->IsChecked(); }
  // The mode popup's menu.
  static MenuRecord* ModeMenu() { return static_cast<MenuRecord*>(static_cast<TPopup*>(View("mode"))->GetMenu()); }
  // Items of the mode menu and whether each is enabled.
  static std::vector<bool> ModeItemsEnabled() {
    MenuRecord* menu = ModeMenu();
    std::vector<bool> enabled;
    // MenuItemCount gives a count and GetMenuState by position starts at zero, hence n - 1. The
    // result is zero-based too: the ninth menu item is element 8.
    for (int n = 1; n <= MenuItemCount(menu); ++n)
      enabled.push_back((GetMenuState(menu->menu, UINT(n - 1), MF_BYPOSITION) & MF_GRAYED) == 0);
    return enabled;
  }
  // Runs the dialog; the steps run one by one while it is up, then OK is
  // pressed (until the dialog has gone).
  CaughtFailure Run(std::vector<std::function<void()>> steps, const std::function<void()>& run) {
    // The failure is caught inside the callback, around the dialog call itself, and handed back
    // through this variable. A test must therefore look at raised before it trusts the values the
    // dialog wrote.
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [] { Click(Item("ok  ")); },
                    .giveUp = [] { if (Dialog() != nullptr) Click(Item("cncl")); }},
                   [&] { caught = CatchAnyFailure(run); });
    return caught;
  }
  ApplicationServices savedApplication_;
  std::vector<int16_t> alerts_;

  static SheetOptions Options(const char* name, BlendMode mode, uint8_t opacity) {
    SheetOptions options;
    options.SetName(CountedString(name));
    options.blendMode = mode;
    options.opacity = opacity;
    return options;
  }
};

TEST_F(LayerDialogsTest, OpacityShowsInPercentAndReadsBack) {
  TViewBuilder builder;
  struct Case {
    uint8_t opacity;
    const char* typed;  // none: left as shown
    const char* shown;
    uint8_t read;
  };
  // Opacity is 0 to 255 but shown in whole percent, so a round trip can change it. 128 is 50.2
  // percent, shown as 50, and 50 percent is 127.5, read back as 128. 1 is 0.4 percent yet shows as
  // 1, which reads back as 2.55 rounded to 3.
  const Case cases[] = {
      {255, nullptr, "100", 255}, {128, nullptr, "50", 128}, {1, nullptr, "1", 3}, {200, "50", "78", 128},
      {200, "100", "78", 255},
  };
  for (const Case& c : cases) {
    SheetOptions options = Options("Layer 1", kBlendMultiply, c.opacity);
    uint8_t group = 0;
    // Starts true so that the false expected below can only have been written by the dialog.
    bool fill = true;
    std::string shown;
    const CaughtFailure run = Run(
        {[&] {
           shown = Text("opac");
           if (c.typed != nullptr) Type("opac", c.typed);
         }},
        [&] { RunNewLayerDialog(options, group, fill, kModeRGB, true, false); });
    ASSERT_FALSE(run.raised) << run.error;
    EXPECT_EQ(shown, c.shown) << int(c.opacity);
    EXPECT_EQ(options.opacity, c.read) << int(c.opacity);
    EXPECT_EQ(options.blendMode, kBlendMultiply);
    EXPECT_FALSE(fill) << "the fill option starts clear";
  }
}

TEST_F(LayerDialogsTest, ABlankNameGivesBackTheNameTheDialogWasGiven) {
  TViewBuilder builder;
  // The three runs share these options, so each starts from the name the previous one left. Spaces
  // alone count as blank, and spaces around a real name are trimmed.
  SheetOptions options = Options("Shadows", kBlendNormal, 255);
  uint8_t group = 0;
  ASSERT_FALSE(Run({[&] { Type("name", "   "); }},
                   [&] { RunLayerOptionsDialog(options, group, kModeRGB, true); })
                   .raised);
  EXPECT_EQ(options.name.ToString(), "Shadows");
  ASSERT_FALSE(Run({[&] { Type("name", "  Highlights "); }},
                   [&] { RunLayerOptionsDialog(options, group, kModeRGB, true); })
                   .raised);
  EXPECT_EQ(options.name.ToString(), "Highlights");
  // Longer than 31 characters is cut.
  ASSERT_FALSE(Run({[&] { Type("name", "A name that is much longer than thirty-one"); }},
                   [&] { RunLayerOptionsDialog(options, group, kModeRGB, true); })
                   .raised);
  EXPECT_EQ(options.name.ToString(), std::string("A name that is much longer than thirty-one").substr(0, 31));
}

TEST_F(LayerDialogsTest, ModesOfTheImageModeGroupAndCancel) {
  TViewBuilder builder;
  // Greyscale has no Color mode: its item (the ninth) is dimmed.
  std::vector<bool> grey, rgb;
  bool groupDimmed = false;
  SheetOptions options = Options("Layer 2", kBlendNormal, 255);
  // Starts set: the first run must leave it at 1, and the second run's single click then turns it
  // to 0.
  uint8_t group = 1;
  ASSERT_FALSE(Run({[&] {
                      grey = ModeItemsEnabled();
                      groupDimmed = Dimmed("prot");
                    }},
                   [&] { RunLayerOptionsDialog(options, group, kModeGrayscale, false); })
                   .raised);
  // Stops the test before element 8 is read from a shorter list.
  ASSERT_EQ(grey.size(), 9u);
  EXPECT_FALSE(grey[8]) << "Color in greyscale";
  EXPECT_TRUE(grey[2]) << "Darken (multiply)";
  EXPECT_TRUE(groupDimmed);
  EXPECT_EQ(group, 1) << "a dimmed group box keeps the flag";
  ASSERT_FALSE(Run({[&] { rgb = ModeItemsEnabled(); }, [&] { Click(Item("prot")); }},
                   [&] { RunLayerOptionsDialog(options, group, kModeRGB, true); })
                   .raised);
  EXPECT_TRUE(rgb[8]) << "Color in RGB";
  EXPECT_EQ(group, 0) << "the click cleared the group flag";
  // Cancel is the silent failure and changes nothing.
  options.opacity = 10;
  // Run ends by pressing OK, so cancelling needs its own driver. The hook clicks Cancel once the
  // dialog exists and its window is visible.
  SetMessageWaitHook([] {
    if (Dialog() != nullptr && IsWindowVisible(GetParent(Dialog()->PortWindow()))) Click(Item("cncl"));
    return true;
  });
  EXPECT_FAILURE(ErrorCode(0), RunLayerOptionsDialog(options, group, kModeRGB, true));
  // Left in place, the hook would cancel the next dialog as well.
  SetMessageWaitHook(nullptr);
  EXPECT_EQ(options.opacity, 10);
}

TEST_F(LayerDialogsTest, TheBackgroundItemDimsNameOpacityAndGroup) {
  TViewBuilder builder;
  SheetOptions options = Options("Layer 3", kBlendOverlay, 128);
  uint8_t group = 0;
  bool fill = false;
  struct Seen {
    int items = 0;
    bool fillDimmed = false, fillChecked = false, nameDimmed = false, opacityDimmed = false, groupDimmed = false;
    std::string name, opacity;
  } overlay, background, back;
  // Takes a snapshot while the dialog is up, since its views cannot be asked once it has closed.
  // The values are matched by position and must follow the order of Seen's members.
  const auto see = [&](Seen& seen) {
    seen = {MenuItemCount(ModeMenu()), Dimmed("fill"), Checked("fill"), Dimmed("name"), Dimmed("opac"),
            Dimmed("prot"), Text("name"), Text("opac")};
  };
  // Starts on overlay, ticks fill, goes to item 10, the background, and returns to overlay as item
  // 5, with a snapshot at each stop. Opening the menu and picking from it are separate steps.
  const CaughtFailure run = Run(
      {[&] { see(overlay); }, [&] { Click(Item("fill")); }, [&] { Open("mode"); }, [&] { Pick("mode", 10); },
       [&] { see(background); }, [&] { Open("mode"); }, [&] { Pick("mode", 5); }, [&] { see(back); }},
      [&] { RunNewLayerDialog(options, group, fill, kModeRGB, true, true); });
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(overlay.items, 10) << "the background item follows the modes";
  EXPECT_FALSE(overlay.fillDimmed) << "overlay has a neutral colour";
  EXPECT_FALSE(overlay.fillChecked);
  EXPECT_TRUE(background.nameDimmed);
  EXPECT_TRUE(background.opacityDimmed);
  EXPECT_TRUE(background.groupDimmed);
  EXPECT_EQ(background.name, "");
  EXPECT_EQ(background.opacity, "100");
  EXPECT_TRUE(background.fillDimmed);
  EXPECT_TRUE(background.fillChecked) << "a background is always filled";
  // Back to overlay: the name and opacity come back, the fill choice too.
  EXPECT_FALSE(back.nameDimmed);
  EXPECT_EQ(back.name, "Layer 3");
  EXPECT_EQ(back.opacity, "50");
  EXPECT_TRUE(back.fillChecked);
  EXPECT_EQ(options.blendMode, kBlendOverlay);
  EXPECT_TRUE(fill);
}


// The New Layer command asked for: the dialog's answers make the layer.
class AskedLayerTest : public LayerDialogsTest {
 protected:
  void SetUp() override {
    LayerDialogsTest::SetUp();
    if (IsSkipped()) return;
    // 2097152 bytes is 2 MB. The services are set before VMSetUp runs and cleared again in
    // TearDown.
    GetVMStartupServices().applicationMemory = [] { return int64_t(2097152); };
    ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch_.Path(), ""); }).raised);
    // Reached only if VMSetUp succeeded, because a failed ASSERT returns from SetUp. TearDown
    // still runs then and must not shut down what never started.
    vmStarted_ = true;
  }
  void TearDown() override {
    // The document goes first, while the VM is still running.
    if (document_ != nullptr) document_->Free();
    if (vmStarted_) VMShutDown();
    GetVMStartupServices() = {};
    LayerDialogsTest::TearDown();
  }

  // A member rather than a local, so that TearDown frees it even when an ASSERT leaves the test
  // early.
  TImageDocument* document_ = nullptr;
  TempDrive scratch_{'S'};
  bool vmStarted_ = false;
};

TEST_F(AskedLayerTest, NewLayerTakesTheDialogsNameModeAndFill) {
  TViewBuilder builder;
  document_ = new TImageDocument;
  document_->Initialize(nullptr, -1);
  TView* view = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 document_->SetImageAttributes({40, 60}, kModeRGB, 8, 3, -108);
                 document_->AllocateChannels(true, false);
                 view = new TView;
                 view->InitView(document_, nullptr, {0, 0}, {10, 10}, 0, 0);
               }).raised);
  TNewLayerCommand* command = nullptr;
  // Creating the command is what puts the dialog up. The answers are stored in the command, and
  // the layer is added only by DoIt below.
  const CaughtFailure run = Run({[&] { Type("name", "Clouds"); }, [&] { Open("mode"); }, [&] { Pick("mode", 3); },
                                 [&] { Click(Item("fill")); }},
                                [&] { command = NewAddLayerCommand(view, nullptr, 0, -1, false, true); });
  ASSERT_FALSE(run.raised) << run.error;
  ASSERT_NE(command, nullptr);
  ASSERT_FALSE(CatchAnyFailure([&] { command->DoIt(); }).raised);
  TLayeredImage* image = document_->GetLayeredImage();
  // Layers count from zero, so with two of them the new one is sheet 1. The ASSERT keeps GetSheet
  // from being asked for a layer that is not there.
  ASSERT_EQ(image->CountLayers(), 2);
  const SheetRef& layer = image->GetSheet(1);
  EXPECT_EQ(layer->options.name.ToString(), "Clouds");
  EXPECT_EQ(layer->options.blendMode, kBlendMultiply);
  // Multiplying by 255, full white, leaves the layers below unchanged, so the filled layer is
  // opaque but has no visible effect.
  EXPECT_EQ(layer->GetColorRef(0, kLivePlanes)->GetPixel(5, 5), 255) << "multiply's neutral white";
  EXPECT_EQ(layer->GetTransparencyRef(kLivePlanes)->GetPixel(5, 5), 255) << "filled, so opaque";
  command->Commit();
  // The test owns the command and frees it here, before TearDown frees the document it worked on.
  command->Free();
}

}  // namespace
