/*
 * Draws the popout button of a palette and pops up a menu beside it while the button is held in
 * its pressed look. The base control does the drawing and the mouse handling and asks a virtual
 * method for the menu; the popout answers with the front panel's menu at that moment, so nothing
 * has to be updated when another panel comes to the front.
 */
#include "imageviews/palettes/PalettePopout.h"

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/views/WindowServices.h"
#include "appframe/MenuManager.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/ContextHelp.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr Rgb48Color kBlack{0, 0, 0};
constexpr Rgb48Color kWhite{0xFFFF, 0xFFFF, 0xFFFF};
// The average of white and grey D9D9.
constexpr Rgb48Color kLightShade{0xECEC, 0xECEC, 0xECEC};

}  // namespace

void TPaletteControl::Draw(const LongRect&) {
  const ShortRect r = GetExtent().OffsetBackCopy(GetLongOffset()).ToShortRect();
  // Below 8 bits of depth the light shade gives way to plain white.
  const bool deep = shaded_ && GetViewScreenDepth(this) >= 8;
  Rgb48Color fill = deep ? kLightShade : kWhite;
  Rgb48Color mark = kBlack;
  if (pressed_) {
    mark = deep ? kLightShade : kWhite;
    fill = kBlack;
  }
  Rgb48Color saved;
  GetPortForeRGB(saved);
  PenState pen;
  SavePortPenState(pen);
  ResetPortPen();
  SetPortForeRGB(fill);
  PaintRectWithForeColor(r);
  // A disabled button shows its plain fill without the triangle.
  if (IsEnabled()) {
    // A triangle pointing right: five columns of 10, 8, 6, 4 and 2 pixels and
    // a single pixel at its tip.
    SetPortForeRGB(mark);
    // The first column covers rows 2 to 11 at left + 5, the last rows 6 and 7 at left + 9; each is
    // one pixel shorter at both ends.
    for (int i = 0; i < 5; ++i) {
      const int16_t h = int16_t(r.left + 5 + i), v = int16_t(r.top + 2 + i);
      PaintRectWithForeColor({v, h, int16_t(v + 10 - 2 * i), int16_t(h + 1)});
    }
    PaintRectWithForeColor({int16_t(r.top + 7), int16_t(r.left + 10), int16_t(r.top + 8), int16_t(r.left + 11)});
  }
  RestorePortPenState(pen);
  SetPortForeRGB(saved);
}

bool TPaletteControl::HandleMouseDown(LongPoint, void*, int32_t) {
  // Done even for a disabled button, and before the menus are set up, so that they see the edits
  // applied.
  ApplyOptionsPanelEdits(this);
  if (!IsEnabled()) return true;
  if (!IsContextHelpMode() && gApplication != nullptr) gApplication->SetupMenus();
  FocusDrawing();
  MenuRecord* menu = MenuById(GetPopoutMenuId());
  pressed_ = true;
  DrawExtentNow();
  if (GetWindowServices().setCursor) GetWindowServices().setCursor(0);  // the arrow
  if (menu != nullptr) {
    // The menu opens at the button's top right corner on the screen: a button 15 wide at 180 in a
    // window at 400 gives 180 + 15 + 400 = 595.
    const LongPoint topRight = LocalToRootPoint({0, GetSize().h});
    const LongPoint screen = topRight.Add(GetWindow() != nullptr ? GetWindow()->GetLocation() : LongPoint{});
    MenuPopUpAt(menu, int(screen.v), int(screen.h));
  }
  pressed_ = false;
  if (FocusDrawing()) DrawExtentNow();
  RefreshModifierKeys();
  return true;
}

int16_t TPalettePopout::GetPopoutMenuId() {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  TPalettePanel* front = palette != nullptr ? palette->GetFrontPanel() : nullptr;
  return front != nullptr ? front->PopoutMenu() : 0;
}

void TPalettePopout::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  // Keeps the distance to the right edge: when the strip grows from 200 to 230, a button at 185
  // moves to 215. The old place is invalidated first, because afterwards the extent lies at the
  // new one.
  const int32_t change = (newFrame.right - newFrame.left) - (oldFrame.right - oldFrame.left);
  if (change == 0) return;
  if (redraw && FocusDrawing()) InvalidateRect(GetExtent());
  const LongPoint at = GetLocation();
  SetLocation({at.v, at.h + change}, redraw);
}
