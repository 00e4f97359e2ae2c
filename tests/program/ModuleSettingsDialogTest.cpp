// The settings dialog the host shows for a filter module, built from the
// program's resources: a row for each setting the module describes, bad
// entries answered with one alert each and the last good value put back,
// the values chosen coming back after OK and nothing after Cancel, and the
// preview showing the module's rendering of part of the photo, blended by
// the selection as the run blends it.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/FixedPoint.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "plugins/host/ModuleSettingsDialog.h"
#include "plugins/host/SettingsDialogRecords.h"
#include "plugins/host/SettingsPreviewSource.h"
#include "tests/appframe/DialogStepRunner.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMStartup.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"

namespace {

class ModuleSettingsDialogTest : public ResourceDialogFixture, protected DialogItems<TModuleSettingsDialog> {
 protected:
  void SetUp() override {
    savedApplication_ = GetApplicationServices();
    savedDialogServices_ = GetTGDialogServices();
    // No program's menus here for a dialog to grey.
    GetTGDialogServices().invalidateFilterMenus = nullptr;
    GetTGDialogServices().disablePlugInFilterMenus = nullptr;
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallSettingsDialog();
    GetVMStartupServices().applicationMemory = [] { return int64_t(8 << 20); };
    ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch_.Path(), ""); }).raised);
    vmStarted_ = true;
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
    builder_.emplace();
  }
  void TearDown() override {
    builder_.reset();
    SetMessageWaitHook(nullptr);
    if (vmStarted_) VMShutDown();
    GetVMStartupServices() = {};
    GetApplicationServices() = savedApplication_;
    GetTGDialogServices() = savedDialogServices_;
    ResourceDialogFixture::TearDown();
  }

  static SettingsDialogRequest Request() {
    SettingsDialogRequest request;
    request.title = "Crystallize";
    request.fields = {{kSettingsSlider, "&Cell Size:", "pixels", 3, 300, 10, {}},
                      {kSettingsNumber, "&Seed:", "", 0, 99, 7, {}},
                      {kSettingsChoice, "Type", "", 0, 2, 1, {"Fine Dots", "Medium Dots", "Long Strokes"}}};
    return request;
  }
  // Runs the dialog; the steps run one per wait while it is up, then OK is
  // pressed until it has gone. Answers whether it ended with OK.
  bool Run(SettingsDialogRequest& request, std::vector<std::function<void()>> steps) {
    bool ok = false;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [] { Click(Item("ok  ")); },
                    .limit = 600},
                   [&] { EXPECT_FALSE(CatchAnyFailure([&] { ok = RunSettingsDialog(request); }).raised); });
    return ok;
  }
  static TFixedPoint* Field(const char (&id)[5]) { return dynamic_cast<TFixedPoint*>(View(id)); }

  ApplicationServices savedApplication_;
  TGDialogServices savedDialogServices_;
  std::optional<TViewBuilder> builder_;
  std::vector<int16_t> alerts_;
  TempDrive scratch_{'S'};
  bool vmStarted_ = false;
};

TEST_F(ModuleSettingsDialogTest, BadEntriesGiveOneAlertEachAndTheLastGoodValueComesBack) {
  SettingsDialogRequest request = Request();
  std::vector<std::function<void()>> steps = {[] { Type("nm01", "25"); }};
  std::vector<std::string> shown;
  std::vector<size_t> seen;
  for (const char* bad : {"", "abc", "0", "99999", "2.5"}) {
    steps.push_back([bad] { Type("nm01", bad); });
    steps.push_back([] { Click(Item("ok  ")); });
    steps.push_back([&] {
      seen.push_back(alerts_.size());
      shown.push_back(Text("nm01"));
    });
  }
  // A bad seed, then OK with it put right.
  steps.push_back([] { Type("nm02", "-1"); });
  steps.push_back([] { Click(Item("ok  ")); });
  steps.push_back([&] {
    seen.push_back(alerts_.size());
    shown.push_back(Text("nm02"));
  });
  ASSERT_TRUE(Run(request, steps));
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 3, 4, 5, 6})) << "one alert each, the dialog stays";
  EXPECT_EQ(shown, (std::vector<std::string>{"25", "25", "25", "25", "25", "7"})) << "the last good value back";
  EXPECT_EQ(request.fields[0].value, 25);
  EXPECT_EQ(request.fields[1].value, 7);
  EXPECT_EQ(request.fields[2].value, 1);
}

TEST_F(ModuleSettingsDialogTest, TheValuesChosenComeBackAfterOKAndNothingAfterCancel) {
  SettingsDialogRequest request = Request();
  std::string title;
  ASSERT_TRUE(Run(request, {[&] {
                              CountedString text;
                              Dialog()->GetTitle(text);
                              title = text.ToString();
                              Type("nm01", "300");
                              Type("nm02", "0");
                              TView* choices = View("rw03");
                              ASSERT_NE(choices, nullptr);
                              Click(static_cast<HWND>(choices->FindSubView(FourCC("ch03"))->GetWindowHandle()));
                            }}));
  EXPECT_EQ(title, "Crystallize");
  EXPECT_EQ(request.fields[0].value, 300);
  EXPECT_EQ(request.fields[1].value, 0);
  EXPECT_EQ(request.fields[2].value, 2);
  SettingsDialogRequest cancelled = Request();
  EXPECT_FALSE(Run(cancelled, {[] { Type("nm01", "50"); }, [] { Click(Item("cncl")); }}));
  EXPECT_EQ(cancelled.fields[0].value, 10);
  EXPECT_TRUE(alerts_.empty());
}

// The test's module: inverts what it is asked to render, reading the photo
// through the host's read procedure; it counts its calls and keeps the
// values it saw last.
struct InvertingModule {
  int calls = 0;
  std::vector<int32_t> values;
  static int16_t Render(void* context, void* record) {
    auto& self = *static_cast<InvertingModule*>(context);
    ++self.calls;
    const RecordView preview(kSettingsPreviewLayout, record);
    const int32_t rect[4] = {int32_t(preview.Get(kSpTop)), int32_t(preview.Get(kSpLeft)),
                             int32_t(preview.Get(kSpBottom)), int32_t(preview.Get(kSpRight))};
    const auto planes = int32_t(preview.Get(kSpPlanes));
    const auto rowBytes = int32_t(preview.Get(kSpRowBytes));
    auto* data = preview.Pointer<uint8_t>(kSpData);
    const auto* values = preview.Pointer<const int32_t>(kSpValues);
    self.values.assign(values, values + 3);
    auto read = preview.Pointer<int16_t(void*, const int32_t*, uint8_t*, int32_t)>(kSpRead);
    if (const int16_t error = read(record, rect, data, rowBytes)) return error;
    for (int32_t v = 0; v < rect[2] - rect[0]; ++v)
      for (int32_t i = 0; i < (rect[3] - rect[1]) * planes; ++i) data[v * rowBytes + i] = uint8_t(255 - data[v * rowBytes + i]);
    return 0;
  }
};

TEST_F(ModuleSettingsDialogTest, ThePreviewShowsTheModulesRenderingBlendedByTheSelection) {
  // A grey photo of 300 x 400 with a selection over its left half that is
  // half strong; the preview's area (200 x 200) lies about the photo's
  // middle.
  ChannelPlanes planes;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 for (int16_t c = 0; c < 3; ++c) {
                   planes[c] = NewTiledPlane(LongRect{0, 0, 300, 400}, 8);
                   planes[c]->FillAll(uint8_t(40 + 60 * c));
                 }
               }).raised);
  PlaneRef mask = NewTiledPlane(LongRect{0, 0, 300, 400}, 8);
  mask->FillAll(0);
  mask->FillRect(LongRect{0, 0, 300, 200}, 128);
  SettingsPreviewSource source{planes, 3, int16_t(kModeRGB), {0, 0, 300, 400}, {0, 0, 300, 400}, {}, mask};
  SettingsPreviewScope scope(source);
  InvertingModule module;
  SettingsDialogRequest request = Request();
  request.preview = &InvertingModule::Render;
  request.context = &module;
  std::vector<uint8_t> left, right;
  ASSERT_TRUE(Run(request, {[] {}, [] {}, [] {}, [] { Type("nm01", "42"); }, [] {}, [] {}, [] {},
                            [&] {
                              // What was typed, rendered now rather than a moment later.
                              EXPECT_TRUE(Dialog()->PreviewPending());
                              Dialog()->RenderPreview();
                              const std::vector<uint8_t>& shown = Dialog()->Preview()->Samples();
                              const LongRect area = Dialog()->Preview()->AreaFor(source);
                              const int32_t width = area.right - area.left;
                              ASSERT_EQ(area, (LongRect{50, 100, 250, 300}));
                              ASSERT_EQ(shown.size(), size_t(200 * 200 * 3));
                              auto pixel = [&](int32_t v, int32_t h) {
                                const size_t at = (size_t(v - area.top) * size_t(width) + size_t(h - area.left)) * 3;
                                return std::vector<uint8_t>(shown.begin() + ptrdiff_t(at), shown.begin() + ptrdiff_t(at + 3));
                              };
                              left = pixel(150, 190);
                              right = pixel(150, 210);
                            }}));
  EXPECT_GE(module.calls, 1) << "rendered for what was typed";
  EXPECT_EQ(module.values, (std::vector<int32_t>{42, 7, 1}));
  // Half strong: half way between the photo and its inverse; unselected: the photo.
  EXPECT_EQ(left, (std::vector<uint8_t>{uint8_t((215 * 128 + 40 * 127 + 127) / 255),
                                        uint8_t((155 * 128 + 100 * 127 + 127) / 255),
                                        uint8_t((95 * 128 + 160 * 127 + 127) / 255)}));
  EXPECT_EQ(right, (std::vector<uint8_t>{40, 100, 160}));
}

}  // namespace
