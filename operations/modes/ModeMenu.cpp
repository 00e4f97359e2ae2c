/*
 * Works out the state of the mode items from the active view's picture and turns chosen items into
 * mode-change postings. ModeMenuItems decides from a plain context without touching a menu;
 * SetupModeMenu first resets texts and submenus, then applies the returned list. DoModeMenuCommand
 * looks up the view state afresh and posts only when there is a raster view.
 */
#include "operations/modes/ModeMenu.h"

#include "imagedata/ImageMode.h"
#include "operations/colortable/ColorTableCommand.h"
#include "operations/modes/ModePosting.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

constexpr uint16_t kMenuTextsList = 1004;

bool OneOf(int32_t m, std::initializer_list<int32_t> modes) {
  for (int32_t x : modes)
    if (m == x) return true;
  return false;
}

// SetupModeMenu passes 0 to clear a submenu, and then no hierarchical marker is set. A command
// that is not found in the menus is skipped.
void GiveSubmenu(int32_t command, int16_t submenu) {
  int32_t menuId = 0, position = 0;
  MenuRecord* record = MenuOfCommand(MenuCommand(command), menuId, position);
  if (record == nullptr) return;
  if (submenu != 0) MenuSetItemHierarchical(record, position, kSubmenuMarker);
  MenuAttachSubmenu(record, position, submenu);
}

// The item that opens the Mode menu, wherever the menus hold it.
void EnableModeSubmenuItem() {
  for (const auto& record : MenuList()) {
    if (record == nullptr || record->duplicate) continue;
    // Menu positions count from 1, so the item at index i is number i + 1.
    for (size_t i = 0; i < record->items.size(); ++i)
      if (record->items[i].submenuId == kModeSubmenu) MenuEnableItem(record.get(), int(i + 1));
  }
}

}  // namespace

std::vector<ModeMenuItem> ModeMenuItems(const ModeMenuContext& c) {
  const int32_t m = c.mode;
  const int16_t n = c.channelCount;
  // At 16 bits only three items come back, and each mode other than greyscale takes the RGB set.
  // Their textItem stays 0, so the texts set beforehand remain.
  if (c.depth == 16) {
    if (m == kModeGrayscale)
      return {{kGrayscaleModeItem, true, false, 0, kGray16BitSubmenu},
              {kGray8BitItem, true, false},
              {kGray16BitItem, true, true}};
    return {{kRGBModeItem, true, false, 0, kRGB16BitSubmenu}, {kRGB8BitItem, true, false}, {kRGB16BitItem, true, true}};
  }
  // Exactly one of the document's own channels is targeted. Index n is one past the last of them,
  // so a target there does not count. With n = 3, targeting channel 1 alone gives the bitmap item
  // text 6; targeting channels 0 to 2 gives text 5.
  const bool single = m != kModeBitmap && m != kModeIndexed && CountBits(c.targetMask) == 1 &&
                      FirstChannelInMask(c.targetMask) != n && !c.quickMask;
  std::vector<ModeMenuItem> items;
  items.push_back({kBitmapModeItem, m == kModeBitmap || single, m == kModeBitmap, uint16_t(single ? 6 : 5)});
  // Dimmed only when the quick mask is on, the last channel is the sole target and the picture is
  // not already grey: with n = 4, a target of channel 3 alone.
  items.push_back({kGrayscaleModeItem,
                   m == kModeGrayscale || !c.quickMask || c.targetMask != ChannelMask(int16_t(n - 1)),
                   m == kModeGrayscale, uint16_t(m == kModeBitmap ? 8 : 7)});
  items.push_back({kDuotoneModeItem, false, m == kModeDuotone,
                   uint16_t(m == kModeGrayscale || m == kModeDuotone ? 10 : 9)});
  items.push_back({kIndexedModeItem, OneOf(m, {kModeGrayscale, kModeDuotone, kModeIndexed, kModeRGB}),
                   m == kModeIndexed, uint16_t(m == kModeRGB ? 12 : 11)});
  // Going from one colour channel to three adds two, and the total may not pass 24: 22 channels
  // become 24 and are allowed, 23 would become 25. Multichannel needs at least three channels to
  // supply red, green and blue.
  const bool rgb = (OneOf(m, {kModeGrayscale, kModeDuotone, kModeIndexed}) && n + 2 <= 24) ||
                   OneOf(m, {kModeRGB, kModeLab, kModeCMYK}) || (m == kModeMultichannel && n >= 3);
  items.push_back({kRGBModeItem, rgb, m == kModeRGB});
  items.push_back({kLabModeItem, false, m == kModeLab});
  items.push_back({kCMYKModeItem, false, m == kModeCMYK});
  items.push_back({kMultichannelModeItem, false, m == kModeMultichannel});
  return items;
}

void SetupModeMenu(PrefsViewContext& context) {
  SetCommandTextFromList(kBitmapModeItem, kMenuTextsList, 5);
  SetCommandTextFromList(kGrayscaleModeItem, kMenuTextsList, 7);
  SetCommandTextFromList(kDuotoneModeItem, kMenuTextsList, 9);
  SetCommandTextFromList(kIndexedModeItem, kMenuTextsList, 11);
  // These resets come before the early return, so what a 16-bit picture's set-up attached does not
  // linger when no image view is active.
  GiveSubmenu(kGrayscaleModeItem, 0);
  GiveSubmenu(kRGBModeItem, 0);
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  EnableModeSubmenuItem();
  ModeMenuContext c;
  c.mode = state->mode;
  c.depth = state->depth;
  c.channelCount = state->channelCount;
  c.targetMask = state->targetMask;
  c.quickMask = state->quickMask;
  for (const ModeMenuItem& item : ModeMenuItems(c)) {
    if (item.textItem != 0) SetCommandTextFromList(item.command, kMenuTextsList, item.textItem);
    if (item.submenu != 0) GiveSubmenu(item.command, item.submenu);
    SetCommandEnabledAndChecked(item.command, item.enabled, item.checked);
  }
  SetCommandEnabledAndChecked(kColorTableCommand, state->mode == kModeIndexed, false);
}

bool DoModeMenuCommand(int32_t command, PrefsViewContext& context) {
  // Stays -1 for the depth items, which name no mode, so the last branch below posts nothing for
  // them.
  int16_t mode = -1;
  switch (command) {
    case kBitmapModeItem: mode = kModeBitmap; break;
    case kGrayscaleModeItem: mode = kModeGrayscale; break;
    case kDuotoneModeItem: mode = kModeDuotone; break;
    case kIndexedModeItem: mode = kModeIndexed; break;
    case kRGBModeItem: mode = kModeRGB; break;
    case kCMYKModeItem: mode = kModeCMYK; break;
    case kMultichannelModeItem: mode = kModeMultichannel; break;
    case kLabModeItem: mode = kModeLab; break;
    case kGray8BitItem:
    case kRGB8BitItem:
    case kGray16BitItem:
    case kRGB16BitItem: break;
    case kColorTableCommand: {
      const ViewMenuState* state = AsViewMenuState(context);
      if (state != nullptr && state->rasterView != nullptr && state->mode == kModeIndexed)
        DoColorTableCommand(state->rasterView);
      // True means the command belongs to this menu, even if the state allowed no action; false
      // leaves it to other handlers.
      return true;
    }
    default: return false;
  }
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return true;
  // The 8-bit items act only on a 16-bit picture. The 16-bit items match neither branch and simply
  // count as handled.
  if (command == kGray8BitItem || command == kRGB8BitItem) {
    if (state->depth == 16) PostSameModeCommand(state->rasterView);
  } else if (mode >= 0) {
    PostModeNumberCommand(state->rasterView, mode);
  }
  return true;
}
