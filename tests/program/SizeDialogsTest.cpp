// The Image Size, Auto Resolution and Canvas Size dialogs on the screen,
// built from the program's resources: a physical width with the file size
// fixed sets the resolution, percent with proportions halves both sides,
// Auto picks 72, 200 or 266 for 133 lines, bad entries give one alert each
// and leave the dialog up, and the requests they answer.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/CanvasSizeDialog.h"
#include "operations/ImageSizeDialog.h"
#include "operations/SizeCommands.h"
#include "operations/RotateCommands.h"
#include "platform/user/Input.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

template <class D>
class SizeDialogTest : public ResourceDialogFixture, protected DialogItems<D> {
 protected:
  using DialogItems<D>::Dialog;
  using DialogItems<D>::Item;
  using DialogItems<D>::Click;
  using DialogItems<D>::Type;
  using DialogItems<D>::Open;
  using DialogItems<D>::Pick;

  void SetUp() override {
    savedApplication_ = GetApplicationServices();
    savedPreferences_ = CurrentPreferences();
    ResourceDialogFixture::SetUp();
    if (this->IsSkipped()) return;
    InstallSizeDialogs();
    ResizePrefsUnit().ReadBlock(nullptr);
    ResizePrefsUnit().autoResolution.frequencyUnit = 1;
    CurrentPreferences().rulerUnits = 1;  // inches
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
    GetVMStartupServices().applicationMemory = [] { return int64_t(8 << 20); };
    ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch_.Path(), ""); }).raised);
    vmStarted_ = true;
    builder_.emplace();
  }
  void TearDown() override {
    builder_.reset();
    SetMessageWaitHook(nullptr);
    if (document_ != nullptr) document_->Free();
    if (vmStarted_) VMShutDown();
    GetVMStartupServices() = {};
    GetApplicationServices() = savedApplication_;
    CurrentPreferences() = savedPreferences_;
    ResourceDialogFixture::TearDown();
  }

  TImageDocument* NewDocument(int32_t height, int32_t width) {
    document_ = new TImageDocument;
    document_->Initialize(nullptr, -1);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document_->SetImageAttributes({height, width}, kModeRGB, 8, 3, -108);
                   document_->AllocateChannels(true, false);
                 }).raised);
    return document_;
  }

  // Runs the dialog made by `make` modally at its position; the steps run
  // one per wait while it is up, then OK is pressed until it has gone.
  CaughtFailure Run(const std::function<void()>& run, std::vector<std::function<void()>> steps) {
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [] { Click(Item("ok  ")); },
                    .limit = 600},
                   [&] { caught = CatchAnyFailure(run); });
    return caught;
  }

  ApplicationServices savedApplication_;
  PreferencesRecord savedPreferences_;
  std::optional<TViewBuilder> builder_;
  std::vector<int16_t> alerts_;
  TImageDocument* document_ = nullptr;
  TempDrive scratch_{'S'};
  bool vmStarted_ = false;
};

class ImageSizeDialogTest : public SizeDialogTest<TImageSizeDialog> {
 protected:
  // The dialog for the document run to its end; its request.
  CaughtFailure RunDialog(std::vector<std::function<void()>> steps, bool lock, ImageSizeRequest& request) {
    return Run(
        [&] {
          TTemplateWindow window(kImageSizeDialogTemplate);
          auto* dialog = dynamic_cast<TImageSizeDialog*>(window.Get());
          ASSERT_NE(dialog, nullptr);
          dialog->Setup(document_, lock);
          ImageSizeDialogPosition().PoseModalExpectOK(dialog);
          request = dialog->GetRequest();
        },
        std::move(steps));
  }
};

TEST_F(ImageSizeDialogTest, AFixedFileSizeTurnsAPhysicalWidthIntoTheResolution) {
  NewDocument(40, 3000);
  double resolution = 0, width = 0;
  int16_t link = 0;
  ImageSizeRequest request;
  const CaughtFailure run = RunDialog({[&] { Type("cols", "10"); },
                                       [&] {
                                         resolution = Dialog()->ResolutionValue();
                                         width = Dialog()->WidthValue();
                                         link = Dialog()->LinkState();
                                       }},
                                      true, request);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_DOUBLE_EQ(resolution, 300);
  EXPECT_DOUBLE_EQ(width, 3000);
  EXPECT_EQ(link, 3);
  EXPECT_EQ(request.width, 3000);
  EXPECT_EQ(request.height, 40);
  EXPECT_EQ(request.resolution, 300 << 16);
  EXPECT_TRUE(alerts_.empty());
}

// With the file size fixed, a width typed in inches sets the resolution and
// the height's length follows it; a width too large for the field is put
// back to the largest, and the fields then agree with the document's pixels
// as they do after any width typed next.
TEST_F(ImageSizeDialogTest, FieldsAgreeWithThePixelsAfterAWidthPutBackInRange) {
  NewDocument(600, 800);
  struct Shown {
    std::string width, height, resolution;
  } huge, next;
  auto read = [this](Shown& shown) {
    shown = {Text("cols"), Text("rows"), Text("res ")};
  };
  ImageSizeRequest request;
  // The width is left with Tab, as a person does, after each entry.
  const CaughtFailure run =
      RunDialog({[&] { Type("cols", "99999999"); }, [] { InjectKeyStroke(VK_TAB); }, [&] { read(huge); },
                 [&] { Type("cols", "2.5"); }, [] { InjectKeyStroke(VK_TAB); }, [&] { read(next); }},
                true, request);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(alerts_.size(), 1u) << "one alert for the width out of range";
  // 30000 pixels at 72 per inch is the widest; 800 pixels over it are 1.92
  // per inch, at which the 600 rows are 312.5 inches.
  EXPECT_EQ(huge.width, "416.667");
  EXPECT_EQ(huge.resolution, "1.92");
  EXPECT_EQ(huge.height, "312.5");
  EXPECT_EQ(next.width, "2.5");
  EXPECT_EQ(next.resolution, "320");
  EXPECT_EQ(next.height, "1.875");
  EXPECT_EQ(request.width, 800);
  EXPECT_EQ(request.height, 600);
  EXPECT_EQ(request.resolution, 320 << 16);
}

// The current sides are the document's, shown whole even where they pass
// the largest length a field takes (400 inches).
TEST_F(ImageSizeDialogTest, TheCurrentSidesAreShownWhateverTheirLength) {
  NewDocument(1600, 2560);
  document_->SetResolution(402653);  // 6.144 pixels per inch
  std::string width, height;
  ImageSizeRequest request;
  const CaughtFailure run = RunDialog({[&] {
                                        width = Text("cwid");
                                        height = Text("cht ");
                                      }},
                                      false, request);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(width.substr(0, 8), "416.667 ") << width;
  EXPECT_EQ(height.substr(0, 8), "260.417 ") << height;
}

TEST_F(ImageSizeDialogTest, PercentWithProportionsHalvesBothSidesAndReleasesTheLock) {
  NewDocument(100, 200);
  int16_t link = 0;
  ImageSizeRequest request;
  const CaughtFailure run = RunDialog({[&] { Open("colP"); }, [&] { Pick("colP", 1); }, [&] { Type("cols", "50"); },
                                       [&] { link = Dialog()->LinkState(); }},
                                      true, request);
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(link, 2) << "typing a percent releases the file size";
  EXPECT_EQ(request.width, 100);
  EXPECT_EQ(request.height, 50);
  EXPECT_EQ(request.resolution, 72 << 16);
  EXPECT_FALSE(ResizePrefsUnit().fileSizeLock);
  // Without proportions only the width changes.
  ImageSizeRequest alone;
  ASSERT_FALSE(RunDialog({[&] { Click(Item("prop")); }, [&] { Open("colP"); }, [&] { Pick("colP", 2); },
                          [&] { Type("cols", "120"); }},
                         false, alone)
                   .raised);
  EXPECT_EQ(alone.width, 120);
  EXPECT_EQ(alone.height, 100);
}

TEST_F(ImageSizeDialogTest, BadEntriesGiveOneAlertEachAndTheDialogStays) {
  NewDocument(100, 200);
  struct Entry {
    const char* text;
    size_t alerts;
  };
  std::vector<std::function<void()>> steps = {[&] { Open("colP"); }, [&] { Pick("colP", 2); }};
  std::vector<size_t> seen;
  for (const Entry& e : {Entry{"", 1}, Entry{"abc", 1}, Entry{"0", 1}, Entry{"99999999", 1}}) {
    steps.push_back([this, e] { Type("cols", e.text); });
    steps.push_back([this] { Click(Item("ok  ")); });
    steps.push_back([&] { seen.push_back(alerts_.size()); });
  }
  steps.push_back([this] { Click(Item("cncl")); });
  ImageSizeRequest request;
  const CaughtFailure run = RunDialog(steps, false, request);
  EXPECT_TRUE(run.raised) << "a cancel ends silently";
  EXPECT_EQ(run.error, 0);
  // One alert for each bad entry, none more, and the dialog went on.
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3, 4}));
}

TEST_F(ImageSizeDialogTest, AutoResolutionFollowsTheQuality) {
  AutoResolutionRecord record;
  record.frequency = 133 << 16;
  const Fixed expected[3] = {72 << 16, Fixed((133 << 16) * 3 / 2), 266 << 16};
  for (int16_t quality = 0; quality < 3; ++quality) {
    record.quality = quality;
    EXPECT_EQ(AutoResolutionFor(record), expected[quality]) << quality;
  }
  // In the dialog, pixels per inch are rounded: 199.5 becomes 200.
  NewDocument(100, 200);
  ResizePrefsUnit().autoResolution = record;
  ResizePrefsUnit().autoResolution.quality = 1;
  double resolution = 0;
  ImageSizeRequest request;
  size_t autoSteps = 0;
  const CaughtFailure run = Run(
      [&] {
        TTemplateWindow window(kImageSizeDialogTemplate);
        auto* dialog = dynamic_cast<TImageSizeDialog*>(window.Get());
        ASSERT_NE(dialog, nullptr);
        dialog->Setup(document_, false);
        ImageSizeDialogPosition().PoseModalExpectOK(dialog);
        resolution = dialog->ResolutionValue();
        request = dialog->GetRequest();
      },
      {[&] {
        // The Auto Resolution dialog comes up over ours: OK it.
        SetMessageWaitHook([&] {
          if (auto* autoDialog = dynamic_cast<TAutoResDialog*>(CurrentDialog())) {
            if (IsWindowVisible(GetParent(autoDialog->PortWindow())) && ++autoSteps % 10 == 0)
              ClickControl(static_cast<HWND>(autoDialog->FindSubView(FourCC("ok  "))->GetWindowHandle()));
            return true;
          }
          if (Dialog() != nullptr && autoSteps > 0 && autoSteps < 1000) {
            autoSteps = 1000;
            Click(Item("ok  "));
          }
          return true;
        });
        Click(Item("auto"));
      }});
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_DOUBLE_EQ(resolution, 200);
  EXPECT_EQ(request.resolution, 200 << 16);
}

class CanvasSizeDialogTest : public SizeDialogTest<TCanvasSizeDialog> {
 protected:
  CaughtFailure RunDialog(std::vector<std::function<void()>> steps, CanvasSizeRequest& request) {
    return Run(
        [&] {
          TTemplateWindow window(kCanvasSizeDialogTemplate);
          auto* dialog = dynamic_cast<TCanvasSizeDialog*>(window.Get());
          ASSERT_NE(dialog, nullptr);
          dialog->Setup(document_);
          CanvasSizeDialogPosition().PoseModalExpectOK(dialog);
          request = dialog->GetRequest();
        },
        std::move(steps));
  }
};

TEST_F(CanvasSizeDialogTest, PercentPixelsAndPhysicalWidthsWithTheAnchorAndLimits) {
  NewDocument(100, 100);
  CanvasSizeRequest request;
  ASSERT_FALSE(RunDialog({[&] { Open("colP"); }, [&] { Pick("colP", 1); }, [&] { Type("cols", "200"); },
                          [&] { Open("rowP"); }, [&] { Pick("rowP", 2); }, [&] { Type("rows", "150"); }},
                         request)
                   .raised);
  EXPECT_EQ(request.width, 200);
  EXPECT_EQ(request.height, 150);
  EXPECT_EQ(request.verticalAnchor, 2);
  EXPECT_EQ(request.horizontalAnchor, 2);
  // 500 inches at 72 pixels an inch pass 30000 pixels: the field stops at
  // its limit with one alert, which is 30000 pixels.
  CanvasSizeRequest huge;
  ASSERT_FALSE(RunDialog({[&] { Type("cols", "500"); }, [&] { Click(Item("ok  ")); }}, huge).raised);
  EXPECT_EQ(huge.width, 30000);
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST(OrientationTest, AnglesComeIntoTheirRange) {
  EXPECT_EQ(NormalizeRotation(27000), -9000);
  EXPECT_EQ(NormalizeRotation(-27000), 9000);
  EXPECT_EQ(NormalizeRotation(54000), 18000);
  EXPECT_EQ(NormalizeRotation(-18000), 18000);
  EXPECT_EQ(NormalizeRotation(9000), 9000);
  EXPECT_EQ(NormalizeRotation(-17999), -17999);
}

}  // namespace
