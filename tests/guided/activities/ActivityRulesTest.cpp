// What the activities are made of: the catalogue of their panels, the names,
// folders and rectangles of the calendar pages and folded cards, the art's
// photo areas, and the arithmetic of their steps.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedPalettes.h"
#include "guided/PicturePlacing.h"
#include "imageviews/palettes/FloatPalette.h"
#include "guided/activities/ActivityActions.h"
#include "guided/activities/ActivityCatalogue.h"
#include "guided/activities/ArtPlacementActivity.h"
#include "guided/activities/MonthTemplateActivity.h"
#include "guided/activities/TemplateActivity.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/guided/GuidedScript.h"

namespace {

using namespace guided_script;

std::string Steps(const ActivityEntry& entry) {
  std::ostringstream out;
  for (const StepPanel& step : entry.steps) {
    if (out.tellp() > 0) out << ' ';
    out << step.view;
    if (step.title != 0) out << '[' << step.title << ']';
  }
  return out.str();
}

TEST(ActivityCatalogueTest, EveryActivityHasItsHeadingPictureStepsAndRule) {
  struct Row {
    int32_t command;
    int16_t heading, picture;
    const char* steps;
  };
  const Row rows[] = {
      {10006, 18, 10300, "10030 10031 10032 10033 10035 10043 10044"},
      {10008, 23, 10305, "10030 10070 10071 10043 10044"},
      {10009, 20, 10304, "10030 10050 10051 10052 10053 10054 10043 10044"},
      {10011, 25, 10306, "10090 10091 10092 10030 10093 10197 10094 10095 10096 10055 10044"},
      {10012, 26, 10307, "10100 10101 10030 10104 10192 10111 10105 10113 10107 10118 10109 10056 10044"},
      {10013, 27, 10308, "10030 10230 10231 10232 10234 10235 10236 10055 10044"},
      {10120, 64, 10313, "10030 10170 10043 10044"},
      {10121, 22, 10303, "10030 10059 10061 10062 10043 10044"},
      {10122, 66, 10315, "10030 10172 10043 10044"},
      {10123, 67, 10316, "10030 10052 10053 10058 10043 10044"},
      {10124, 84, 10320, "10030 10210 10182 10211 10220 10225 10212 10043 10044"},
      {10125, 65, 10314, "10030 10171 10043 10044"},
      {10126, 86, 10321, "10030 10221 10222 10223 10224 10043 10044"},
      {10127, 59, 10302, "10030 10060 10252 10072 10043 10044"},
      {10128, 68, 10317, "10030 10050 10051 10054 10043 10044"},
      {10129, 81, 10301, "10030 10180 10181 10182 10183 10184 10185 10043 10044"},
      {10450, 60, 10309, "10030 10060 10252 10043 10044"},
      {10451, 62, 10311, "10030 10141 10043 10044"},
      {10452, 61, 10310, "10030 10140 10043 10044"},
      {10453, 63, 10312, "10030 10160 10161 10043 10044"},
      {10454, 85, 10322, "10030 10230 10231 10232 10234 10235 10236 10055 10044"},
      {10455, 82, 10318, "10030 10190 10191 10043 10044"},
      {10456, 83, 10319, "10250 10193 10194 10182 10251 10195 10196 10043 10044"},
      {10457, 97, 10324, "10030 10059 10072 10043 10044"},
      {10877, 87, 10323, "10030 10230 10231 10232 10234 10235 10236 10055 10044"},
      {10900, 123, 10304, "10030 12602 10051 10054 12600 12601"},
      {10906, 125, 10305, "10030 12602 10051 10054 12600 12604"},
      {11040, 98, 10325, "10030 10241 10043 10044"},
      {11041, 131, 10326, "10030 10242 10043 10044"},
      {11042, 100, 10327, "10030 10243 10043 10044"},
      {11043, 101, 10328, "10030 10244 10043 10044"},
      {11044, 102, 10329, "10030 10245 10043 10044"},
      {11045, 103, 10330, "10030 10246 10043 10044"},
  };
  EXPECT_EQ(ActivityCatalogue().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const ActivityEntry* entry = FindActivity(row.command);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->heading, row.heading);
    EXPECT_EQ(entry->picture, row.picture);
    EXPECT_EQ(Steps(*entry), row.steps);
  }
  EXPECT_EQ(FindActivity(10010), nullptr);
  // An activity's own command, and one the common handler answers.
  EXPECT_NE(FindActivityCommand(*FindActivity(10122), 10076), nullptr);
  EXPECT_EQ(FindActivityCommand(*FindActivity(10122), 10200), nullptr);
}

// The month dialog's child window whose text is given (none when absent).
HWND MonthDialogItem(const std::string& text) {
  std::vector<HWND> pending{GetModalDialogWindow()};
  while (!pending.empty()) {
    HWND w = pending.back();
    pending.pop_back();
    for (HWND child = w != nullptr ? GetWindow(w, GW_CHILD) : nullptr; child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char title[64] = {};
      GetWindowText(child, title, sizeof title);
      if (text == title) return child;
      pending.push_back(child);
    }
  }
  return nullptr;
}

// The month chosen in the dialog, by a click or with the keys, is the one
// the page is made of.
TEST(MonthTemplateTest, TheMonthChosenInTheDialogNamesThePage) {
  struct Way {
    const char* name;
    std::function<void()> choose;
    const char* page;
  };
  const std::vector<Way> ways = {
      {"a click on December, then OK",
       [] {
         ClickControl(MonthDialogItem("December"));
         ClickControl(MonthDialogItem("OK"));
       },
       "6MN0USTD.KQD"},
      {"a click on March, then Enter",
       [] {
         ClickControl(MonthDialogItem("March"));
         InjectKeyStroke(VK_RETURN);
       },
       "6DN0USTD.KQD"},
      {"Cancel keeps the page without a month", [] { ClickControl(MonthDialogItem("Cancel")); }, "6AN0USTD.KQD"},
  };
  std::vector<std::string> pages;
  std::vector<Step> steps;
  for (const Way& way : ways) {
    steps.push_back([] {
      GetClueCardHolder().AllOff();
      Perform(9995);
      Perform(kMonthActivityCommand);
    });
    steps.push_back([] {
      GuideTitleOf(GetGuideShell()->Activity()->PanelWindow())->ClickTab(3);
      Perform(10701);
    });
    steps.push_back([&way] { way.choose(); });
    steps.push_back([&pages] {
      gApplication->ProcessPendingCommands();
      auto* month = dynamic_cast<TMonthTemplateActivity*>(GetGuideShell()->Activity());
      pages.push_back(month != nullptr ? MonthTemplateName(month->Choice()) : "no activity");
      Perform(10200);
    });
    steps.push_back([] { gApplication->ProcessPendingCommands(); });
  }
  EXPECT_EQ(RunGuided("guided-month-dialog", steps), 0);
  ASSERT_EQ(pages.size(), ways.size());
  for (size_t i = 0; i < ways.size(); ++i) EXPECT_EQ(pages[i], ways[i].page) << ways[i].name;
}

TEST(MonthTemplateTest, NamesFoldersAndRectangleItems) {
  struct Case {
    MonthChoice choice;
    const char* name;
    const char* folder;
    int16_t item;
  };
  const Case cases[] = {
      {{FourCC("jan "), 0, 1, 0, 0}, "6AN0USTD.KQD", ":Plain:Classic:", 5},
      {{FourCC("dec "), 1, 2, 5, 1}, "7MS5XSTD.KQD", ":Calendars:Bright Wide:", 4},
      {{FourCC("mar "), 1, 1, 3, 0}, "6DQ0USTD.KQD", ":Calendars:Classic Wide:", 3},
      {{FourCC("jun "), 1, 2, 2, 0}, "7GP5USTD.KQD", ":Calendars:Bright:", 2},
      // Without a month the month code stays but does not count.
      {{FourCC("jun "), 0, 2, 4, 1}, "7AR0XSTD.KQD", ":Plain:Bright Wide:", 8},
      {{FourCC("feb "), 0, 1, 1, 0}, "6AO0USTD.KQD", ":Plain:Classic:", 6},
  };
  // The folders are guide strings: read with the program's resources.
  const int result = RunGuided("guided-month-names", {[&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(MonthTemplateName(c.choice), c.name);
      EXPECT_EQ(MonthTemplateFolder(c.choice), c.folder);
      EXPECT_EQ(MonthRectangleItem(c.choice), c.item);
      const LongRect photo = ReadListRectangle(kMonthRectangleList, c.item);
      EXPECT_FALSE(photo.IsEmpty()) << "every page has its photo's place";
    }
  }});
  EXPECT_EQ(result, 0);
  // The orientation the printer must have: layouts 3 to 5 lie.
  EXPECT_TRUE(MonthOrientationFits(0, false));
  EXPECT_FALSE(MonthOrientationFits(4, false));
  EXPECT_TRUE(MonthOrientationFits(5, true));
  EXPECT_FALSE(MonthOrientationFits(2, true));
}

TEST(TemplateActivityTest, PartsKindsAndTurns) {
  EXPECT_EQ(CardTemplateName(0), "NUSTD.KQD");
  EXPECT_EQ(CardTemplateName(1), "QUSTD.KQD");
  for (int32_t layout = 2; layout <= 7; ++layout) {
    const bool n = layout == 2 || layout == 4 || layout == 5;
    EXPECT_EQ(CardLayoutFits(0, layout), n) << layout;
    EXPECT_EQ(CardLayoutFits(1, layout), !n) << layout;
  }
  struct Part {
    int32_t command;
    int16_t n, q;
  };
  for (const Part& p : {Part{10775, 2, 3}, Part{10778, 2, 3}, Part{10777, 5, 7}, Part{10780, 5, 7}, Part{10776, 4, 6},
                        Part{10779, 4, 6}}) {
    EXPECT_EQ(CardPartItem(p.command, 0), p.n) << p.command;
    EXPECT_EQ(CardPartItem(p.command, 1), p.q) << p.command;
  }
  EXPECT_FALSE(PartIsTurned(3));
  EXPECT_TRUE(PartIsTurned(4));
  // Tab 9 to 10: 10777 comes, 10778 is the command of the step left.
  EXPECT_EQ(CardPartCommand(10), 10777);
  EXPECT_EQ(CardPartCommand(9), 10778);
  EXPECT_EQ(CardPartCommand(7), 0);
  const LongRect mirrored = MirrorInBounds({20, 10, 120, 60}, {0, 0, 400, 300});
  EXPECT_EQ(mirrored, (LongRect{280, 240, 380, 290}));
}

TEST(ArtPlacementTest, TheLetterAfterTheFirstDotChoosesTheItem) {
  struct Case {
    const char* name;
    int16_t item;
  };
  for (const Case& c : {Case{"Frame.D01", 5}, Case{"frame.a", 2}, Case{"Poster.z", 27}, Case{"Balloon Party.kqd", 12},
                        Case{"NoExtension", 2}, Case{"Trailing.", 2}, Case{"Digit.7ab", 2}, Case{"Mark.#", 2},
                        Case{"two.B.kqd", 3}}) {
    EXPECT_EQ(ArtItemForName(c.name), c.item) << c.name;
  }
}

TEST(ArtPlacementTest, APhotoIsFittedIntoTheAreaByItsProportions) {
  // 300 x 200 into 100 x 100: 100 wide, 66 high, centred vertically.
  LongRect area{0, 0, 100, 100};
  FitRectToAspect({0, 0, 200, 300}, area);
  EXPECT_EQ(area, (LongRect{17, 0, 83, 100}));
  // A tall photo keeps the height and is centred across.
  LongRect tall{0, 0, 100, 200};
  FitRectToAspect({0, 0, 400, 400}, tall);
  EXPECT_EQ(tall, (LongRect{0, 50, 100, 150}));
  // A photo without area leaves the target.
  LongRect same{5, 5, 50, 50};
  FitRectToAspect({0, 0, 0, 10}, same);
  EXPECT_EQ(same, (LongRect{5, 5, 50, 50}));
}

TEST(OldTimePhotoTest, TheTintFollowsTheForegroundColour) {
  const ColorBalanceValues white = MidtonesFromColour(255, 255, 255);
  const ColorBalanceValues black = MidtonesFromColour(0, 0, 0);
  const ColorBalanceValues mixed = MidtonesFromColour(128, 64, 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(white.ranges[1][size_t(c)], 99);
    EXPECT_EQ(black.ranges[1][size_t(c)], 0);
    EXPECT_EQ(white.ranges[0][size_t(c)], 0) << "shadows stay";
    EXPECT_EQ(white.ranges[2][size_t(c)], 0) << "highlights stay";
  }
  EXPECT_EQ(mixed.ranges[1][0], 50);
  EXPECT_EQ(mixed.ranges[1][1], 25);
  EXPECT_EQ(mixed.ranges[1][2], 0);
}

int16_t FrontIndex(TFloatPalette* palette) {
  int16_t front = 0;
  palette->GetPanelList(front);
  return front;
}

// The step rules of the activities with rules of their own: each click on a
// tab, whether it comes forward and what it posts.
TEST(ActivityStepRulesTest, EachRuleAddsItsCommandsToTheCommonOne) {
  struct Click {
    int16_t tab;
    bool comesForward;
    std::vector<int32_t> posted;
  };
  struct Walk {
    int32_t activity;
    std::vector<Click> clicks;
  };
  const std::vector<Walk> walks = {
      // The calendar page: 5 to 6 posts nothing, 6 to 7 flattens, 8 selects
      // the photo's layer, 9 the art's, 10 the text's; 13 checks the printer.
      {10011, {{3, true, {}}, {4, true, {}}, {5, true, {}}, {6, true, {}}, {7, true, {10998}}, {8, true, {10994}},
               {9, true, {10996, 19999}}, {10, true, {10997, 19999}}, {11, true, {10995, 19999}}, {12, true, {}},
               {13, true, {19998}}, {1, false, {}}, {14, false, {10200}}}},
      // The photo for the web: the rulers come with 5 and 7 and go with 4 and 8.
      {10900, {{3, true, {}}, {4, true, {10998, 25501}}, {5, true, {25500}}, {4, true, {25501}},
               {5, true, {25500}}, {6, true, {}}, {7, true, {25500, 10904}}, {8, true, {25501}},
               {9, false, {10200}}}},
      // The art: a tab's additions run even when the tab is refused.
      {10454, {{3, true, {}}, {4, true, {10998}}, {6, false, {10994, 10988}}, {5, true, {}},
               {6, true, {10994, 10988}}, {7, true, {10996, 19999}}}},
      // The sign: 5 and 6 deselect.
      {10126, {{3, true, {}}, {4, true, {10998}}, {5, true, {19999}}, {6, true, {19999}}}},
  };
  // Tips would stop the walk: they are off meanwhile.
  std::vector<Step> steps = {[] {
    GetClueCardHolder().AllOff();
    Perform(9995);
  }};
  for (const Walk& walk : walks) {
    steps.push_back([&walk] { Perform(walk.activity); });
    steps.push_back([] {});
    for (const Click& click : walk.clicks) {
      steps.push_back([&walk, &click] {
        SCOPED_TRACE(::testing::Message() << walk.activity << " tab " << click.tab);
        gApplication->ProcessPendingCommands();  // what the last click posted
        TActivityPanelHandler* activity = GetGuideShell()->Activity();
        ASSERT_NE(activity, nullptr);
        TFloatPalette* window = activity->PanelWindow();
        const int16_t before = FrontIndex(window);
        EXPECT_EQ(GuideTitleOf(window)->ClickTab(click.tab), click.comesForward);
        EXPECT_EQ(FrontIndex(window), click.comesForward ? click.tab : before);
        EXPECT_EQ(QueuedGuideCommands(), click.posted);
      });
    }
    steps.push_back([&walk] {
      gApplication->ProcessPendingCommands();
      const bool closed = walk.clicks.back().posted == std::vector<int32_t>{10200};
      EXPECT_EQ(GetGuideShell()->Activity() == nullptr, closed) << "only the closing tab ends it";
      if (!closed) Perform(10200);
    });
  }
  EXPECT_EQ(RunGuided("guided-step-rules", steps), 0);
  GetClueCardHolder().AllOn();
}

}  // namespace

// The folded card turns the whole photo a half turn for a part printed
// upside down, turns it no further for a second such part, and an activity
// left while turned turns the photo upright as it ends.
TEST(TemplateActivityTest, APartUpsideDownTurnsThePhotoOnceAndTheEndTurnsItBack) {
  struct Seen {
    bool turned = false;
    uint8_t corner = 0;
  };
  Seen start, back, inside, atEnd;
  auto look = [](Seen& seen) {
    gApplication->ProcessPendingCommands();
    auto* card = dynamic_cast<TTemplateActivity*>(GetGuideShell()->Activity());
    seen.turned = card != nullptr && card->Turned();
    // The red of the photo's top-left pixel: the pattern's corner, or the
    // far corner's after a half turn.
    seen.corner = program_script::FirstDocument()->GetChannelRef(0)->GetPixel(0, 0);
  };
  program_script::AnswerNewImage(120, 160);
  const int result = RunGuided(
      "guided-card-turns",
      {program_script::NewDocument(),
       [] {
         GetClueCardHolder().AllOff();
         program_script::FillPattern(program_script::FirstDocument());
         Perform(9994);
       },
       [] { Perform(kTemplateActivityCommand); }, [] {}, [&] { look(start); },
       [&] {
         Perform(10776);  // the back: printed upside down
         look(back);
         Perform(10775);  // nothing without the card's photo layer
         Perform(10777);  // the inside: upside down too
         look(inside);
         Perform(10200);  // left while turned
       },
       [&] {
         look(atEnd);
         EXPECT_EQ(GetGuideShell()->Activity(), nullptr);
       }});
  EXPECT_EQ(result, 0);
  const uint8_t upright = program_script::PatternSample(0, 0, 0), turned = program_script::PatternSample(0, 119, 159);
  ASSERT_NE(upright, turned) << "the pattern tells the corners apart";
  EXPECT_FALSE(start.turned);
  EXPECT_EQ(start.corner, upright);
  EXPECT_TRUE(back.turned);
  EXPECT_EQ(back.corner, turned);
  EXPECT_TRUE(inside.turned);
  EXPECT_EQ(inside.corner, turned) << "no second half turn";
  EXPECT_EQ(atEnd.corner, upright) << "the end turns the photo upright";
}
