#pragma once
// The context-help mode: while it lasts the cursor is the help cursor,
// every menu item is enabled and picking a command or clicking a view shows
// its help topic instead of acting.
#include <functional>

struct ContextHelpServices {
  // Enables every item of the menu bar and its submenus and of menus 36 to
  // 46 and 30 (the menu manager).
  std::function<void()> enableAllMenuItems;
  // Drops the cached filter-menu state (the plug-in host).
  std::function<void()> dropFilterMenuState;
  // Asks for a menu set-up pass (the application).
  std::function<void()> requestMenuSetup;
};
ContextHelpServices& TheContextHelpServices();

void SetContextHelpMode(bool on);
bool IsContextHelpMode();
