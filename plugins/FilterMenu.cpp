/*
 * Builds the category submenus of the Effects menu from the sorted filter list, and enables and
 * runs the filters in them. TFilterMenuUnit owns the list from Init to Terminate and attaches the
 * one TFilterBehaviour to the application. At menu set-up the behaviour compares a key of the
 * view's state with the cached one and asks the filters of the submenus again only when it
 * differs. A chosen command leads back to its entry through the number BuildFilterMenus gave it.
 * Outside callers drop the cached state through InvalidateFilterMenus.
 */
#include "plugins/FilterMenu.h"

#include <array>
#include <memory>
#include <string>

#include "framework/application/Application.h"
#include "framework/views/View.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterCommand.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/menus/PlugInMenu.h"
#include "platform/user/Menu.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringTruncation.h"
#include "imageviews/RasterView.h"

namespace {

// Keeps an item's position within the low byte of a menu command, which HandleSetupMenus relies on
// when it divides by 256.
constexpr int kMostItemsPerMenu = 255;
constexpr int16_t kAcquireMenuId = 66, kExportMenuId = 67;

// Owns the entries. The global filter list and the last filter are plain pointers, so Terminate
// clears them before the list goes.
std::unique_ptr<TFilterList> gList;
TFilterBehaviour* gBehaviour = nullptr;

// The enabling of the category submenus, kept until the active view's
// target changes.
struct EnablingKey {
  // KeyFor sets this even without a view, so a computed key can never equal a blank one. Assigning
  // a blank key thus forces a fresh look at the filters.
  bool valid = false;
  TView* view = nullptr;
  ChannelMaskBits target = 0;
  int16_t depth = 0;
  int16_t mode = 0;
  int16_t filterCase = 0;
  bool suitsEditing = false;
  bool operator==(const EnablingKey&) const = default;
};
EnablingKey gCachedKey;
// One flag for each menu from 100 to 122, at index id - 100.
std::array<bool, kLastFilterMenu - kFirstFilterMenu + 1> gSubmenuEnabled{};

bool InCategorySubmenu(CommandNumber command) { return IsCategorySubmenuCommand(command); }

TView* CurrentView() { return ActiveImageView(); }

TImageDocument* DocumentOf(TView* view) {
  return view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
}

// Whether the view's targets suit editing: an 8-bit document with at
// least one targeted channel.
bool TargetsSuitEditing(TView* view, TImageDocument* document) {
  return document != nullptr && ViewTargetMask(view, document) != 0;
}

EnablingKey KeyFor(TView* view) {
  EnablingKey key;
  key.valid = true;
  key.view = view;
  TImageDocument* document = DocumentOf(view);
  // Without a document the remaining fields keep their defaults, and suitsEditing stays false.
  if (document == nullptr) return key;
  key.target = ViewTargetMask(view, document);
  key.depth = document->Depth();
  key.mode = document->Mode();
  key.filterCase = ComputeFilterCase(*document, key.target);
  key.suitsEditing = TargetsSuitEditing(view, document);
  return key;
}

void GreyCategorySubmenus() {
  for (int16_t id = kFirstFilterMenu; id <= kLastFilterMenu; ++id) {
    // The flag is cleared before the menu is looked up, so an id without a menu ends up off as
    // well.
    gSubmenuEnabled[size_t(id - kFirstFilterMenu)] = false;
    MenuRecord* record = MenuById(id);
    if (record == nullptr) continue;
    for (int position = 1; position <= MenuItemCount(record); ++position) MenuDisableItem(record, position);
  }
}

}  // namespace

// ---- Building ----

void BuildFilterMenus(TFilterList& list) {
  MenuRecord* effects = MenuById(kEffectsMenuId);
  if (effects == nullptr) return;
  const std::string fallback = DefaultFilterCategory().ToString();
  // Starts one below the first menu, because the id is raised when a category opens, the first
  // included.
  int16_t id = kFirstFilterMenu - 1;
  MenuRecord* submenu = nullptr;
  std::string current;
  int items = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TFilterParams* entry = list.At(i);
    // An entry that already has a command keeps it and gets no item here. This also keeps a second
    // call from adding the same entries twice.
    if (entry->Command() != 0) continue;
    CountedString category, name;
    entry->GetCategory(category);
    entry->GetName(name);
    const std::string text = category.Length() == 0 ? fallback : category.ToString();
    // A submenu opens whenever the category text changes, so the list must be sorted with equal
    // categories side by side. The last menu takes the fallback title and then all that remains:
    // with 25 categories, 22 get menus 100 to 121 and the other three share 122.
    if (id < kLastFilterMenu && (submenu == nullptr || text != current)) {
      ++id;
      current = id == kLastFilterMenu ? fallback : text;
      submenu = MenuById(id);
      if (submenu == nullptr) RaiseFailure(kMemFullErr);
      // Positions count from 1 and the insertion names the item to follow, so position - 1 appends
      // at the end.
      const int position = MenuItemCount(effects) + 1;
      MenuInsertItem(effects, CountedString("X"), position - 1);
      MenuSetItemText(effects, position, CountedString(current));
      MenuSetItemHierarchical(effects, position, kSubmenuMarker);
      MenuAttachSubmenu(effects, position, id);
      items = 0;
    }
    // Entries past the 255th stay in the list with command 0, without an item.
    if (++items > kMostItemsPerMenu) continue;
    const int position = MenuItemCount(submenu) + 1;
    MenuInsertItem(submenu, CountedString("X"), position - 1);
    MenuSetItemText(submenu, position, name);
    // This number is the only tie between the item and the entry; FindFilterMenuEntry searches for
    // it later.
    entry->SetCommand(EncodeMenuCommand(id, position));
  }
  // New items and commands make the remembered enabling worthless, even if the view is unchanged.
  InvalidateFilterMenus(false);
  MarkMenusChanged();
}

void InvalidateFilterMenus(bool disableAll) {
  gCachedKey = EnablingKey{};
  InvalidatePlugInMenus();
  // Resetting the key alone leaves the menus as they look now until the next set-up; greying acts
  // at once.
  if (!disableAll) return;
  GreyCategorySubmenus();
  EnableWholeMenu(kAcquireMenuId, MF_GRAYED);
  EnableWholeMenu(kExportMenuId, MF_GRAYED);
}

TFilterParams* FindFilterByName(const CountedString& name) { return gList ? gList->FindByName(name) : nullptr; }

TFilterParams* FindFilterMenuEntry(CommandNumber command) {
  return gList ? gList->FindByCommand(command) : nullptr;
}

// ---- The behaviour ----

void TFilterBehaviour::HandleSetupMenus() {
  TAttachedHandler::HandleSetupMenus();
  if (!gList) return;
  TView* view = CurrentView();
  const EnablingKey key = KeyFor(view);
  // Asking each filter is limited to a change of view, target, depth, mode or filter case.
  // Anything else that alters a filter's answer must go through InvalidateFilterMenus.
  if (!(key == gCachedKey)) {
    gCachedKey = key;
    GreyCategorySubmenus();
    if (view != nullptr && key.suitsEditing) {
      for (int32_t i = 0; i < gList->Count(); ++i) {
        TFilterParams* entry = gList->At(i);
        if (!InCategorySubmenu(entry->Command()) || !entry->IsEnabledFor(view)) continue;
        SetCommandEnabled(entry->Command(), true);
        // The command is negative, with the menu id times 256 plus the position. For -25603 the
        // division gives 100, the item number 3 drops out, and the flag at index 0 is set.
        gSubmenuEnabled[size_t(-entry->Command() / 256 - kFirstFilterMenu)] = true;
      }
    }
  }
  // This test follows the refresh above, so that losing the view still greys the submenus.
  if (view == nullptr || !key.suitsEditing) return;
  MenuRecord* effects = MenuById(kEffectsMenuId);
  if (effects != nullptr)
    for (int position = 1; position <= MenuItemCount(effects); ++position) {
      // The Effects items are enabled at each set-up from the remembered flags, without asking the
      // filters again. Positions count from 1, the items array from 0.
      const int16_t submenu = effects->items[size_t(position - 1)].submenuId;
      if (submenu >= kFirstFilterMenu && submenu <= kLastFilterMenu && gSubmenuEnabled[size_t(submenu - kFirstFilterMenu)])
        MenuEnableItem(effects, position);
    }
  for (int32_t i = 0; i < gList->Count(); ++i) {
    TFilterParams* entry = gList->At(i);
    // Filters with commands of their own lie outside the cache and are asked every time.
    if (entry->Command() != 0 && !InCategorySubmenu(entry->Command()) && entry->IsEnabledFor(view))
      SetCommandEnabled(entry->Command(), true);
  }
  if (TFilterParams* last = LastFilter(); last != nullptr) {
    // The last filter may not suit the present view, so its item is set either way, while its text
    // always names it.
    SetCommandEnabled(kLastFilterCommand, last->IsEnabledFor(view));
    CountedString name;
    last->GetName(name);
    StripKnownSuffix(name);
    SetCommandText(kLastFilterCommand, name);
  }
}

int32_t TFilterBehaviour::HandleMenuCommand(CommandNumber command) {
  TView* view = CurrentView();
  TFilterParams* entry = nullptr;
  // Without a view no entry is looked up, and the command passes on to the inherited handler.
  if (view != nullptr) entry = command == kLastFilterCommand ? LastFilter() : FindFilterMenuEntry(command);
  if (entry == nullptr) return TAttachedHandler::HandleMenuCommand(command);
  // A filter picked by name always gets true here; repeating the last one does so only with Alt
  // held.
  entry->Perform(view, command != kLastFilterCommand || AltDownAtCommand());
  return 1;
}

// ---- The unit ----

TFilterMenuUnit::TFilterMenuUnit() : TInitTermPrefsUnit(FourCC("    "), 1, "filter-plugins") {}

void TFilterMenuUnit::Init() {
  TInitTermPrefsUnit::Init();
  auto list = std::make_unique<TFilterList>();
  RegisterBuiltInFilters(*list);
  RegisterPlugInFilters(*list);
  // Sorting must come after both registrations and before the menus are built, which need equal
  // categories together.
  list->Sort();
  gList = std::move(list);
  SetGlobalFilterList(gList.get());
  BuildFilterMenus(*gList);
  // Without an application the list and menus still exist, but nothing handles them. The second
  // test keeps a repeated Init from attaching another behaviour.
  if (gApplication != nullptr && gBehaviour == nullptr) {
    gBehaviour = new TFilterBehaviour;
    gApplication->AttachHandler(gBehaviour);
  }
}

void TFilterMenuUnit::Terminate() {
  if (gBehaviour != nullptr && gApplication != nullptr) {
    // Detached before it is freed, so the application's chain never holds a dead handler.
    gApplication->DetachHandler(gBehaviour);
    gBehaviour->Free();
  }
  gBehaviour = nullptr;
  // Both global pointers lead into the list and are cleared before the reset destroys it.
  SetLastFilter(nullptr);
  SetGlobalFilterList(nullptr);
  gList.reset();
  gCachedKey = EnablingKey{};
  TInitTermPrefsUnit::Terminate();
}

TFilterMenuUnit& FilterMenuUnit() {
  static TFilterMenuUnit unit;
  return unit;
}

void InstallFilterMenu() {
  InstallBuiltInFilters();
  // The first call constructs the unit; the list and menus wait for its Init.
  FilterMenuUnit();
}
