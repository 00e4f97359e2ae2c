/*
 * Keeps a sorted list of modules and maps it onto the items of a menu, in both directions:
 * building and enabling go from list to items, a chosen command goes from item back to module.
 * Init comes first, then the modules are added, then BuildMenu records the command and menu that
 * the later calls work on. Fixed items stand before the modules, so their number is worked out as
 * the item count less the module count. A generation counter shared by the menus makes each one
 * drop its cached enabling.
 */
#include "plugins/menus/PlugInMenu.h"

#include <algorithm>

#include "platform/user/Menu.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/modules/PlugInModule.h"
#include "appframe/MenuEditing.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringTruncation.h"

namespace {

// Bumped whenever the plug-in menus must recompute; each menu notes the
// one it computed for, so that every menu recomputes once after a change.
uint32_t gGeneration = 1;
ExportCommandPoster gExportPoster = nullptr;

int ItemsOf(int16_t menuId) { return MenuItemCount(MenuById(menuId)); }

}  // namespace

void InvalidatePlugInMenus() { ++gGeneration; }

void SetExportCommandPoster(ExportCommandPoster poster) { gExportPoster = poster; }

void PlugInMenu::Init(bool priorityOrdering) {
  modules_.clear();
  command_ = 0;
  menuId_ = 0;
  lastMode_ = -1;
  lastDepth_ = 0;
  // The shared counter starts at 1, so 0 makes the first EnableForMode compute whatever mode it is
  // given.
  lastGeneration_ = 0;
  anyEnabled_ = false;
  priorityOrdering_ = priorityOrdering;
}

// Only the pointer is stored, so the module must outlive its place in the list. The binary search
// relies on the ordering chosen in Init staying the same for all insertions.
void PlugInMenu::AddModule(PlugInModule* module) {
  if (module == nullptr) return;
  // The upper bound puts a module after those that compare equal, which keeps them in the order
  // they were added.
  const auto at = std::upper_bound(modules_.begin(), modules_.end(), module, [&](PlugInModule* a, PlugInModule* b) {
    return ComparePlugInModules(*a, *b, priorityOrdering_) < 0;
  });
  modules_.insert(at, module);
}

void PlugInMenu::AddModulesOfKind(int32_t kindIndex, const PlugInList& list) {
  PlugInIterator modules(kindIndex, list);
  while (PlugInModule* module = modules.Next()) AddModule(module);
}

void PlugInMenu::BuildMenu(int32_t command, int16_t menuId, bool shortenNames) {
  command_ = command;
  menuId_ = menuId;
  MenuRecord* menu = MenuById(menuId);
  if (menu == nullptr || (modules_.empty() && MenuItemCount(menu) == 0)) return;
  int position = MenuItemCount(menu) + 1;
  for (PlugInModule* module : modules_) {
    if (position > kMostPlugInMenuItems) break;
    CountedString name;
    module->GetName(name);
    if (shortenNames) {
      StripKnownSuffix(name);
      AppendTruncationMark(name);
    }
    if (command == kAmpersandFreeCommand) {
      const int mark = name.Find(std::string_view("&"));
      if (mark > 0) name.Delete(mark, 1);
    }
    SetMenuItemTextAt(menu, position++, name);
  }
  int32_t holderMenu = 0, holderPosition = 0;
  if (MenuRecord* holder = MenuOfCommand(command, holderMenu, holderPosition)) {
    MenuSetItemHierarchical(holder, int(holderPosition), kSubmenuMarker);
    MenuAttachSubmenu(holder, int(holderPosition), menuId);
  }
  MarkMenusChanged();
}

void PlugInMenu::EnableAll() {
  if (modules_.empty()) {
    SetCommandEnabled(command_, false);
    return;
  }
  SetCommandEnabled(command_, true);
  EnableWholeMenu(menuId_, MF_ENABLED);
  const int items = int(std::min<size_t>(modules_.size(), kMostPlugInMenuItems));
  for (int i = 1; i <= items; ++i) SetCommandEnabled(EncodeMenuCommand(menuId_, i), true);
}

void PlugInMenu::EnableForMode(int16_t mode, int16_t depth) {
  MenuRecord* menu = MenuById(menuId_);
  const int items = MenuItemCount(menu);
  if (modules_.empty() && items == 0) {
    SetCommandEnabled(command_, false);
    return;
  }
  if (mode != lastMode_ || depth != lastDepth_ || lastGeneration_ != gGeneration) {
    lastGeneration_ = gGeneration;
    lastMode_ = mode;
    lastDepth_ = depth;
    anyEnabled_ = false;
    EnableWholeMenu(menuId_, MF_ENABLED);
    const int modules = int(modules_.size());
    const int fixed = std::max(items - modules, 0);
    const int last = fixed + std::min(modules, kMostPlugInMenuItems);
    for (int i = 1; i <= last; ++i) {
      // With 3 fixed items and 10 modules the menu has 13 items: items 1 to 3 are on, and item 4
      // asks modules_[0].
      const bool on = i <= fixed || modules_[size_t(i - fixed - 1)]->SupportsMode(mode, depth);
      if (i <= items) {
        if (on)
          MenuEnableItem(menu, i);
        else
          MenuDisableItem(menu, i);
      }
      // Counted even when the menu has no such item, so the command's state follows the modules.
      anyEnabled_ = anyEnabled_ || on;
    }
  }
  SetCommandEnabled(command_, anyEnabled_);
}

PlugInModule* PlugInMenu::ModuleForCommand(int32_t command) const {
  if (command >= 0) return nullptr;
  int32_t menuId = 0, position = 0;
  LocateMenuCommand(command, menuId, position);
  if (menuId != menuId_) return nullptr;
  const int items = ItemsOf(menuId_);
  const int modules = int(modules_.size());
  // With 13 items and 10 modules, position 5 becomes 2 and gives modules_[1]; position 2 becomes
  // -1, a fixed item, and gives no module.
  if (items > modules) position -= items - modules;
  if (position < 1 || position > modules) return nullptr;
  return modules_[size_t(position - 1)];
}

bool PlugInMenu::RunModuleNamed(TView* view, const CountedString& name) const {
  for (PlugInModule* module : modules_) {
    CountedString own;
    // The module's own name is compared, not the shortened menu text; of two modules with the same
    // name, the earlier in the list is run.
    module->GetName(own);
    if (!(own == name)) continue;
    if (gExportPoster == nullptr) return false;
    gExportPoster(view, *module);
    return true;
  }
  return false;
}
