/*
 * Puts the standard palettes into their default groups and lays them out around the MDI client
 * area. ResetPaletteLocations finds the panels by their show commands, detaches them if asked,
 * groups them under the brushes, picker and layers panels, and goes on to placing only when that
 * grouping was new. Placing works with outer rectangles, frame included, which Place turns back
 * into a move of the window's frame. Place passes over shown windows, so detaching, which hides
 * them, is what lets a reset move palettes that were on the screen.
 */
#include "imageviews/palettes/PaletteArrangement.h"

#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/ScreenAreas.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

TWindow* ToolsPaletteWindow() {
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  TView* view = hooks.toolsPalette ? hooks.toolsPalette() : nullptr;
  return view != nullptr ? view->GetWindow() : nullptr;
}

// The window's rectangle on the screen with its frame.
LongRect OuterRect(TWindow* window) {
  LongRect r = window->GetFrame();
  const ShortPoint inset = window->ClientInset(), extra = window->FrameExtra();
  // The inset is the frame's share at the top and left, the extra its total for both sides. A
  // frame from 100 to 200 with an inset of 20 and an extra of 24 gives 80 to 204 outside.
  r.top -= inset.v;
  r.left -= inset.h;
  r.bottom += extra.v - inset.v;
  r.right += extra.h - inset.h;
  return r;
}

// The window's outer rectangle moved to have its top-left at the point.
LongRect OuterAt(TWindow* window, int32_t top, int32_t left) {
  // At the point 0, 0 the result's bottom and right are the window's height and width; the layout
  // below reads sizes that way.
  const LongRect r = OuterRect(window);
  return {top, left, top + r.bottom - r.top, left + r.right - r.left};
}

bool Overlap(const LongRect& a, const LongRect& b) {
  // The comparisons are strict, so rectangles that merely touch do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Moves a window that is not shown so that its outer rectangle becomes the
// one given.
void Place(TWindow* window, const LongRect& outer) {
  if (window->IsShown()) return;
  const LongRect now = OuterRect(window);
  // Shifting the frame by the difference of the outer rectangles keeps its size and needs no frame
  // thickness: with the outer top at 80 and 2 wanted, it moves up by 78.
  window->SetFrame(window->GetFrame().OffsetCopy({outer.top - now.top, outer.left - now.left}), false);
  window->CancelCentring();
  if (TFloatPalette* palette = AsFloatPalette(window)) palette->MarkPlaced();
  RaisePaletteWindowIfNeeded(window);
}

// The panel joins the palette (unselected, no redraw) when it is in none;
// answers whether it did.
bool JoinWhenFree(TPalettePanel* panel, TFloatPalette* palette) {
  if (panel == nullptr || palette == nullptr || panel->GetPalette() != nullptr) return false;
  palette->AddPanel(panel, false, false);
  return true;
}

}  // namespace

bool DetachPanelFromPalette(TPalettePanel* panel) {
  TFloatPalette* palette = panel != nullptr ? panel->GetPalette() : nullptr;
  if (palette == nullptr) return false;
  const bool wasShown = palette->IsShown();
  // Hidden first, so that neither the resizing nor the loss of the panel happens on the screen.
  if (wasShown) palette->ToggleShown();
  palette->Resize(kZoomBaseSize);
  palette->RemovePanel(panel, false);
  if (palette->GetFrontPanel() == nullptr) {
    // Must be set before the window closes, since it decides that closing frees the palette. The
    // pointer must not be used afterwards.
    palette->SetFreeOnClose(true);
    palette->CloseWindow();
  }
  return wasShown;
}

void ResetPaletteLocations(bool detachFirst) {
  TPalettePanel* const brushes = FindPanelByShowCommand(kShowBrushesCommand);
  TPalettePanel* const options = FindPanelByShowCommand(kShowToolOptionsCommand);
  TPalettePanel* const picker = FindPanelByShowCommand(kShowPickerCommand);
  TPalettePanel* const swatches = FindPanelByShowCommand(kShowSwatchesCommand);
  TPalettePanel* const scratch = FindPanelByShowCommand(kShowScratchCommand);
  TPalettePanel* const layers = FindPanelByShowCommand(kShowLayersCommand);
  TPalettePanel* const info = FindPanelByShowCommand(kShowInfoCommand);
  TPalettePanel* const commands = FindPanelByShowCommand(kShowCommandsCommand);
  TWindow* const tools = ToolsPaletteWindow();

  if (detachFirst) {
    // Place would leave a shown tools window where it is. Missing panels and those in no palette
    // pass through the loop unharmed; the others become free, which lets JoinWhenFree succeed
    // below.
    if (tools != nullptr && tools->IsShown()) tools->SetShown(false, true);
    for (TPalettePanel* panel : {brushes, options, picker, swatches, scratch, layers, info, commands})
      DetachPanelFromPalette(panel);
  }

  // Grouping. Which leaders had no palette yet tells, while none of the
  // panels that join them exists, whether the grouping is new.
  bool leaderWasFree = false;
  auto paletteOf = [&](TPalettePanel* panel) -> TFloatPalette* {
    if (panel == nullptr) return nullptr;
    // Noted before GetOrCreatePalette, which ends the free state.
    if (panel->GetPalette() == nullptr) leaderWasFree = true;
    return panel->GetOrCreatePalette();
  };
  TFloatPalette* const brushPalette = paletteOf(brushes);
  bool joined = JoinWhenFree(options, brushPalette);
  TFloatPalette* const pickerPalette = paletteOf(picker);
  // The call stands left of the || so that it is made even when an earlier panel has joined.
  joined = JoinWhenFree(swatches, pickerPalette) || joined;
  joined = JoinWhenFree(scratch, pickerPalette) || joined;
  TFloatPalette* const layersPalette = paletteOf(layers);
  const bool anyJoiner = options != nullptr || swatches != nullptr || scratch != nullptr;
  // If tool options, swatches and scratch exist but already sit in palettes, nothing joined and
  // the places are kept, even if a leader has just got a palette. Only when none of the three
  // exists does a leader's new palette count.
  if (anyJoiner ? !joined : !leaderWasFree) return;

  // Placing, around the client area less a margin of 2.
  ShortRect client;
  GetMdiClientScreenRect(client);
  LongRect area = LongRect::FromShortRect(client);
  area.Inset(2, 2);
  // An empty reference at the top-left corner overlaps nothing.
  LongRect reference{area.top, area.left, area.top, area.left};
  if (tools != nullptr) {
    reference = OuterRect(tools);
    Place(tools, OuterAt(tools, area.top, area.left));
  }
  if (brushPalette != nullptr) {
    const LongRect size = OuterAt(brushPalette, 0, 0);
    // Bottom-left corner: with the area ending at 598 and a height of 150 the top is 448. If that
    // would cover the reference, the palette moves to one pixel right of it at the same height.
    LongRect outer = OuterAt(brushPalette, area.bottom - size.bottom, area.left);
    if (Overlap(outer, reference)) outer = OuterAt(brushPalette, outer.top, reference.right + 1);
    Place(brushPalette, outer);
    reference = outer;
  }
  if (pickerPalette != nullptr) {
    const LongRect size = OuterAt(pickerPalette, 0, 0);
    // After a brush palette, this lines up the bottom edges and leaves the picker palette starting
    // one pixel to the right.
    Place(pickerPalette, OuterAt(pickerPalette, reference.bottom - size.bottom, reference.right + 1));
  }
  if (layersPalette != nullptr) {
    const LongRect size = OuterAt(layersPalette, 0, 0);
    Place(layersPalette, OuterAt(layersPalette, area.bottom - size.bottom, area.right - size.right));
  }
  // Without an Info palette the Commands palette goes to the top-right corner.
  reference = {area.top - 1, area.right, area.top - 1, area.right};
  // Info and Commands get their palettes here, past the early return, so an unchanged grouping
  // creates none for them.
  if (TFloatPalette* infoPalette = info != nullptr ? info->GetOrCreatePalette() : nullptr) {
    const LongRect size = OuterAt(infoPalette, 0, 0);
    reference = OuterAt(infoPalette, area.top, area.right - size.right);
    Place(infoPalette, reference);
  }
  if (TFloatPalette* commandsPalette = commands != nullptr ? commands->GetOrCreatePalette() : nullptr) {
    const LongRect size = OuterAt(commandsPalette, 0, 0);
    Place(commandsPalette, OuterAt(commandsPalette, reference.bottom + 1, reference.right - size.right));
  }
}
