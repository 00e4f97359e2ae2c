#pragma once
// A person's clicks on the controls of a dialog on the virtual screen: a
// button or box, a popup opened, then one of its items picked (the list
// opens below the popup).
#include <gtest/gtest.h>

#include "platform/kernel/Clock.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/OwnerDrawnItems.h"

inline void ClickControl(HWND control, int dx = 8) {
  ASSERT_NE(control, nullptr);
  RECT r{};
  GetWindowRect(control, &r);
  AdvanceVirtualClock(1000);
  InjectClick(r.left + dx, (r.top + r.bottom) / 2);
}

inline void OpenPopupList(HWND combo) { ClickControl(combo, 20); }

// Picks item n of the popup's menu from the open list (whose entries leave
// the menu's separators out).
inline void PickPopupItem(HWND combo, int n) {
  ASSERT_NE(combo, nullptr);
  RECT r{};
  GetWindowRect(combo, &r);
  const int itemHeight = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  const int entry = ComboEntryOfMenuPosition(combo, n - 1);
  ASSERT_GE(entry, 0) << "item " << n;
  AdvanceVirtualClock(1000);
  InjectClick(r.left + 20, r.bottom + itemHeight / 2 + entry * itemHeight);
}
