/*
 * Edits menus in place: it trims and inserts items, appends channel names with number shortcuts,
 * and enables blend modes according to a list. Positions count from 1. What it needs to know about
 * documents and blend modes comes through GetImageDocumentHooks, and the hooks a function needs
 * are tested before it touches the menu, so a missing one raises a failure with the menu
 * unchanged.
 */
#include "appframe/MenuEditing.h"

#include <string>

#include "platform/kernel/Resource.h"
#include "appframe/EditorApplication.h"
#include "toolbox/EngineServices.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"

namespace {
constexpr int16_t kIndexedMode = 2;
constexpr int16_t kRGBMode = 3;
constexpr int32_t kListEnd = 26;  // ends a blend-mode list
}  // namespace

void DeleteMenuItemsFrom(MenuRecord* menu, int n) {
  if (menu == nullptr || n < 1) return;
  // Counts down because each removal shifts the later items: with five items and n = 3 it removes
  // 5, 4, then 3.
  for (int position = MenuItemCount(menu); position >= n; --position) MenuRemoveItem(menu, position);
}

// Adds an item rather than changing an existing one. The placeholder goes in after position - 1,
// so it lands at position and then gets its real text.
void SetMenuItemTextAt(MenuRecord* menu, int position, const CountedString& text) {
  if (menu == nullptr || position < 1) return;
  MenuInsertItem(menu, CountedString("X"), position - 1);
  MenuSetItemText(menu, position, text);
}

namespace {

// The word in front of a Control-key shortcut.
std::string ControlKeyWord() {
  char buffer[256] = {};
  LoadString(FirstResourceLibrary(), kControlKeyWordString, buffer, sizeof buffer);
  return buffer;
}

const ImageDocumentHooks& DocumentHooks() {
  const ImageDocumentHooks& hooks = GetImageDocumentHooks();
  if (!hooks.imageMode || !hooks.channelName || !hooks.componentName) RaiseFailure(kUnimplemented);
  return hooks;
}

}  // namespace

// Bit n of mask selects channel n, for 0 to 25. For an indexed document with split set, channel 0
// becomes three component items, which take shortcuts 1 to 3, so the next channel gets 4.
void AppendChannelMenuItems(MenuRecord* menu, TBaseDocument* document, uint32_t mask, bool split) {
  if (menu == nullptr) return;
  const ImageDocumentHooks& hooks = DocumentHooks();
  const bool indexed = hooks.imageMode(document) == kIndexedMode;
  const std::string controlWord = ControlKeyWord();
  int keys = 0;
  auto append = [&](const CountedString& name) {
    std::string text = name.ToString();
    const bool keyed = keys < 9;
    if (keyed) text += '\t' + controlWord + char('1' + keys);
    MenuAppendItem(menu, CountedString(text));
    // The digit must match the one shown in the text, so keys advances only here. Items after the
    // ninth get no shortcut.
    if (keyed) menu->items.back().keyCharacter = int16_t('1' + keys++);
  };
  for (int16_t channel = 0; channel < 26; ++channel) {
    if (((mask >> channel) & 1) == 0) continue;
    CountedString name;
    if (channel == 0 && split && indexed) {
      for (int16_t component = 0; component < 3; ++component) {
        hooks.componentName(kRGBMode, component, name, 0);
        append(name);
      }
      continue;
    }
    hooks.channelName(document, channel, name);
    append(name);
  }
}

// Menu and list run in parallel: position n is judged by the nth mode. Items beyond the end of the
// list keep their state.
void EnableBlendModeMenuItems(MenuRecord* menu, const int32_t* list, int16_t a, int16_t b, bool allowRestricted) {
  if (menu == nullptr || list == nullptr) return;
  const ImageDocumentHooks& hooks = GetImageDocumentHooks();
  if (!hooks.blendModeListItem || !hooks.blendModeValidity || !hooks.isRestrictedBlendMode)
    RaiseFailure(kUnimplemented);
  const int count = MenuItemCount(menu);
  for (int position = 1; position <= count; ++position) {
    const int32_t mode = hooks.blendModeListItem(int16_t(position), list);
    if (mode == kListEnd) break;
    const bool usable = hooks.blendModeValidity(mode, a, b) && (allowRestricted || !hooks.isRestrictedBlendMode(mode));
    if (usable) MenuEnableItem(menu, position);
    else MenuDisableItem(menu, position);
    if (mode == 0) MenuSetItemText(menu, position, CountedString(GetAppString(a == 0 || a == 2 ? 112 : 111)));
  }
}
