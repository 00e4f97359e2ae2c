#pragma once
// The Filter menu: the filter list built at start-up (the built-in filters,
// then the filter plug-ins, sorted), one submenu of the Effects menu for
// each category (menus 100 to 122, at most 255 items each), and the 'fltr'
// behaviour on the application that enables the filters that suit the
// active view's target and runs the one chosen.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"
#include "operations/filters/FilterList.h"

constexpr FourCharCode kFilterBehaviourID = FourCC("fltr");
// The menu that receives the category submenus.
constexpr int16_t kEffectsMenuId = 6;
constexpr int16_t kFirstFilterMenu = 100;
constexpr int16_t kLastFilterMenu = 122;
// Runs the last filter again (with its dialog when Alt is held).
constexpr CommandNumber kLastFilterCommand = 1019;

class TFilterBehaviour final : public TAttachedHandler {
 public:
  TFilterBehaviour() { SetIdentifier(kFilterBehaviourID); }
  void HandleSetupMenus() override;
  int32_t HandleMenuCommand(CommandNumber command) override;
};

// The unit that builds the list, the menus and the behaviour when the
// preference units start, and takes them down at the end.
class TFilterMenuUnit final : public TInitTermPrefsUnit {
 public:
  TFilterMenuUnit();
  void Init() override;
  void Terminate() override;
};
TFilterMenuUnit& FilterMenuUnit();

// Gives the entries without a command number (0) items of the category
// submenus of the Effects menu, in list order.
void BuildFilterMenus(TFilterList& list);
// Forgets the cached enabling of the category submenus; with disableAll,
// greys every category submenu and the Acquire and Export menus too.
void InvalidateFilterMenus(bool disableAll);

// The first entry of the list whose name equals the text (letter case
// counting); none without a list.
TFilterParams* FindFilterByName(const CountedString& name);
// The entry of the program's list that carries the command.
TFilterParams* FindFilterMenuEntry(CommandNumber command);

// What the program's start-up makes of the filters.
void InstallFilterMenu();
