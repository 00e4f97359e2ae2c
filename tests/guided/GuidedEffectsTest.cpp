// The guided face's effects run from the modules that come with the
// program: every Special Effects item and the effect step of each activity
// that has one change the photo (a settings dialog, where the effect has
// one, answered with OK), and none answers "That effect is not available."
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/activities/ActivityCatalogue.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/PreviewFilterDialog.h"
#include "operations/filters/FilterParams.h"
#include "plugins/FilterMenu.h"
#include "plugins/host/SettingsDialogViews.h"
#include "appframe/CommandEntry.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/guided/GuidedScript.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;

std::vector<uint8_t> Composite(TImageDocument* document) {
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const LongRect bounds = document->BoundsRef();
  const auto size = size_t(bounds.right - bounds.left) * size_t(bounds.bottom - bounds.top);
  std::vector<uint8_t> bytes(3 * size);
  for (int16_t c = 0; c < 3; ++c)
    CopyPlaneRowsOut(*planes[c], bounds, bytes.data() + size_t(c) * size, bounds.right - bounds.left);
  return bytes;
}

// A photo-like picture: gradients, a bright disc and some texture.
void PaintPhoto(TImageDocument* document) {
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const LongRect b = document->BoundsRef();
  const int32_t width = b.right - b.left, height = b.bottom - b.top;
  std::vector<uint8_t> rows(size_t(width) * size_t(height));
  for (int16_t c = 0; c < 3; ++c) {
    for (int32_t v = 0; v < height; ++v)
      for (int32_t h = 0; h < width; ++h) {
        const int32_t dv = v - height / 2, dh = h - width / 3;
        const bool disc = dv * dv + dh * dh < height * height / 9;
        const int32_t texture = int32_t((uint32_t(v * 7919 + h * 104729 + c * 31) * 2654435761u) >> 28);
        rows[size_t(v) * size_t(width) + size_t(h)] =
            uint8_t(std::min(255, (disc ? 200 : 40 + 60 * c) + v * 40 / height + h * 30 / width + texture));
      }
    CopyPlaneRowsIn(*planes[c], b, rows.data(), width);
  }
}

struct EffectRun {
  const char* what;
  std::vector<int32_t> commands;  // guide commands performed one after another
  int32_t menuCommand = 0;        // then the guided menus' command, as its item sends it
};

// Runs each case on a new photo; answers for each whether the photo changed
// and what the alerts said.
void RunEffects(const char* folder, const std::vector<EffectRun>& runs, std::vector<bool>& changed,
                std::vector<std::string>& alerts) {
  program_script::AnswerNewImage(90, 120);
  std::vector<Step> steps = {program_script::NewDocument()};
  std::vector<uint8_t> before;
  changed.assign(runs.size(), false);
  for (size_t i = 0; i < runs.size(); ++i) {
    steps.push_back([&] {
      PaintPhoto(FirstDocument());
      before = Composite(FirstDocument());
    });
    for (int32_t command : runs[i].commands) steps.push_back([command] { Perform(command); });
    if (const int32_t command = runs[i].menuCommand) steps.push_back([command] {
      MenuCommandEntry(command);
      gApplication->ProcessPendingCommands();
    });
    // A settings dialog (the module's, or a built-in filter's) is answered with
    // OK, an alert with its button.
    for (int wait = 0; wait < 4; ++wait)
      steps.push_back([&] {
        TTGDialog* dialog = OpenSettingsDialog();
        if (dialog == nullptr) dialog = OpenPreviewDialog();
        if (dialog != nullptr) {
          ClickControl(static_cast<HWND>(dialog->FindSubView(FourCC("ok  "))->GetWindowHandle()));
          return;
        }
        const std::string alert = AnswerAlert();
        if (!alert.empty()) alerts.push_back(alert);
      });
    steps.push_back([&, i] {
      gApplication->ProcessPendingCommands();
      changed[i] = Composite(FirstDocument()) != before;
    });
    // Out of the activity again for the next case.
    steps.push_back([] { Perform(10200); });
    steps.push_back([] { gApplication->ProcessPendingCommands(); });
  }
  EXPECT_EQ(RunGuided(folder, steps), 0);
}

TEST(GuidedEffectsTest, EveryEffectOfTheActivitiesChangesThePhoto) {
  // Activities 11040, 11042 to 11044 (Charcoal, Chalk, Sketch, Stamp) and
  // their effect buttons; Stained Glass's Crystallize.
  const std::vector<EffectRun> runs = {
      {"Charcoal", {9994, 11040, 11030}}, {"Chalk", {9994, 11042, 11032}}, {"Sketch", {9994, 11043, 11033}},
      {"Stamp", {9994, 11044, 11034}},    {"Stained Glass", {9994, 10451, 10062}},
  };
  std::vector<bool> changed;
  std::vector<std::string> alerts;
  RunEffects("guided-activity-effects", runs, changed, alerts);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(changed[i]) << runs[i].what;
  EXPECT_EQ(alerts, std::vector<std::string>{});
}

TEST(GuidedEffectsTest, WatercolorAndFrescoActivitiesAreRefusedOnWindowsNTAsBefore) {
  // They start with the alert of an activity this system does not run,
  // never the one of a missing effect.
  const std::vector<EffectRun> runs = {{"Watercolor", {9994, 11041, 11031}}, {"Fresco", {9994, 11045, 11035}}};
  std::vector<bool> changed;
  std::vector<std::string> alerts;
  RunEffects("guided-activity-refused", runs, changed, alerts);
  ASSERT_EQ(alerts.size(), 2u);
  for (const std::string& alert : alerts) EXPECT_NE(alert.find("not available on this system"), std::string::npos);
}

TEST(GuidedEffectsTest, EverySpecialEffectsItemAndAutoFixChangeThePhoto) {
  // The guided menus' items (Special Effects-Artistic, -Blur and -Fun) and
  // the Auto Fix command, as the guided menu behaviour answers them.
  const std::vector<EffectRun> runs = {
      {"Crystallize", {}, 10062}, {"Find Edges", {}, 10061}, {"Mezzotint", {}, 10063},  {"Mosaic", {}, 10064},
      {"Pointillize", {}, 10065}, {"Soften", {}, 10073},     {"Noise", {}, 10074},      {"Circular", {}, 10075},
      {"Wind", {}, 10076},        {"Pinch", {}, 10067},      {"Ripple", {}, 10068},     {"Shear", {}, 10069},
      {"Sphere", {}, 10070},      {"Twirl", {}, 10071},      {"Pond Ripple", {}, 10072}, {"Auto Fix", {}, 10034},
  };
  std::vector<bool> changed;
  std::vector<std::string> alerts;
  RunEffects("guided-special-effects", runs, changed, alerts);
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(changed[i]) << runs[i].what;
  EXPECT_EQ(alerts, std::vector<std::string>{});
}

TEST(GuidedEffectsTest, EveryEffectAnActivityStepNamesIsServed) {
  // Each step that runs a filter by name (an item of the filter names or a
  // guide string) finds one with a menu command, so that no button of an
  // activity can answer "That effect is not available."
  std::vector<std::string> unserved;
  size_t named = 0;
  const std::vector<Step> steps = {[&] {
    for (const ActivityEntry& activity : ActivityCatalogue())
      for (const ActivityCommand& row : activity.commands)
        for (const ActionStep& step : row.steps) {
          std::string name;
          if (step.action == Action::kFilterItem)
            name = FilterNameOfListItem(int16_t(step.argument));
          else if (step.action == Action::kFilterString)
            name = GetGuideString(int16_t(step.argument));
          else
            continue;
          ++named;
          TFilterParams* filter = name.empty() ? nullptr : FindFilterByName(CountedString(name));
          if (filter == nullptr || filter->Command() == 0)
            unserved.push_back(std::to_string(activity.command) + "/" + std::to_string(row.command) + " \"" +
                               name + "\"");
        }
  }};
  EXPECT_EQ(RunGuided("guided-named-effects", steps), 0);
  EXPECT_GT(named, 0u);
  EXPECT_EQ(unserved, std::vector<std::string>{});
}

}  // namespace
