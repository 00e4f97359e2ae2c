// The image view's colour services: a paint colour adapted to what the
// targets can show, and the average colour of the targets around a view
// point, at 1:1 and zoomed out.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

TEST(ViewColourTest, PaintColoursFollowTheTargets) {
  struct Case {
    const char* what;
    ImageMode mode;
    int16_t channels;
    ChannelMaskBits target;
    int16_t space;  // of the colour given (-1 its own)
    bool grey;      // the colour becomes grey
  };
  const Case cases[] = {
      {"RGB, all colour channels", kModeRGB, 3, 7, -1, false},
      {"RGB, red alone, RGB colour", kModeRGB, 3, 1, -1, false},
      {"RGB, red alone, grey asked", kModeRGB, 3, 1, kGraySpace, true},
      {"RGB, an extra channel", kModeRGB, 4, 8, -1, true},
      {"CMYK, cyan alone, RGB colour", kModeCMYK, 4, 1, -1, true},
      {"CMYK, two inks", kModeCMYK, 4, 3, -1, false},
      {"grey", kModeGrayscale, 1, 1, -1, true},
  };
  std::vector<std::pair<std::string, TColorValue>> results;
  TColorValue indexed;
  Rgb16 shown{};
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back([c] {
      GetImageViewServices().runNewImageDialog = [c](TImageDocument* document) -> int16_t {
        document->SetImageAttributes({16, 16}, c.mode, 8, c.channels, -108);
        return 1;
      };
      PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
    });
    steps.push_back([c, &results] {
      TRasterView* view = ActiveImageView();
      ASSERT_NE(view, nullptr) << c.what;
      view->SetTargetChannels(c.target);
      TColorValue colour = TColorValue::RGB8(200, 40, 90);
      view->AdjustColorForTarget(colour, c.space);
      results.push_back({c.what, colour});
      view->Document()->SetChangeCount(0);
      PostMessage(GetFrameWindow(), WM_COMMAND, 31, 0);  // Close
    });
  }
  // Indexed colour: the nearest entry of the document's table.
  steps.push_back([] {
    GetImageViewServices().runNewImageDialog = [](TImageDocument* document) -> int16_t {
      document->SetImageAttributes({16, 16}, kModeIndexed, 8, 1, -108);
      auto& table = document->ColorTable();
      for (int i = 0; i < 256; ++i) table[size_t(i)] = table[size_t(256 + i)] = table[size_t(512 + i)] = uint8_t(i);
      table[7] = 190, table[256 + 7] = 50, table[512 + 7] = 100;
      return 1;
    };
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    TRasterView* view = ActiveImageView();
    ASSERT_NE(view, nullptr);
    indexed = TColorValue::RGB8(200, 40, 90);
    view->AdjustColorForTarget(indexed, -1);
    // Swatches and the colour squares show a colour as the front document can.
    shown = GetColorValueDisplayRGB(TColorValue::RGB8(200, 40, 90));
  });
  EXPECT_EQ(RunScript("view-colours", std::move(steps)), 0);
  ASSERT_EQ(results.size(), std::size(cases));
  for (size_t i = 0; i < results.size(); ++i) {
    const TColorValue& colour = results[i].second;
    const Levels8 rgb = colour.GetRGB8();
    if (cases[i].grey) {
      EXPECT_EQ(colour.space, kGraySpace) << results[i].first;
    } else {
      EXPECT_EQ(rgb.r, 200) << results[i].first;
      EXPECT_EQ(rgb.g, 40) << results[i].first;
    }
  }
  const Levels8 nearest = indexed.GetRGB8();
  EXPECT_EQ(nearest.r, 190);
  EXPECT_EQ(nearest.g, 50);
  EXPECT_EQ(nearest.b, 100);
  const Rgb16 entry = TColorValue::RGB8(190, 50, 100).GetDisplayRGB16();
  EXPECT_EQ(std::tuple(shown.r, shown.g, shown.b), std::tuple(entry.r, entry.g, entry.b));
}

TEST(ViewColourTest, SamplingAveragesTheTargetsAroundAViewPoint) {
  struct Sample {
    bool inside = false;
    TColorValue colour;
  };
  Sample point, square, outside, reduced;
  LongPoint reducedAt;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(40, 60);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    FillPattern(document);
    view->SetZoom(1, true);
    point.inside = view->SampleColorAtPoint({10, 20}, point.colour, 0);
    square.inside = view->SampleColorAtPoint({10, 20}, square.colour, 1);
    outside.inside = view->SampleColorAtPoint({45, 20}, outside.colour, 0);
    // Zoomed out 1:2, view point (5, 10) is image point (10, 20): the view
    // pixel covers image pixels 10..11 and 20..21.
    view->SetZoom(-2, true);
    reducedAt = view->ViewToImagePoint({5, 10});
    reduced.inside = view->SampleColorAtPoint({5, 10}, reduced.colour, 0);
  });
  EXPECT_EQ(RunScript("view-colour-samples", std::move(steps)), 0);
  ASSERT_TRUE(point.inside);
  EXPECT_EQ(point.colour.GetRGB8().r, PatternSample(0, 10, 20));
  EXPECT_EQ(point.colour.GetRGB8().g, PatternSample(1, 10, 20));
  ASSERT_TRUE(square.inside);
  // Red is h and green v: their 3 x 3 averages are the centre's.
  EXPECT_EQ(square.colour.GetRGB8().r, 20);
  EXPECT_EQ(square.colour.GetRGB8().g, 10);
  EXPECT_FALSE(outside.inside);
  EXPECT_EQ(reducedAt, (LongPoint{10, 20}));
  ASSERT_TRUE(reduced.inside);
  // The average of 20 and 21, and of 10 and 11, rounded either way.
  EXPECT_NEAR(reduced.colour.GetRGB8().r, 20.5, 0.5);
  EXPECT_NEAR(reduced.colour.GetRGB8().g, 10.5, 0.5);
}

}  // namespace
