// The New Image dialog on the screen, built from the program's resources:
// it opens with the remembered defaults and shows the memory they take,
// converts between pixels and physical units at the resolution, clamps sides
// to 1..30000 pixels, lets the resolution rise only as far as 30000 pixels
// allow, refuses a size the program cannot hold, and writes the choice into
// the new document.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/UnitEditText.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/NewImageDialog.h"
#include "imagedata/document/SizeDialogCounter.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/VMStartup.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Edit.h"
#include "platform/user/Input.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/FailureTesting.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/GoldenImage.h"
#include "toolbox/SizeText.h"
#include "tests/appframe/DialogStepRunner.h"
#include "tests/program/DialogTestSupport.h"

namespace {

class NewImageDialogTest : public ResourceDialogFixture, protected DialogItems<TNewImageDialog> {
 protected:
  void SetUp() override {
    savedApplication_ = GetApplicationServices();
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallNewImageDialog();
    NewImageDialogPosition().ReadBlock(nullptr);
    SetImageDocDefaults(ImageDocPrefs());
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
    // The document's limits ask the image engine for its tile geometry.
    GetVMStartupServices().applicationMemory = [] { return int64_t(2097152); };
    ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch_.Path(), ""); }).raised);
    vmStarted_ = true;
    document_ = new TImageDocument;
    document_->Initialize(nullptr, -1);
    document_->SetName(CountedString("Untitled-1"));
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    if (document_ != nullptr) document_->Free();
    if (vmStarted_) VMShutDown();
    GetVMStartupServices() = {};
    GetApplicationServices() = savedApplication_;
    ResourceDialogFixture::TearDown();
  }

  static void ExpectPictureMatchesGolden(const std::string& name) { ExpectDialogMatchesGolden(Dialog(), name); }
  // Runs the dialog; the steps run one by one while it is up, then OK is
  // pressed (until the dialog has gone).
  CaughtFailure Run(std::vector<std::function<void()>> steps, int16_t* contents = nullptr) {
    int16_t answer = 0;
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [] { Click(Item("ok  ")); }},
                   [&] { caught = CatchAnyFailure([&] { answer = RunNewImageDialog(document_); }); });
    if (contents != nullptr) *contents = answer;
    return caught;
  }

  // Types digits into a field from the keyboard, over its whole text.
  static void TypeKeys(const char (&id)[5], const char* digits) {
    SetFocus(Item(id));
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    for (const char* c = digits; *c != 0; ++c) InjectKeyStroke(*c);
  }

  ApplicationServices savedApplication_;
  std::vector<int16_t> alerts_;
  TImageDocument* document_ = nullptr;
  TempDrive scratch_{'S'};
  bool vmStarted_ = false;
};

TEST_F(NewImageDialogTest, OpensWithTheDefaultsAndMakesThatDocument) {
  TViewBuilder builder;
  std::string size, width, height, resolution, name;
  int16_t contents = 0;
  const CaughtFailure run = Run({[&] {
                                   ExpectPictureMatchesGolden("new-image-dialog.png");
                                   size = Text("size");
                                   width = Text("cols");
                                   height = Text("rows");
                                   resolution = Text("res ");
                                   name = Text("name");
                                 }},
                                &contents);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(width, "480");
  EXPECT_EQ(height, "308");
  EXPECT_EQ(resolution, "72");
  EXPECT_EQ(name, "Untitled-1");
  EXPECT_EQ(size, FormatByteSize(480 * 308 * 3).ToString());
  EXPECT_EQ(contents, kNewImageTransparent);
  const LongRect& bounds = document_->BoundsRef();
  EXPECT_EQ(bounds.right - bounds.left, 480);
  EXPECT_EQ(bounds.bottom - bounds.top, 308);
  EXPECT_EQ(document_->Mode(), kModeRGB);
  EXPECT_EQ(document_->GetStoredChannelCount(), 3);
  EXPECT_EQ(document_->Resolution(), 72 << 16);
  EXPECT_EQ(document_->FullName().ToString(), "Untitled-1") << "an empty name change keeps the untitled name";
  EXPECT_EQ(ImageDocPrefs().newImage.width, 480 << 16);
  EXPECT_TRUE(alerts_.empty());

  // A cancel is the silent failure and leaves the defaults.
  ImageDocPrefs().newImage.width = 100 << 16;
  SetMessageWaitHook([] {
    if (Dialog() != nullptr && IsWindowVisible(GetParent(Dialog()->PortWindow()))) Click(Item("cncl"));
    return true;
  });
  EXPECT_FAILURE(ErrorCode(0), RunNewImageDialog(document_));
  EXPECT_EQ(ImageDocPrefs().newImage.width, 100 << 16);
}

TEST_F(NewImageDialogTest, SidesFollowTheirUnitsTheResolutionAndTheirLimits) {
  TViewBuilder builder;
  struct Seen {
    double width = 0, height = 0;
    std::string shown;
    int32_t resolutionMaximum = 0;
  } inches, tenInches, notTaken, limited, tiny, huge;
  std::string hugeTyped = "?", hugeSize;
  const CaughtFailure run = Run({
      // Pixels to inches with the field filled: the size stays, shown in inches.
      [&] { Open("colP"); },
      [&] { Pick("colP", 2); },
      [&] { inches = {Dialog()->WidthValue(), Dialog()->HeightValue(), Text("cols")}; },
      // 10 inches at 300 pixels per inch are 3000 pixels.
      [&] { Type("res ", "300"); },
      [&] { Type("cols", "10"); },
      [&] {
        tenInches = {Dialog()->WidthValue(), 0, Text("size"), static_cast<TFixedPoint*>(View("res "))->Maximum()};
      },
      // More than 3000 pixels per inch would make the 10 inches more than
      // 30000 pixels: the entry is not taken, and OK brings it down to 3000.
      [&] { TypeKeys("res ", "4000"); },
      [&] { notTaken = {Dialog()->WidthValue(), Dialog()->ResolutionValue(), Text("size"), 0}; },
      [&] { Click(Item("ok  ")); },
      [&] { limited = {Dialog()->WidthValue(), Dialog()->ResolutionValue(), Text("res ")}; },
      // A side below a pixel is one pixel; above 30000 pixels it is 30000.
      [&] { Type("res ", "200"); },
      [&] { Type("cols", "0.001"); },
      [&] { tiny = {Dialog()->WidthValue(), 0, Text("size")}; },
      [&] { TypeKeys("rows", "40000"); },
      [&] { hugeTyped = Text("size"); },
      [&] { Click(Item("ok  ")); },
      [&] { huge = {0, Dialog()->HeightValue(), Text("rows")}; },
      [&] { hugeSize = Text("size"); },
      [&] { Type("rows", "200"); },
      [&] { Type("name", "Holiday"); },
  });
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_DOUBLE_EQ(inches.width, 480);
  EXPECT_DOUBLE_EQ(inches.height, 308);
  EXPECT_EQ(inches.shown, "6.667");
  EXPECT_DOUBLE_EQ(tenInches.width, 3000);
  EXPECT_EQ(tenInches.resolutionMaximum, 3000000) << "3000.000 pixels per inch at most";
  EXPECT_EQ(tenInches.shown, FormatByteSize(3000 * 308 * 3).ToString());
  // Typed key by key, 400 was the last resolution the field took.
  EXPECT_DOUBLE_EQ(notTaken.width, 4000);
  EXPECT_DOUBLE_EQ(notTaken.height, 400);
  // A number outside a field's range clears the readout (it does not keep
  // the size of the last number taken).
  EXPECT_EQ(notTaken.shown, "");
  EXPECT_EQ(hugeTyped, "");
  EXPECT_EQ(huge.shown, "30000");
  EXPECT_DOUBLE_EQ(limited.width, 30000);
  EXPECT_DOUBLE_EQ(limited.height, 3000);
  EXPECT_EQ(limited.shown, "3000");
  EXPECT_DOUBLE_EQ(tiny.width, 1);
  EXPECT_DOUBLE_EQ(huge.height, 30000);
  EXPECT_EQ(huge.shown, "30000");
  EXPECT_EQ(hugeSize, FormatByteSize(1 * 30000 * 3).ToString()) << "the readout of the clamped entry";
  EXPECT_EQ(alerts_, (std::vector<int16_t>{3007, 3006}));
  const LongRect& bounds = document_->BoundsRef();
  EXPECT_EQ(bounds.right - bounds.left, 1);
  EXPECT_EQ(bounds.bottom - bounds.top, 200);
  EXPECT_EQ(document_->Resolution(), 200 << 16);
  EXPECT_EQ(document_->FullName().ToString(), "Holiday");
  EXPECT_EQ(ImageDocPrefs().newImage.widthUnit, 2);
  EXPECT_EQ(ImageDocPrefs().newImage.heightUnit, 1);
}

TEST_F(NewImageDialogTest, ASizeTheProgramCannotHoldIsRefusedWithItsAlert) {
  TViewBuilder builder;
  std::string size;
  bool stillOpen = false;
  int32_t mode = 0;
  const CaughtFailure run = Run({
      [&] { Open("mode"); },
      [&] { Pick("mode", 4); },
      [&] { mode = Dialog()->Mode(); },
      [&] { Type("cols", "30000"); },
      [&] { Type("rows", "30000"); },
      [&] { size = Text("size"); },
      [&] { Click(Item("ok  ")); },
      [&] { stillOpen = true; },
      [&] { Open("mode"); },
      [&] { Pick("mode", 2); },
      [&] { Type("rows", "100"); },
  });
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(mode, kModeCMYK);
  EXPECT_EQ(size, "") << "no readout for an image the program cannot hold";
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(alerts_, std::vector<int16_t>{kNewImageTooLargeAlert});
  EXPECT_EQ(document_->Mode(), kModeGrayscale);
  EXPECT_EQ(document_->BoundsRef().bottom, 100);
  EXPECT_EQ(document_->GetStoredChannelCount(), 1);
}

TEST_F(NewImageDialogTest, TheNewestSizeDialogCopiesAnOpenDocumentFromTheWindowMenu) {
  TViewBuilder builder;
  auto* open = new TImageDocument;
  open->Initialize(nullptr, -1);
  const CaughtFailure made =
      CatchAnyFailure([&] { open->InitializeImage(48, 64, kModeGrayscale, 8, 300 << 16, 1, false); });
  ASSERT_FALSE(made.raised) << made.error;
  constexpr int32_t kListedCommand = -0x0803;
  int built = 0;
  ImageViewServices& services = GetImageViewServices();
  services.buildWindowMenu = [&](TImageDocument*) { ++built; };
  services.findDocumentByWindowId = [&](int32_t command) { return command == kListedCommand ? open : nullptr; };
  const PreferencesRecord savedPreferences = CurrentPreferences();
  CurrentPreferences().rulerUnits = 0;  // pixels
  std::string width, height, resolution;
  int builtWhileNewer = -1;
  const CaughtFailure run = Run({[&] {
    Dialog()->DoSetupMenus();
    // Another size dialog opened over this one takes the window menu.
    NextSizeDialogNumber();
    Dialog()->DoSetupMenus();
    builtWhileNewer = built;
    ReleaseSizeDialogNumber();
    EXPECT_EQ(Dialog()->DoMenuCommand(kListedCommand - 1), 0) << "an item of no document";
    EXPECT_EQ(Dialog()->DoMenuCommand(kListedCommand), 1);
    width = Text("cols");
    height = Text("rows");
    resolution = Text("res ");
  }});
  CurrentPreferences() = savedPreferences;
  services.buildWindowMenu = nullptr;
  services.findDocumentByWindowId = nullptr;
  open->Free();
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(builtWhileNewer, 1);
  EXPECT_EQ(width, "64");
  EXPECT_EQ(height, "48");
  EXPECT_EQ(resolution, "300");
  const LongRect& bounds = document_->BoundsRef();
  EXPECT_EQ(bounds.right - bounds.left, 64);
  EXPECT_EQ(bounds.bottom - bounds.top, 48);
  EXPECT_EQ(document_->Mode(), kModeGrayscale);
  EXPECT_EQ(document_->Resolution(), 300 << 16);
  EXPECT_EQ(GetSizeDialogCounter(), 1) << "the dialog gave its number back";
}

}  // namespace

namespace {

// A label's Alt+letter puts the focus in the field after the label; an entry
// that is not a number, left with Tab, gives one alert and keeps the focus.
TEST_F(NewImageDialogTest, ALabelsKeyFocusesItsFieldAndABadEntryKeepsTheFocus) {
  TViewBuilder builder;
  struct Case {
    int letter;
    char field[5];
  };
  const Case cases[] = {{'W', "cols"}, {'H', "rows"}, {'R', "res "}, {'N', "name"}};
  std::vector<std::string> focused;
  HWND afterTab = nullptr, width = nullptr;
  std::vector<std::function<void()>> steps;
  for (const Case& c : cases) {
    steps.push_back([&] { InjectKeyStroke(c.letter, {VK_MENU}); });
    steps.push_back([&] {
      std::string which = "(none)";
      for (const Case& other : cases)
        if (GetFocus() == Item(other.field)) which = other.field;
      focused.push_back(which);
    });
  }
  steps.push_back([&] { InjectKeyStroke('W', {VK_MENU}); });
  steps.push_back([&] { Type("cols", "abc"); });
  steps.push_back([&] { InjectKeyStroke(VK_TAB); });
  steps.push_back([&] {
    afterTab = GetFocus();
    width = Item("cols");
  });
  steps.push_back([&] { Type("cols", "64"); });
  const CaughtFailure run = Run(steps);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(focused, (std::vector<std::string>{"cols", "rows", "res ", "name"}));
  EXPECT_EQ(afterTab, width) << "the focus is back in the width field";
  EXPECT_EQ(alerts_, std::vector<int16_t>{kNotAnIntegerAlert});
  EXPECT_EQ(document_->BoundsRef().right, 64);
}

}  // namespace
