// A mid-grey photo as the monitor set-up shows it: out of the box the
// monitor gamma (1.80) under the calibration's (2.2) passes the photo
// through the monitor tables and it shows brighter, level 128 as
// 255 x (128 / 255) ^ (1.8 / 2.2); with the gamma set to the calibration's
// the tables are the identity and the photo shows as its pixels are.
#include <cmath>
#include <string>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"

namespace {

using namespace photo_on_display;
using program_on_display::MonitorSetup;

constexpr int kGrey = 128;
constexpr int kWidth = 160, kHeight = 120, kFrame = 16;

struct Case {
  const char* name;
  MonitorSetup monitor;
  int shown;  // the level the photo's grey shows as
};

int Through(double monitorGamma) {
  return int(std::trunc(std::pow(kGrey / 255.0, monitorGamma / 2.2) * 255 + 0.5));
}

const Case kCases[] = {
    {"OutOfTheBox", MonitorSetup::kOutOfTheBox, Through(1.8)},
    {"GammaOfTheCalibration", MonitorSetup::kCalibrationGamma, kGrey},
};

bool Neutral(uint32_t p, int level) {
  return int((p >> 16) & 0xFF) == level && int((p >> 8) & 0xFF) == level && int(p & 0xFF) == level;
}

class MonitorSetupOnDisplay : public PersonWithAPhoto, public testing::WithParamInterface<Case> {};

TEST_P(MonitorSetupOnDisplay, AMidGreyPhotoShowsThroughTheMonitorTables) {
  monitor_ = GetParam().monitor;
  const int shown = GetParam().shown;
  // Mid-grey inside a red frame, found by its frame: the workspace behind
  // the document windows is itself a mid-grey, and the tables keep 0 and
  // 255 as they are.
  const auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60; };
  const Photo photo{"mid-grey.jpg", kWidth, kHeight,
                    [](int x, int y) {
                      const bool frame = x < kFrame || y < kFrame || x >= kWidth - kFrame || y >= kHeight - kFrame;
                      return frame ? PhotoColour{255, 0, 0} : PhotoColour{kGrey, kGrey, kGrey};
                    },
                    [&](const PngImage& shot) { return BoxOf(shot, red); }};
  PngImage opened;
  Box box;
  OPEN_PHOTO(std::string("monitor-") + GetParam().name, photo, opened, box);
  // Inside the frame, away from the edges the compression softens.
  int other = 0, seen = 0;
  for (int y = box.top + 2 * kFrame; y < box.bottom - 2 * kFrame; ++y)
    for (int x = box.left + 2 * kFrame; x < box.right - 2 * kFrame; ++x, ++seen)
      other += !Neutral(PixelAt(opened, x, y), shown);
  EXPECT_GT(seen, 0);
  EXPECT_EQ(other, 0) << "the grey shows as other levels than " << shown << " (see " << name_ << "-opened.png)";
}

INSTANTIATE_TEST_SUITE_P(Monitor, MonitorSetupOnDisplay, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
