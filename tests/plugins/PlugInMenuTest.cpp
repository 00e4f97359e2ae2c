// Plug-in menus: the sorted list, the items built after a menu's fixed ones
// (255 at most), enabling by mode and depth, commands mapped back to their
// modules, and a module run by its exact name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imagedata/ImageMode.h"
#include "operations/filters/FilterList.h"
#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "plugins/FilterMenu.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/menus/PlugInMenu.h"
#include "plugins/modules/PlugInKinds.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "toolbox/CountedStringTruncation.h"

namespace {

// Each submenu belongs to the command with the same first word: the command names the item that
// opens the submenu, and that item is enabled or greyed with it.
constexpr int16_t kAcquireMenu = 66, kExportMenu = 67;
constexpr int32_t kAcquireCommand = 1500, kExportCommand = 1600;

// Builds a fresh menu bar for each test and makes modules from property lists in memory, so no
// plug-in file is needed. Tests add the modules to a menu, build it under a holder command, and
// read back the item texts and enabled states. The menus take plain pointers, so the fixture owns
// the modules.
class PlugInMenuTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    BuildMenuBar(frame_);
  }
  // A module of the kind with a name, a priority and a "mode" byte.
  PlugInModule* Module(const std::string& name, int32_t priority = 0, uint8_t modes = 0x10) {
    auto module = std::make_unique<PlugInModule>();
    // The kind is the export one even for modules that a test puts in the acquire menu; PlugInMenu
    // itself takes them all the same.
    module->Init(kExportKind, nullptr,
                 MakeList({{"name", CountedData(name)}, {"prty", LongData(priority)}, {"mode", {modes}}}));
    // The vector may move its owning pointers as it grows, but the modules stay where they are, so
    // pointers returned earlier remain good.
    modules_.push_back(std::move(module));
    return modules_.back().get();
  }
  static std::vector<std::string> Items(int16_t menuId) {
    std::vector<std::string> items;
    MenuRecord* menu = MenuById(menuId);
    // Menu positions start at 1 and include the last one, unlike the indexes of PlugInMenu::At.
    for (int i = 1; i <= MenuItemCount(menu); ++i) {
      CountedString text;
      MenuGetItemText(menu, i, text);
      items.push_back(text.ToString());
    }
    return items;
  }
  static std::vector<std::string> Names(const PlugInMenu& menu) {
    std::vector<std::string> names;
    for (size_t i = 0; i < menu.Count(); ++i) {
      CountedString name;
      menu.At(i)->GetName(name);
      names.push_back(name.ToString());
    }
    return names;
  }
  static bool Enabled(int16_t menuId, int position) {
    return IsCommandEnabled(EncodeMenuCommand(menuId, position));
  }

  std::vector<std::unique_ptr<PlugInModule>> modules_;
};

TEST_F(PlugInMenuTest, ModulesAreSortedByNameOrByPriorityFirst) {
  PlugInMenu byName, byPriority;
  byName.Init(false);
  byPriority.Init(true);
  // The priorities run against the names: the lowest number comes first, so 1, 5, 9 gives the
  // reverse of the alphabetical order.
  for (PlugInModule* m : {Module("&Zeta", 1), Module("alpha", 9), Module("Beta", 5)}) {
    byName.AddModule(m);
    byPriority.AddModule(m);
  }
  EXPECT_EQ(Names(byName), (std::vector<std::string>{"alpha", "Beta", "&Zeta"}));
  EXPECT_EQ(Names(byPriority), (std::vector<std::string>{"&Zeta", "Beta", "alpha"}));
  // Both priorities are 0, so even with priority first the names decide.
  EXPECT_EQ(ComparePlugInModules(*Module("&beta"), *Module("Beta"), true), 0)
      << "the first \"&\" and letter case do not count";
}

TEST_F(PlugInMenuTest, ItemsFollowTheFixedOnesAndEnableByMode) {
  PlugInMenu menu;
  menu.Init(false);
  // The mode byte counts from its top bit: 0x80 shifted right by 3 is 0x10 and by 1 is 0x40. The
  // third module's 0x50 has both bits.
  menu.AddModule(Module("Rgb Only", 0, 0x10));    // mode 3
  menu.AddModule(Module("Grey Only", 0, 0x40));   // mode 1
  menu.AddModule(Module("Both", 0, 0x50));
  menu.BuildMenu(kExportCommand, kExportMenu, false);
  const std::vector<std::string> items = Items(kExportMenu);
  ASSERT_EQ(items.size(), 5u) << "two fixed items, then the modules";
  EXPECT_EQ(std::vector<std::string>(items.begin() + 2, items.end()),
            (std::vector<std::string>{"Both", "Grey Only", "Rgb Only"}));
  int32_t holder = 0, position = 0;
  MenuRecord* file = MenuOfCommand(kExportCommand, holder, position);
  ASSERT_NE(file, nullptr);
  // The position found starts at 1 while the items vector starts at 0, hence the subtraction.
  EXPECT_EQ(file->items[size_t(position - 1)].submenuId, kExportMenu);

  menu.EnableForMode(kModeRGB, 8);
  EXPECT_TRUE(menu.AnyEnabled());
  EXPECT_TRUE(IsCommandEnabled(kExportCommand));
  // Positions 1 and 2 are fixed, then come Both, Grey Only and Rgb Only, so in RGB only position 4
  // is greyed.
  const bool rgb[] = {true, true, true, false, true};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Enabled(kExportMenu, i), rgb[i - 1]) << i;
  menu.EnableForMode(kModeRGB, 16);
  // At 16 bits the modules are greyed although their mode bits still match; the fixed items do not
  // depend on depth.
  const bool deep[] = {true, true, false, false, false};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Enabled(kExportMenu, i), deep[i - 1]) << "16 bits: " << i;
  EXPECT_TRUE(menu.AnyEnabled()) << "the fixed items";

  // Position 4 less the two fixed items is the second module, index 1. The lookup works although
  // the item is greyed at this point.
  EXPECT_EQ(menu.ModuleForCommand(EncodeMenuCommand(kExportMenu, 4)), menu.At(1));
  EXPECT_EQ(menu.ModuleForCommand(EncodeMenuCommand(kExportMenu, 2)), nullptr) << "a fixed item";
  EXPECT_EQ(menu.ModuleForCommand(EncodeMenuCommand(kAcquireMenu, 3)), nullptr);
  EXPECT_EQ(menu.ModuleForCommand(kExportCommand), nullptr);
}

TEST_F(PlugInMenuTest, TheAcquireItemsRunTheirModulesAndWaitForTheGuidedFlag) {
  InstallAcquireKinds();
  PlugInList list;
  for (const auto& [kind, name] : {std::pair{"8BAM", "Scanner"}, std::pair{"G8im", "Grey"}, std::pair{"8BFM", "Filter"}}) {
    const PlugInKind* row = FindPlugInKind(KeyCode(kind));
    std::unique_ptr<PlugInModule> module = MakePlugInModule(*row);
    module->Init(row->index, nullptr, MakeList({{"name", CountedData(name)}}));
    list.AddModule(std::move(module));
  }
  // The unit picks the acquire kinds out of a mixed list, so the filter module gets no item.
  TheAcquireUnit().BuildMenuList(list);
  EXPECT_EQ(Items(kAcquireMenu), (std::vector<std::string>{"Grey...", "Scanner..."})) << "the acquire kinds alone";
  TAcquireBehaviour behaviour;
  auto setUp = [&] {
    // The holder is greyed first, so a true result can come only from this pass of
    // HandleSetupMenus.
    SetCommandEnabled(kAcquireCommand, false);
    behaviour.HandleSetupMenus();
    return IsCommandEnabled(kAcquireCommand) && Enabled(kAcquireMenu, 1) && Enabled(kAcquireMenu, 2);
  };
  EXPECT_TRUE(setUp()) << "no image view";
  SetGuidedWindowFlagQuery([] { return true; });
  EXPECT_FALSE(setUp()) << "the guided window flag is set";
  SetGuidedWindowFlagQuery(nullptr);

  TApplication application;
  gApplication = &application;
  // Choosing the item queues a command instead of running the module at once, which is why the
  // test needs an application with a queue.
  EXPECT_EQ(behaviour.HandleMenuCommand(EncodeMenuCommand(kAcquireMenu, 2)), 1);
  ASSERT_EQ(application.GetCommandQueue().GetSize(), 1);
  auto* command = static_cast<TCommandBase*>(application.GetCommandQueue().At(1));
  EXPECT_EQ(command->GetCommandNumber(), kAcquireCommand);
  // The queue must let go of the command before it is freed, or it would keep a dangling pointer.
  application.GetCommandQueue().Delete(command);
  command->Free();
  // The application is a local object, so the global pointer is cleared before it goes out of
  // scope.
  gApplication = nullptr;
  // The modules die with the local list, so the menu is rebuilt from an empty one to leave no
  // items that refer to them.
  TheAcquireUnit().BuildMenuList(PlugInList());
}

TEST_F(PlugInMenuTest, AMenuShowsTwoHundredFiftyFiveModulesAtMost) {
  PlugInMenu menu;
  menu.Init(false);
  // Numbers from 1000 to 1299 all have four digits, so sorting by text keeps them in numeric
  // order.
  for (int i = 0; i < 300; ++i) menu.AddModule(Module("Scanner " + std::to_string(1000 + i)));
  menu.BuildMenu(kAcquireCommand, kAcquireMenu, false);
  EXPECT_EQ(Items(kAcquireMenu).size(), size_t(kMostPlugInMenuItems));
  menu.EnableAll();
  EXPECT_TRUE(IsCommandEnabled(kAcquireCommand));
  EXPECT_TRUE(Enabled(kAcquireMenu, 255));
  // This menu has no fixed items, so position 255 is the module at index 254.
  EXPECT_EQ(menu.ModuleForCommand(EncodeMenuCommand(kAcquireMenu, 255)), menu.At(254));

  PlugInMenu empty;
  empty.Init(false);
  empty.BuildMenu(kExportCommand, kExportMenu, false);
  empty.EnableAll();
  // With no modules the holder command is greyed, even though the submenu still has its two fixed
  // items.
  EXPECT_FALSE(IsCommandEnabled(kExportCommand));
  EXPECT_EQ(Items(kExportMenu).size(), 2u);
}

TEST_F(PlugInMenuTest, NamesAreShortenedOrLoseTheirMark) {
  PlugInMenu shortened;
  shortened.Init(false);
  shortened.AddModule(Module("Twain Source..."));
  shortened.BuildMenu(kAcquireCommand, kAcquireMenu, true);
  CountedString expected("Twain Source");
  // The expected text is made with the same helper as the mark itself, so the test does not depend
  // on how the mark is spelled. The name's own three dots must not remain in front of it.
  AppendTruncationMark(expected);
  EXPECT_EQ(Items(kAcquireMenu).back(), expected.ToString());

  PlugInMenu plain;
  plain.Init(false);
  plain.AddModule(Module("&Fancy"));
  // With this holder command the item text drops the "&", while the module keeps its name.
  plain.BuildMenu(kAmpersandFreeCommand, kExportMenu, false);
  EXPECT_EQ(Items(kExportMenu).back(), "Fancy");
}

TEST_F(PlugInMenuTest, EnablingIsRecomputedAfterTheMenusWereInvalidated) {
  PlugInMenu exporters, acquirers;
  exporters.Init(false);
  acquirers.Init(false);
  exporters.AddModule(Module("Exporter"));
  acquirers.AddModule(Module("Scanner"));
  exporters.BuildMenu(kExportCommand, kExportMenu, false);
  acquirers.BuildMenu(kAcquireCommand, kAcquireMenu, false);
  exporters.EnableForMode(kModeRGB, 8);
  acquirers.EnableForMode(kModeRGB, 8);
  // Something greys both menus and says so: each menu enables its items
  // again at its next pass.
  MenuDisableItem(MenuById(kExportMenu), 3);
  // The acquire menu has no fixed items, so its module is at 1; the exporter comes after two fixed
  // items, at 3.
  MenuDisableItem(MenuById(kAcquireMenu), 1);
  // Mode and depth are the same as in the last pass, so the menu skips the work and the item stays
  // grey.
  exporters.EnableForMode(kModeRGB, 8);
  EXPECT_FALSE(Enabled(kExportMenu, 3)) << "nothing changed, nothing recomputed";
  InvalidatePlugInMenus();
  // Both menus must notice the one invalidation. If the first pass used it up for everyone, the
  // exporter's item would stay grey.
  acquirers.EnableForMode(kModeRGB, 8);
  exporters.EnableForMode(kModeRGB, 8);
  EXPECT_TRUE(Enabled(kAcquireMenu, 1));
  EXPECT_TRUE(Enabled(kExportMenu, 3));
}

// The poster lambda captures nothing, so it leaves what it was given in these globals for the test
// to read.
PlugInModule* gPosted = nullptr;
TView* gPostedView = nullptr;

TEST_F(PlugInMenuTest, AModuleIsRunByItsExactName) {
  PlugInMenu menu;
  menu.Init(false);
  menu.AddModule(Module("Slide Show"));
  SetExportCommandPoster([](TView* view, PlugInModule& module) {
    gPostedView = view;
    gPosted = &module;
  });
  // This is a made-up address that may only be passed on and compared, never followed.
  auto* view = reinterpret_cast<TView*>(0x10);
  // The match respects letter case, unlike the sorting, and a miss posts nothing.
  EXPECT_FALSE(menu.RunModuleNamed(view, CountedString("slide show")));
  EXPECT_EQ(gPosted, nullptr);
  EXPECT_TRUE(menu.RunModuleNamed(view, CountedString("Slide Show")));
  EXPECT_EQ(gPosted, menu.At(0));
  EXPECT_EQ(gPostedView, view);
  SetExportCommandPoster(nullptr);
  EXPECT_FALSE(menu.RunModuleNamed(view, CountedString("Slide Show"))) << "nothing posts the command";
}

// A plug-in entry of the filter list: only its texts matter here.
class CategoryEntry final : public TFilterParams {
 public:
  CategoryEntry(std::string category, std::string name) : category_(std::move(category)), name_(std::move(name)) {
    // The mark makes the entry count as a plug-in.
    SetPlugIn(true);
  }
  void GetCategory(CountedString& out) override { out = CountedString(category_); }
  void GetName(CountedString& out) override { out = CountedString(name_); }
  void Perform(TView*, bool) override {}

 private:
  std::string category_, name_;
};

TEST_F(PlugInMenuTest, FilterCategoriesBecomeSubmenusInTheirOrder) {
  TFilterList list;
  // Categories are appended from last to first, so their order in the menu can come only from
  // Sort. The numbers 101 to 124 have equal length and so sort as text.
  for (int c = 24; c >= 1; --c) {
    const std::string category = "Category " + std::to_string(100 + c);
    list.Append(new CategoryEntry(category, "Filter " + std::to_string(c)));
  }
  list.Append(new CategoryEntry("", "Uncategorised"));
  // These join Filter 5 in its category, which makes 301 entries for a submenu that can show 255.
  for (int i = 0; i < 300; ++i) list.Append(new CategoryEntry("Category 105", "Many " + std::to_string(1000 + i)));
  list.Sort();
  // Counted before the build, because the category submenus are added after the items already
  // there.
  const size_t fixed = Items(kEffectsMenuId).size();
  BuildFilterMenus(list);
  const std::vector<std::string> effects = Items(kEffectsMenuId);
  // Categories 101 to 122 get a submenu each. Numbers 123 and 124 share the last one with the
  // uncategorised entry, which makes 23.
  ASSERT_EQ(effects.size(), fixed + 23) << "22 categories of their own and the shared last submenu";
  EXPECT_EQ(effects[fixed], "Category 101");
  EXPECT_EQ(effects[fixed + 21], "Category 122");
  EXPECT_EQ(effects.back(), DefaultFilterCategory().ToString()) << "the last submenu takes the default title";
  EXPECT_EQ(Items(kLastFilterMenu), (std::vector<std::string>{"Filter 23", "Filter 24", "Uncategorised"}));

  // Menu 104 is the submenu of the fifth category, Category 105.
  const std::vector<std::string> many = Items(104);
  ASSERT_EQ(many.size(), size_t(kMostPlugInMenuItems));
  EXPECT_EQ(many[0], "Filter 5");
  int withoutItem = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    CountedString name;
    list.At(i)->GetName(name);
    // A command of 0 means that the entry has no menu item, though it stays in the list.
    if (list.At(i)->Command() == 0) ++withoutItem;
    if (name == std::string_view("Filter 23")) {
      EXPECT_EQ(list.At(i)->Command(), EncodeMenuCommand(kLastFilterMenu, 1));
    }
  }
  // 301 less 255 leaves 46 entries without an item. The exact count also shows that each entry in
  // the other submenus did get a command.
  EXPECT_EQ(withoutItem, 301 - kMostPlugInMenuItems) << "past the 255th item of a submenu";
}

}  // namespace
