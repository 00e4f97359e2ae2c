// The Swatches palette in the running program: clicks in its grid with the
// keys a person holds, a drag across the swatches, the palette's files and
// its menu, and the list kept in the preferences.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "color/PaintColors.h"
#include "framework/streams/StreamWriter.h"
#include "platform/comdlg/CommonDialog.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "appframe/StandardFileDialog.h"
#include "tests/color/StreamBytes.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"
#include "tests/imageviews/ViewPointOnScreen.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/SwatchesPanel.h"

namespace {

using namespace program_script;

// Equal channels let one number stand for a swatch, so the tests can compare plain integers.
TColorValue Grey(uint8_t level) { return TColorValue::RGB8(level, level, level); }

// Reads the red channel alone, which is enough because the swatches put in by these tests are
// greys. The list counts from 1, while the grid's cells count from 0: cell 1 is list.Get(2).
std::vector<int> Levels(const TSwatchList& list) {
  std::vector<int> levels;
  for (int32_t i = 1; i <= list.Count(); ++i) levels.push_back(list.Get(i).GetRGB8().r);
  return levels;
}

// Both pointers stay null when there is no panel, and Cell dereferences the grid, so a step has to
// check the grid before asking for a point.
struct Grid {
  TSwatchesPanel* panel = nullptr;
  TColorListView* grid = nullptr;
  // The middle of cell i on the screen.
  POINT Cell(int32_t i) const {
    // The offsets are given as vertical, then horizontal, measured from the cell's top left
    // corner.
    const LongRect r = TColorListView::CellRect(i);
    return ViewPointOnScreen(*grid, grid->GetWindow()->PortWindow(), {r.top + 5, r.left + 5});
  }
};

// Returns an empty Grid when the program has no panel. Otherwise it raises the palette and lets it
// draw before the caller sends input to it.
Grid ShowSwatches() {
  Grid g;
  g.panel = GetSwatchesPanel();
  if (g.panel == nullptr) return g;
  g.grid = g.panel->Grid();
  g.panel->BringToFront();
  DrawAtIdle(4);
  return g;
}

// Position 0 adds at the end, so the list comes out in the order given: 10, 20, 30 stays 10, 20,
// 30. Only the list changes here; a test that then uses the grid calls RedrawGrid itself.
void SetList(TSwatchList& list, std::initializer_list<int> levels) {
  list.Clear();
  for (int level : levels) list.Insert(0, Grey(uint8_t(level)));
}

// The pointer arrives before any key goes down, and the keys are let go only after the click's
// messages have been handled, so the grid sees them held while it acts on the click.
void Click(POINT p, const std::vector<int>& keys = {}) {
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  for (int k : keys) InjectKey(k, true);
  InjectClick(p.x, p.y);
  PumpMessages();
  for (int k : keys) InjectKey(k, false);
  PumpMessages();
}

TEST(SwatchesPaletteTest, ClicksWithTheKeysHeldPickAddReplaceAndDelete) {
  struct Case {
    const char* what;
    int32_t cell;
    std::vector<int> keys;
    std::vector<int> list;
    int foreground;
  };
  // The list is 10, 20, 30 and the foreground 200 before each click.
  const std::vector<Case> cases = {
      {"a click picks", 1, {}, {10, 20, 30}, 20},
      {"Shift replaces", 1, {VK_SHIFT}, {10, 200, 30}, 200},
      {"Shift+Alt inserts before", 1, {VK_SHIFT, VK_MENU}, {10, 200, 20, 30}, 200},
      {"past the last appends", 5, {}, {10, 20, 30, 200}, 200},
      {"Ctrl deletes", 0, {VK_CONTROL}, {20, 30}, 200},
  };
  // Mismatches are gathered instead of asserted in the loop, so one wrong case does not hide those
  // after it.
  std::vector<std::string> failures;
  std::vector<Step> steps;
  steps.push_back([&] {
    const Grid g = ShowSwatches();
    ASSERT_NE(g.grid, nullptr);
    for (const Case& c : cases) {
      // Each case may change both the list and the foreground, so both are set again before the
      // next click.
      SetList(g.panel->List(), {10, 20, 30});
      g.panel->RedrawGrid();
      // 200 is not in the starting list, which tells the outcomes apart: a pick leaves the
      // foreground at 20, while a replace, insert or append puts 200 among the swatches.
      SetPaintColor(true, Grey(200), true);
      DrawAtIdle(2);
      Click(g.Cell(c.cell), c.keys);
      const std::vector<int> list = Levels(g.panel->List());
      const int foreground = GetPaintColor(true).GetRGB8().r;
      if (list != c.list || foreground != c.foreground)
        failures.push_back(std::string(c.what) + ": " + std::to_string(list.size()) + " swatches, foreground " +
                           std::to_string(foreground));
    }
    SaveScreen("swatches-clicks");
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("swatches-clicks", steps), 0);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

TEST(SwatchesPaletteTest, ADragAcrossTheGridPicksEachSwatchPassed) {
  std::vector<int> picked;
  int foreground = -1;
  std::vector<Step> steps;
  steps.push_back([&] {
    const Grid g = ShowSwatches();
    ASSERT_NE(g.grid, nullptr);
    SetList(g.panel->List(), {10, 20, 30, 40});
    g.panel->RedrawGrid();
    DrawAtIdle(2);
    // Cell 0 is left out because the press itself lands there.
    std::vector<POINT> path = {g.Cell(1), g.Cell(2), g.Cell(3)};
    size_t next = 0;
    // Tracking keeps control until the button is released, so the drag is driven from inside it.
    // The first pass notes 10 and moves to cell 1, the second notes 20, the third 30, and the
    // fourth notes 40 and releases the button. Later passes only note the colour.
    TColorListView::TrackingPass() = [&] {
      picked.push_back(GetPaintColor(true).GetRGB8().r);
      if (next < path.size()) {
        InjectMouseMove(path[next].x, path[next].y);
        ++next;
      } else if (next == path.size()) {
        // Sent once, when the path is used up; next then moves past path.size(), so the release is
        // not repeated.
        InjectMouseButton(VK_LBUTTON, false);
        ++next;
      }
    };
    const POINT start = g.Cell(0);
    InjectMouseMove(start.x, start.y);
    // Only the press is sent here. The release comes from the hook while PumpMessages below is
    // handling the drag.
    InjectMouseButton(VK_LBUTTON, true);
    PumpMessages();
    // The hook refers to path and next, which end with this step, so it must be removed before
    // they go.
    TColorListView::TrackingPass() = nullptr;
    foreground = GetPaintColor(true).GetRGB8().r;
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("swatches-drag", steps), 0);
  // Each pass sees the colour of the swatch the pointer reached before it.
  ASSERT_GE(picked.size(), 4u);
  EXPECT_EQ(std::vector<int>(picked.begin(), picked.begin() + 4), (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(foreground, 40);
}

TEST(SwatchesPaletteTest, FilesLoadSaveAndAppendUpTo4096) {
  TempDrive drive('S');
  // A 100-colour swatch file and a version 2 one.
  TSwatchList hundred;
  for (int i = 0; i < 100; ++i) hundred.Insert(0, Grey(uint8_t(i)));
  // These bytes serve twice: as the file to load and, at the end, as what saving must produce.
  const std::vector<uint8_t> file = WrittenBytes([&](TStreamWriter& w) { WriteSwatchList(w, hundred, true); });
  std::vector<uint8_t> version2 = file;
  // Nothing but the second byte differs from the good file, so a refusal can only come from it.
  version2[1] = 2;
  drive.WriteHostFile("hundred.vco", std::string(file.begin(), file.end()));
  drive.WriteHostFile("two.vco", std::string(version2.begin(), version2.end()));
  // Only installs the script; the next load or save opens the dialog that runs it. The name is
  // copied because the script runs after this call has returned.
  auto choose = [&](const std::string& name) {
    SetFileDialogScript([&drive, name](FileDialogSession& session) {
      session.ChangeFolder(drive.Path());
      session.TypeName(name);
      session.PressOK();
    });
  };
  int32_t afterAppend = 0;
  // Both start as the opposite of what is expected, so a step that stops early cannot make the
  // checks below pass.
  bool appendEnabledAfter = true, appendEnabledBefore = false;
  std::vector<int> refused;
  std::string alert;
  std::vector<uint8_t> saved;
  std::vector<Step> steps;
  steps.push_back([&] {
    TSwatchesPanel* panel = ShowSwatches().panel;
    ASSERT_NE(panel, nullptr);
    // A version 2 file is refused with its alert; the list stays.
    SetList(panel->List(), {1, 2, 3});
    choose("two.vco");
    // False replaces the list and true appends to it.
    EXPECT_FALSE(panel->LoadSwatches(false));
    refused = Levels(panel->List());
    // Appended to 4050 swatches, a file of 100 stops at 4096.
    panel->List().Clear();
    // The levels wrap round after 255, which does no harm as only the count is checked. Of the 100
    // swatches appended next, 46 fit: 4050 + 46 = 4096.
    for (int i = 0; i < 4050; ++i) panel->List().Insert(0, Grey(uint8_t(i)));
    SetupMenusIfNeeded();
    panel->SetupPaletteMenus(false);
    appendEnabledBefore = IsCommandEnabled(kAppendSwatchesCommand);
    choose("hundred.vco");
    EXPECT_TRUE(panel->LoadSwatches(true));
    afterAppend = panel->List().Count();
    // The command's state is worked out when the menus are set up, so they are set up again now
    // that the list is full.
    panel->SetupPaletteMenus(false);
    appendEnabledAfter = IsCommandEnabled(kAppendSwatchesCommand);
    // Saved: the bytes of the loaded file come back after a replace.
    choose("hundred.vco");
    // Replacing clears out the 4096 swatches, so the save below should hold just the file's 100.
    EXPECT_TRUE(panel->LoadSwatches(false));
    choose("again.vco");
    EXPECT_TRUE(panel->SaveSwatches());
    std::ifstream in(drive.Host("again.vco"), std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The script holds a reference to the drive, which ends with the test.
    SetFileDialogScript(nullptr);
  });
  // The alert of the refused file, answered while the first step waits.
  steps.push_back([&] { alert = AnswerAlert(); });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("swatches-files", steps), 0);
  EXPECT_EQ(refused, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(alert.find("swatches"), std::string::npos) << alert;
  EXPECT_TRUE(appendEnabledBefore);
  EXPECT_EQ(afterAppend, kMaxSwatches);
  EXPECT_FALSE(appendEnabledAfter);
  EXPECT_EQ(saved, file);
}

TEST(SwatchesPaletteTest, StartsWithTheDefaultsAndResetGivesThemBack) {
  int32_t atStart = 0, afterReset = 0, afterAppend = 0;
  std::vector<Step> steps;
  steps.push_back([&] {
    TSwatchesPanel* panel = GetSwatchesPanel();
    ASSERT_NE(panel, nullptr);
    // Read before anything here touches the list, so it counts what the program itself started
    // with.
    atStart = panel->List().Count();
    // Two swatches show that the reset replaces: appending the defaults would give 50, not 48.
    SetList(panel->List(), {7, 8});
    panel->ResetSwatches(true);  // Alt held: no question
    afterReset = panel->List().Count();
    // Asked: the third button appends.
    SetMessageBoxAnswerer([](const std::string&, const std::string&, UINT) { return 3; });
    panel->ResetSwatches(false);
    afterAppend = panel->List().Count();
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("swatches-reset", steps), 0);
  EXPECT_EQ(atStart, 48);
  EXPECT_EQ(afterReset, 48);
  // The 48 from the first reset stay and 48 more follow them.
  EXPECT_EQ(afterAppend, 96);
}

}  // namespace
