#pragma once
// A plug-in menu: the modules of a kind offered as the items of a submenu
// (Acquire, Export and the filters keep one each). The list is sorted: with
// priority ordering the smaller priority first; otherwise, and at equal
// priority, by name without its first "&", letter case not counting. The
// menu's items after its fixed ones are the modules in list order (at most
// 255); an item carries -(menu id x 256 + position) and is enabled when its
// module accepts the document's mode and depth.
#include <cstdint>
#include <vector>

#include "toolbox/CountedString.h"

class PlugInList;
class PlugInModule;
class TView;

constexpr int kMostPlugInMenuItems = 255;
// The command whose submenu shows the names without their first "&".
constexpr int32_t kAmpersandFreeCommand = 1400;

class PlugInMenu {
 public:
  PlugInMenu() = default;
  PlugInMenu(const PlugInMenu&) = delete;
  PlugInMenu& operator=(const PlugInMenu&) = delete;

  // Empty, no command or menu, no mode enabled for.
  void Init(bool priorityOrdering);
  // Every module of the kind in the list, each in its sorted place.
  void AddModulesOfKind(int32_t kindIndex, const PlugInList& list);
  void AddModule(PlugInModule* module);
  // Appends the modules' names after the menu's items (shortened: a known
  // trailing suffix replaced by the truncation mark) and hangs the menu on
  // the item of the command.
  void BuildMenu(int32_t command, int16_t menuId, bool shortenNames);
  // The command, the whole menu and one item per module enabled; the
  // command greyed when there is no module.
  void EnableAll();
  // Each module's item by whether it supports the mode and depth; fixed
  // items always. The command is enabled when any item is. Recomputed only
  // when the mode or depth changed or the plug-in menus were invalidated.
  void EnableForMode(int16_t mode, int16_t depth);
  // The module of a negative command of this menu; none otherwise.
  PlugInModule* ModuleForCommand(int32_t command) const;
  // Posts the export command for the view and the first module whose name
  // is the name exactly (letter case counts); false when none is, or no
  // export command can be posted.
  bool RunModuleNamed(TView* view, const CountedString& name) const;

  size_t Count() const { return modules_.size(); }
  PlugInModule* At(size_t i) const { return modules_[i]; }
  int32_t Command() const { return command_; }
  int16_t MenuId() const { return menuId_; }
  bool AnyEnabled() const { return anyEnabled_; }

 private:
  std::vector<PlugInModule*> modules_;
  int32_t command_ = 0;
  int16_t menuId_ = 0;
  int16_t lastMode_ = -1;
  int16_t lastDepth_ = 0;
  uint32_t lastGeneration_ = 0;
  bool anyEnabled_ = false;
  bool priorityOrdering_ = false;
};

// The plug-in menus recompute their enabling at their next pass (the code
// that changes the filter menus calls it).
void InvalidatePlugInMenus();

// How a module found by name is run: the export kind posts its command.
using ExportCommandPoster = void (*)(TView* view, PlugInModule& module);
void SetExportCommandPoster(ExportCommandPoster poster);
