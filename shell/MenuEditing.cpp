/*
 * Edits run-time menus by 1-based position, from the end or in place.
 */
#include "shell/MenuEditing.h"

void DeleteMenuItemsFrom(MenuRecord* menu, int n) {
  if (menu == nullptr || n < 1) return;
  // Counting down keeps removals from shifting positions still to be removed.
  for (int position = MenuItemCount(menu); position >= n; --position) MenuRemoveItem(menu, position);
}

void SetMenuItemTextAt(MenuRecord* menu, int position, const CountedString& text) {
  if (menu == nullptr || position < 1) return;
  MenuInsertItem(menu, CountedString("X"), position - 1);
  MenuSetItemText(menu, position, text);
}
