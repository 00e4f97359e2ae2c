// The Commands palette in the running program: command sets read from files
// and bound again by their menu names, keys kept unique when sets join, the
// editing list's moves, and buttons and function keys that run commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/color/StreamBytes.h"
#include "tests/program/ProgramScript.h"
#include "tests/imageviews/ViewPointOnScreen.h"
#include "imageviews/palettes/CommandSet.h"
#include "imageviews/palettes/CommandsPanel.h"
#include "imageviews/palettes/FloatPalette.h"

namespace {

using namespace program_script;

// Checks command sets at two levels. The first tests build sets and file bytes in memory and need
// no running program; the later ones run as script steps, because binding names to commands and
// clicking palette buttons depend on the live menus and windows. Entries are numbered from 1, and
// a lookup that finds nothing gives 0. PutString and PutRecord lay out file bytes by hand, so the
// reader is tested against a fixed layout and not just against its own writer.
constexpr int32_t kSelectAll = 1017;

// Writes one length byte and then the characters, so a string may have at most 255 of them; an
// empty one is a single 0.
void PutString(std::vector<uint8_t>& bytes, const std::string& s) {
  bytes.push_back(uint8_t(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
}

// Numbers go high byte first. Command 104 becomes 0, 0, 0, 104, and key -15 becomes 255, 241
// through the unsigned cast. With "Copy" for both strings a record takes 19 bytes: 4 for the
// command, 2 for the key, 2 for the colour, 1 flag and 5 for each string.
void PutRecord(std::vector<uint8_t>& bytes, int32_t command, int16_t key, const std::string& label,
               const std::string& menuName) {
  for (int shift : {24, 16, 8, 0}) bytes.push_back(uint8_t(uint32_t(command) >> shift));
  bytes.push_back(uint8_t(uint16_t(key) >> 8));
  bytes.push_back(uint8_t(key));
  bytes.push_back(0);
  bytes.push_back(3);  // colour 3
  bytes.push_back(0);  // the label is the user's
  PutString(bytes, label);
  PutString(bytes, menuName);
}

std::vector<int32_t> Commands(const TCommandSet& set) {
  std::vector<int32_t> commands;
  for (int32_t i = 1; i <= set.Count(); ++i) commands.push_back(set.GetEntry(i).command);
  return commands;
}

TEST(CommandSetTest, RecordsKeepTheirKeysOnlyWhenTheyNameF2ToF15) {
  std::vector<uint8_t> bytes{0, 2, 0, 5};  // version 2, five records
  // A key survives when its size without the sign is 2 to 15, and the sign is kept. So 1, -1 and
  // 16 turn into 0, while -15 and 9 stay; the entries themselves are not dropped.
  for (int16_t key : {1, -1, 16, -15, 9}) PutRecord(bytes, 104, key, "Copy", "Copy");
  TCommandSet set;
  EXPECT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& r) { ReadCommandSetFile(r, set); }).raised);
  std::vector<int16_t> keys;
  for (int32_t i = 1; i <= set.Count(); ++i) keys.push_back(set.GetEntry(i).functionKey);
  EXPECT_EQ(keys, (std::vector<int16_t>{0, 0, 0, -15, 9}));
  // Written again as version 2 and read back alike.
  const std::vector<uint8_t> again = WrittenBytes([&](TStreamWriter& w) { WriteCommandSetFile(w, set); });
  TCommandSet back;
  EXPECT_FALSE(ReadBytesWith(again, [&](TStreamReader& r) { ReadCommandSetFile(r, back); }).raised);
  EXPECT_EQ(back.GetEntry(4).functionKey, -15);
  EXPECT_EQ(back.GetEntry(4).color, 3);
  EXPECT_EQ(back.GetEntry(4).label.ToString(), "Copy");
  // Other versions are refused.
  std::vector<uint8_t> three = bytes;
  // Changes the low byte of the version and nothing else, so the refusal is due to the version.
  // The set must stay empty.
  three[1] = 3;
  TCommandSet none;
  EXPECT_EQ(ReadBytesWith(three, [&](TStreamReader& r) { ReadCommandSetFile(r, none); }).error,
            ErrorCode(uint16_t(40486)));
  EXPECT_EQ(none.Count(), 0);
}

TEST(CommandSetTest, EntriesMoveKeysClearAndTheSetHoldsAtMost200) {
  struct Case {
    int32_t from, position;
    std::vector<int32_t> order;
  } cases[] = {{2, 5, {1, 3, 4, 2}}, {2, 3, {1, 2, 3, 4}}, {2, 2, {1, 2, 3, 4}}, {4, 1, {4, 1, 2, 3}}};
  // The position is a gap counted before the entry is taken out, from 1 to one past the last.
  // Moving 2 to 5 in a set of four puts it at the end; gaps 2 and 3 lie on either side of entry 2,
  // so both leave the order alone.
  for (const Case& c : cases) {
    TCommandSet set;
    for (int32_t n = 1; n <= 4; ++n) {
      TCommandEntry e;
      e.command = n;
      set.Append(0, e);
    }
    set.MoveEntry(c.from, c.position);
    EXPECT_EQ(Commands(set), c.order) << c.from << " to " << c.position;
  }
  TCommandSet keys;
  for (int32_t n = 1; n <= 3; ++n) {
    TCommandEntry e;
    // Three entries share key 5, and the middle one is dead.
    e.command = n == 2 ? kDeadCommand : n;
    e.functionKey = 5;
    keys.Append(0, e);
  }
  EXPECT_EQ(keys.FindEntryForKey(5), 1);
  keys.ClearKey(5);
  // The dead entry ends the search: it and the one after it keep the key.
  EXPECT_EQ(keys.GetEntry(1).functionKey, 0);
  EXPECT_EQ(keys.GetEntry(3).functionKey, 5);
  // Entry 1 has key 0 by now, yet it is not found: 0 means no key and matches nothing.
  EXPECT_EQ(keys.FindEntryForKey(0), 0);
  TCommandSet full;
  for (int i = 0; i < kMaxCommandEntries; ++i) ASSERT_TRUE(full.Append(0, TCommandEntry{}));
  // Append reports a full set by returning false.
  EXPECT_FALSE(full.Append(0, TCommandEntry{}));
}

TEST(CommandsPaletteTest, NamesBindCommandsThroughTheMenus) {
  TCommandSet imported;
  int32_t rebound = 0;
  CountedString reboundName;
  std::string pasteName, selectAllName;
  int32_t found = 0;
  std::vector<Step> steps;
  steps.push_back([&] {
    // A version-1 file: 30 names, "Copy" among empty ones and names of nothing.
    std::vector<uint8_t> v1{0, 1};
    // Version 1 has no count and no records, just names. Empty names and the unknown one add no
    // entry, so "Copy" alone is left, bound to 104.
    for (int i = 0; i < 30; ++i) PutString(v1, i == 3 ? "Copy" : i == 7 ? "No Such Thing Here" : "");
    EXPECT_FALSE(ReadBytesWith(v1, [&](TStreamReader& r) { ReadCommandSetFile(r, imported); }).raised);
    // A wrong number with the menu name "Paste".
    TCommandSet set;
    TCommandEntry e;
    e.command = 4321;
    e.menuName = CountedString("Paste");
    set.Append(0, e);
    // The menu name wins over the stored number: 4321 is replaced by 105, the command that "Paste"
    // names.
    RevalidateCommandSet(set, true);
    rebound = set.GetEntry(1).command;
    reboundName = set.GetEntry(1).menuName;
    pasteName = GetCommandName(105).ToString();
    selectAllName = GetCommandName(kSelectAll).ToString();
    found = FindCommandByName(CountedString("Select:All"));
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("commands-names", steps), 0);
  // The entry is read below, so the test must stop here if the set is empty.
  ASSERT_EQ(imported.Count(), 1);
  EXPECT_EQ(imported.GetEntry(1).command, 104);
  EXPECT_EQ(imported.GetEntry(1).label.ToString(), "Copy");
  EXPECT_EQ(imported.GetEntry(1).functionKey, 0);
  EXPECT_EQ(rebound, 105);
  // The scratch palette's menu has a Paste too: the name takes its menu's title.
  EXPECT_EQ(reboundName.ToString(), "Edit:Paste");
  EXPECT_EQ(pasteName, "Edit:Paste");
  // A name found in one menu comes without the menu's title, but the lookup accepts the titled
  // form "Select:All" as well.
  EXPECT_EQ(selectAllName, "All");
  EXPECT_EQ(found, kSelectAll);
}

TEST(CommandsPaletteTest, AppendedSetsGiveUpKeysInUseAndResetReplaces) {
  std::vector<int16_t> keys;
  std::vector<int32_t> afterReset;
  std::vector<Step> steps;
  steps.push_back([&] {
    TCommandsPanel* panel = GetCommandsPanel();
    ASSERT_NE(panel, nullptr);
    // The expected keys below rest on these seven entries, so the step stops if the palette starts
    // with others.
    ASSERT_EQ(Commands(panel->Set()), (std::vector<int32_t>{101, 103, 104, 105, 23000, 23001, 10150}));
    TCommandSet loaded;
    for (int16_t key : {2, 9}) {
      TCommandEntry e;
      e.command = kSelectAll;
      e.functionKey = key;
      loaded.Append(0, e);
    }
    // Key 2 already belongs to the second entry, so the first new entry joins with 0; key 9 is
    // free and is kept. The older entries keep their keys.
    panel->MergeCommandSet(loaded, true);
    for (int32_t i = 1; i <= panel->Set().Count(); ++i) keys.push_back(panel->Set().GetEntry(i).functionKey);
    panel->ResetCommandSet(true);
    afterReset = Commands(panel->Set());
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("commands-append", steps), 0);
  EXPECT_EQ(keys, (std::vector<int16_t>{0, 2, 3, 4, 5, 6, 7, 0, 9}));
  EXPECT_EQ(afterReset, (std::vector<int32_t>{101, 103, 104, 105, 23000, 23001, 10150}));
}

// The palettes are placed at start while the Commands palette is hidden; an
// eighth entry added then still gets its button.
TEST(CommandsPaletteTest, ButtonsAndTheirKeysRunTheirCommandsUnlessDisabled) {
  // The starting values are the opposite of the expected ones, so a step that never runs cannot
  // pass.
  bool selectedByButton = false, selectedByKey = false, disabledRan = true;
  TCommandsPanel* panel = nullptr;
  // Clicks the middle of a cell, counted from 1. The panel is captured by reference and filled in
  // by the first step, so this must not be called earlier. Messages are pumped before it returns,
  // so the click has been handled by then.
  auto click = [&](int32_t n) {
    TCommandsView* grid = panel->Grid();
    const ShortRect r = grid->CellRect(n);
    const POINT p = ViewPointOnScreen(*grid, grid->GetWindow()->PortWindow(),
                                      {(r.top + r.bottom) / 2, (r.left + r.right) / 2});
    InjectMouseMove(p.x, p.y);
    InjectClick(p.x, p.y);
    PumpMessages();
  };
  std::vector<Step> steps;
  AnswerNewImage(40, 60);
  steps.push_back([&] {
    panel = GetCommandsPanel();
    ASSERT_NE(panel, nullptr);
    // Select All on button 8 with F9, before any document: disabled.
    TCommandEntry e;
    e.command = kSelectAll;
    e.functionKey = 9;
    panel->Set().Append(0, e);
    RefreshCommandNames(panel->Set());
    // The entry went straight into the set, so the layout has to be redone before cell 8 is asked
    // for its place. Bringing the palette to the front keeps other windows from taking the click.
    panel->Relayout();
    panel->BringToFront();
    DrawAtIdle(4);
    click(8);
    // Holds the entry's enabled flag, which must be off while there is no document.
    disabledRan = panel->Set().GetEntry(8).enabled;
    SaveScreen("commands-palette");
  });
  steps.push_back(NewDocument());
  steps.push_back([&] {
    DrawAtIdle(4);
    // The entry was last refreshed as disabled. With a document open the menus are set up first
    // and the set refreshed after them, so that the button is enabled when it is clicked.
    SetupMenusIfNeeded();
    RefreshCommandNames(panel->Set());
    panel->Grid()->ForceRedraw();
    DrawAtIdle(2);
    click(8);
    // Runs what the click has queued; the selection is read after that.
    gApplication->ProcessPendingCommands();
    selectedByButton = FirstDocument() != nullptr && FirstDocument()->HasSelection();
    // Select None, then F9 selects again.
    PostMessage(GetFrameWindow(), WM_COMMAND, 1016, 0);
  });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    // Shows that Select None took effect, without which the F9 check would pass on the old
    // selection.
    EXPECT_FALSE(FirstDocument()->HasSelection());
    // The key goes through the program's own message loop.
    InjectKeyStroke(VK_F9);
  });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    // Read in a step of its own, so that the message loop can deliver the key in between.
    selectedByKey = FirstDocument()->HasSelection();
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("commands-buttons", steps), 0);
  EXPECT_FALSE(disabledRan);
  EXPECT_TRUE(selectedByButton);
  EXPECT_TRUE(selectedByKey);
}

}  // namespace
