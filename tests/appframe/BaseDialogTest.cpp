// The engine's base dialog on the screen: the Cancel button that becomes a
// Reset button while Alt is held, a number field that keeps the dialog open
// until its entry is good, and positions remembered for the rest of the run.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <array>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ClassRegistry.h"
#include "platform/user/Input.h"
#include "appframe/InputPlumbing.h"
#include "appframe/ModalDialog.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/ScreenDeviceUnderView.h"

namespace {

struct TResettingDialog : TTGDialog {
  void DoReset() override { ++resets; }
  static inline int resets = 0;
  using TTGDialog::SetPaletteFlags;
};

constexpr int kTicks = 16;  // milliseconds

class BaseDialogTest : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    RegisterObjectClass<TResettingDialog>("TResettingDialog");
    RegisterObjectClass<TFixedPoint>("TFixedPoint");
    TResettingDialog::resets = 0;
    savedStrings_ = StringServices();
    StringServices().listString = [](uint16_t list, uint16_t item) {
      return CountedString(list == kDialogTitleList && item == 1 ? "Reset" : "");
    };
    savedApplication_ = GetApplicationServices();
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    InjectKey(VK_MENU, false);
    StringServices() = savedStrings_;
    GetApplicationServices() = savedApplication_;
    DocumentWindowFixture::TearDown();
  }

  static ViewTemplateWriter& Item(ViewTemplateWriter& t, FourCharCode id, FourCharCode signature,
                                  const char* className, int16_t v, int16_t h, int16_t height, int16_t width,
                                  uint8_t flags = 0) {
    return t.Add({.superview = FourCC("wind"), .id = id, .v = v, .h = h, .height = height, .width = width,
                  .signature = signature, .className = className})
        .ControlFields({.flags = flags});
  }
  TResettingDialog* OpenDialog() {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 120, .h = 160, .height = 110, .width = 260, .signature = FourCC("wind"),
           .className = "TResettingDialog"})
        .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Settings");
    Item(t, FourCC("num "), FourCC("fixp"), "TFixedPoint", 14, 14, 22, 80).Value(0).Text("").Value(8).Value(0);
    Item(t, FourCC("ok  "), FourCC("butn"), "TButton", 70, 170, 24, 76, 8).Text("OK");
    Item(t, FourCC("cncl"), FourCC("butn"), "TButton", 70, 84, 24, 76, 8).Text("Cancel");
    auto* dialog = dynamic_cast<TResettingDialog*>(OpenTemplateWindow(t));
    if (dialog != nullptr) {
      dialog->SetFixedPointRange(FourCC("num "), 0, 500);
      dialog->SetFixedPointValue(FourCC("num "), 20, true);
    }
    return dialog;
  }
  HWND Own(FourCharCode id) const {
    TView* view = window_->FindSubView(id);
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  static CountedString Title(HWND button) {
    char text[64] = {};
    GetWindowText(button, text, sizeof text);
    return CountedString(text);
  }
  static void Click(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    AdvanceVirtualClock(1000);
    InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  CountedStringServices savedStrings_;
  ApplicationServices savedApplication_;
  std::vector<int16_t> alerts_;
};

TEST_F(BaseDialogTest, HoldingAltTurnsCancelIntoResetWithinSixTicks) {
  TResettingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND cancel = Own(FourCC("cncl"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_FAILURE(kDialogItemMissingError, dialog->FindItemOrFail(FourCC("none")));
  EXPECT_EQ(dialog->GetFixedPointValue(FourCC("ok  ")), 0);  // not a number field
  EXPECT_EQ(dialog->GetFixedPointValue(FourCC("num ")), 20);
  // Without the reset title Alt changes nothing.
  InjectKey(VK_MENU, true);
  AdvanceVirtualClock(6 * kTicks);
  IdleStep(dialog, 1);
  EXPECT_EQ(Title(cancel), "Cancel");
  InjectKey(VK_MENU, false);
  IdleStep(dialog, 1);

  dialog->EnableResetTitle(true);
  EXPECT_EQ(dialog->IdleFrequency(), 6u);
  InjectKey(VK_MENU, true);
  AdvanceVirtualClock(6 * kTicks);
  IdleStep(dialog, 1);
  EXPECT_EQ(Title(cancel), "Reset");
  // A click resets and leaves the dialog up. The click goes through the
  // event plumbing as in the program's message loop, which records the keys.
  Click(cancel);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!MessageToEvent(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(TResettingDialog::resets, 1);
  EXPECT_TRUE(IsWindowVisible(GetParent(dialog->PortWindow())));
  InjectKey(VK_MENU, false);
  AdvanceVirtualClock(6 * kTicks);
  IdleStep(dialog, 1);
  EXPECT_EQ(Title(cancel), "Cancel");
}

TEST_F(BaseDialogTest, AnOutOfRangeEntryKeepsTheDialogOpenWithItsAlert) {
  TResettingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND field = Own(FourCC("num "));
  int step = 0;
  SetMessageWaitHook([&] {
    switch (step++) {
      case 0:
        SetWindowText(field, "700");
        Click(Own(FourCC("ok  ")));
        break;
      case 1:
        break;
      case 2:
        // Still open: the field shows the nearest value; OK now ends it.
        EXPECT_TRUE(IsWindowVisible(GetParent(dialog->PortWindow())));
        Click(Own(FourCC("ok  ")));
        break;
      default:
        if (step > 30) EndModalLoop(-1);
    }
    return true;
  });
  EXPECT_EQ(dialog->RunModalDialog(), int32_t(FourCC("ok  ")));
  EXPECT_EQ(alerts_, (std::vector<int16_t>{kIntegerOutOfRangeAlert}));
  EXPECT_EQ(dialog->GetFixedPointValue(FourCC("num ")), 500);
}

TEST_F(BaseDialogTest, APositionIsRememberedForTheRestOfTheRun) {
  TDialogPosition position(FourCC("tstL"));
  position.ReadBlock(nullptr);
  TResettingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const LongPoint start = dialog->GetLocation();
  int step = 0;
  SetMessageWaitHook([&] {
    if (step++ == 0) {
      dialog->SetLocation({start.v + 30, start.h + 40}, true);
      Click(Own(FourCC("ok  ")));
    } else if (step > 30) {
      EndModalLoop(-1);
    }
    return true;
  });
  position.PoseModalExpectOK(dialog);
  EXPECT_EQ(position.Position().v, start.v + 30);
  EXPECT_EQ(position.Position().h, start.h + 40);
  // The next run of the dialog opens there; a cancel is the silent failure.
  dialog->SetLocation(start, true);
  step = 0;
  LongPoint shownAt{};
  SetMessageWaitHook([&] {
    if (step++ == 0) {
      shownAt = dialog->GetLocation();
      Click(Own(FourCC("cncl")));
    } else if (step > 30) {
      EndModalLoop(-1);
    }
    return true;
  });
  EXPECT_FAILURE(ErrorCode(0), position.PoseModalExpectOK(dialog));
  EXPECT_EQ(shownAt.v, start.v + 30);
  EXPECT_EQ(shownAt.h, start.h + 40);
  // A new run of the program starts at the template's place again.
  position.ReadBlock(nullptr);
  EXPECT_EQ(position.Position().v, 0);
  EXPECT_EQ(position.Position().h, 0);
}

// A palette-aware dialog that asks for the grey table takes table 1001 (16
// greys) on an 8-bit screen; on a deeper one, or without asking, the
// standard table 1000. With the re-pick flag it chooses again when the
// screen under it changes its colours.
TEST_F(BaseDialogTest, PaletteAwareDialogsTakeTheGreyTableOnEightBitScreens) {
  const ScreenDeviceServices saved = ScreenDevices();
  static int screen;
  static int16_t depth = 8;
  ScreenDevices().devices = [] {
    return std::vector<ScreenDeviceDescription>{{&screen, {0, 0, 480, 640}, depth, true, true}};
  };
  struct Case {
    int16_t depth;
    bool aware, grey;
    int16_t entries;
  };
  PaletteRecord* standardTable = GetStandardPaletteRecordById(kDialogStandardColorTable);
  const int16_t standard = standardTable->count;
  DisposePaletteRecord(standardTable);
  for (const Case& c : {Case{8, true, true, 16}, Case{8, false, true, standard}, Case{8, true, false, standard},
                        Case{32, true, true, standard}}) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.aware ? " aware" : "") + (c.grey ? " grey" : ""));
    depth = c.depth;
    TResettingDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetPaletteFlags(c.grey, false, c.aware, false);
    dialog->UpdatePalette();
    ASSERT_NE(dialog->WindowColorTable(), nullptr);
    EXPECT_EQ(dialog->WindowColorTable()->count, c.entries);
    window_->Free();
    window_ = nullptr;
  }
  // Showing a palette-aware dialog chooses; a change of the screen's colours
  // makes it choose again when it is redrawn.
  depth = 32;
  TResettingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->SetPaletteFlags(true, false, true, true);
  dialog->SetShown(false, false);
  dialog->SetShown(true, false);
  EXPECT_EQ(dialog->WindowColorTable()->count, standard);
  EXPECT_TRUE(dialog->ScreenColorsChanged());
  EXPECT_FALSE(dialog->ScreenColorsChanged());
  depth = 8;
  dialog->Redraw(kRedrawUpdateNow);
  EXPECT_EQ(dialog->WindowColorTable()->count, 16);
  EXPECT_FALSE(dialog->ScreenColorsChanged());
  ScreenDevices() = saved;
}

// While a sampling dialog is up the image view keeps its own commands and
// the palettes their menus: set-up asks the view (only when sampling) and
// then the palettes; a command goes to the view, then the palettes, then the
// window.
TEST_F(BaseDialogTest, MenusWhileADialogIsUpReachTheImageViewAndThePalettes) {
  TGDialogServices& services = GetTGDialogServices();
  const TGDialogServices saved = services;
  auto* imageView = new TView;
  std::vector<std::string> asked;
  services.activeImageView = [&]() -> TView* { return imageView; };
  services.imageViewMenuSetup = [&](TView* view) { asked.push_back(view == imageView ? "view set-up" : "?"); };
  services.paletteMenusSetup = [&] { asked.push_back("palettes set-up"); };
  services.imageViewMenuCommand = [&](TView*, CommandNumber command) {
    asked.push_back("view " + std::to_string(command));
    return command == 1015;
  };
  services.paletteMenusCommand = [&](CommandNumber command) {
    asked.push_back("palettes " + std::to_string(command));
    return command == 2000;
  };
  for (bool sampling : {false, true}) {
    SCOPED_TRACE(sampling);
    asked.clear();
    TResettingDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetSampling(sampling);
    dialog->DoSetupMenus();
    const std::vector<std::string> expected =
        sampling ? std::vector<std::string>{"view set-up", "palettes set-up"} : std::vector<std::string>{"palettes set-up"};
    EXPECT_EQ(asked, expected);
    asked.clear();
    EXPECT_EQ(dialog->DoMenuCommand(1015), 1);
    EXPECT_EQ(dialog->DoMenuCommand(2000), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"view 1015", "view 2000", "palettes 2000"}));
    window_->Free();
    window_ = nullptr;
  }
  services = saved;
  imageView->Free();
}

}  // namespace
