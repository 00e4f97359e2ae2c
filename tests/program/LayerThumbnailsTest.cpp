// Layer thumbnails in the running program: the updater renders one stale
// layer per idle pass, top layer first, and idles every 60 ticks when none
// is stale; an interrupted rendering waits silently, another failure is
// told once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/Sheet.h"
#include "tests/program/LayersScript.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersPanel.h"

namespace {

using namespace program_script;
using namespace layers_script;

constexpr int32_t kNewLayer = 1099;

bool ThumbnailValid(int16_t layer) {
  return FirstDocument()->GetLayeredImage()->GetSheet(layer)->Thumbnail().IsValid();
}

TEST(LayerThumbnailsTest, TheUpdaterRendersOneStaleLayerPerPassTopFirst) {
  struct Pass {
    bool top, bottom;
    uint32_t frequency;
  };
  std::vector<Pass> passes;
  bool applicationIdle = false;
  uint32_t interruptedFrequency = 0;
  std::vector<int16_t> alerts;
  std::vector<std::string> alertTexts;
  bool drawnAfterwards = false;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(40, 60);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([] { FillPattern(FirstDocument()); });
  ChooseWithAlt(steps, kNewLayer, [] {});
  steps.push_back([&] {
    GetLayersPanel()->BringToFront();
    PumpMessages();
    gApplication->ProcessPendingCommands();
    DrawAtIdle(80);
    SaveScreen("layer-thumbnails");
    drawnAfterwards = ThumbnailValid(0) && ThumbnailValid(1);

    TLayerThumbnailUpdater* updater = GetLayerThumbnailUpdater();
    ASSERT_NE(updater, nullptr);
    applicationIdle = gApplication->IdleFrequency() == kNeverIdle;
    // The script's steps run whenever the program looks for messages: the
    // polls inside the rendering look for none here.
    TEventPollBlocker noPolling;
    InvalidateAllLayerThumbnails();
    for (int i = 0; i < 3; ++i) {
      updater->DoIdle(1);
      passes.push_back({ThumbnailValid(1), ThumbnailValid(0), updater->IdleFrequency()});
    }

    // Rendering interrupted by user input, then failing for want of memory
    // twice: the interruption is silent, the shortage told once.
    auto& services = FailureServices();
    const auto showAlert = services.showAlert;
    services.showAlert = [&](int16_t alert, const std::array<std::string, 4>& parameters, ErrorCode) {
      alerts.push_back(alert);
      alertTexts.push_back(parameters[2]);
    };
    const auto reduce = GetRenderCacheServices().reducePlane;
    ErrorCode failure = kBackgroundInterruptedError;
    GetRenderCacheServices().reducePlane = [&](const PlaneRef&, const PlaneRef&, LongPoint, uint8_t, bool) -> PlaneRef {
      RaiseFailure(failure, 0);
    };
    InvalidateLayerThumbnail(FirstDocument(), 1, false);
    updater->DoIdle(1);
    interruptedFrequency = updater->IdleFrequency();
    failure = kMemFullErr;
    updater->DoIdle(1);
    updater->DoIdle(1);
    GetRenderCacheServices().reducePlane = reduce;
    services.showAlert = showAlert;
  });
  EXPECT_EQ(RunScript("layer-thumbnails", steps), 0);
  EXPECT_TRUE(drawnAfterwards);
  EXPECT_TRUE(applicationIdle);
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_TRUE(passes[0].top);
  EXPECT_FALSE(passes[0].bottom);
  EXPECT_EQ(passes[0].frequency, 0u);
  EXPECT_TRUE(passes[1].bottom);
  EXPECT_EQ(passes[1].frequency, 0u);
  EXPECT_EQ(passes[2].frequency, kThumbnailIdleTicks);
  EXPECT_EQ(interruptedFrequency, kThumbnailIdleTicks);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alertTexts[0], "draw the layer thumbnails");
}

}  // namespace
