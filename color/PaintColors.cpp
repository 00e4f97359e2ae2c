/*
 * Holds the two pairs of paint colours and tells the selectors and the picker panel when one
 * changes. Everything lives in one shared state object, whose useGrayStore flag decides which pair
 * the general getters and setters work on. Most changes pass through SetPaintColorAndNotify, which
 * compares, stores, invalidates the selectors and then calls the panel; the Store functions skip
 * all but the storing. Window-level work goes through service functions that may be empty.
 */
#include "color/PaintColors.h"

#include "color/ColorPicker.h"
#include "color/FBSelector.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kForegroundPrompt = 38;
constexpr uint16_t kBackgroundPrompt = 39;

struct PaintColorState {
  TColorValue colorForeground = TColorValue::RGB8(0, 128, 255);
  TColorValue colorBackground = TColorValue::RGB8(255, 255, 255);
  TColorValue grayForeground = TColorValue::GrayLevel(0);
  TColorValue grayBackground = TColorValue::GrayLevel(255);
  bool useGrayStore = false;
  TColorValue lastSample;
  PickerPanelLink* panel = nullptr;
  uint8_t* rampBuffer = nullptr;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
PaintColorState& State() {
  static PaintColorState state;
  return state;
}

TColorValue& ColorSlot(bool isForeground) {
  return isForeground ? State().colorForeground : State().colorBackground;
}
TColorValue& GraySlot(bool isForeground) {
  return isForeground ? State().grayForeground : State().grayBackground;
}

bool PanelShowing() { return State().panel != nullptr && State().panel->IsShowing(); }

}  // namespace

PaintColorServices& GetPaintColorServices() {
  static PaintColorServices services;
  return services;
}

PickerPanelLink* PickerPanel() { return State().panel; }
// Only the pointer is replaced; disposing of the previous panel is left to the caller.
void SetPickerPanel(PickerPanelLink* panel) { State().panel = panel; }
bool IsPickerPanelVisible() { return State().panel != nullptr && State().panel->IsVisible(); }

bool UsesGrayStore() { return State().useGrayStore; }
void SetUseGrayStore(bool on) { State().useGrayStore = on; }

TColorValue GetPaintColor(bool isForeground) {
  return State().useGrayStore ? GraySlot(isForeground) : ColorSlot(isForeground);
}
TColorValue GetPaintColorFromColorStore(bool isForeground) { return ColorSlot(isForeground); }
TColorValue GetPaintColorFromGrayStore(bool isForeground) { return GraySlot(isForeground); }

void GetBothPaintColors(TColorValue& foreground, TColorValue& background) {
  foreground = GetPaintColor(true);
  background = GetPaintColor(false);
}

void StorePaintColor(bool isForeground, const TColorValue& colour) {
  // Only the gray level is taken over, so a coloured value does not bring its own space into the
  // gray store.
  if (State().useGrayStore) GraySlot(isForeground).SetGrayLevel(colour.GetGrayLevel());
  else ColorSlot(isForeground) = colour;
}

void StoreColorValue(bool isForeground, const TColorValue& colour) { ColorSlot(isForeground) = colour; }

void StoreGrayValue(bool isForeground, const TColorValue& gray) {
  if (gray.space == kGraySpace) GraySlot(isForeground) = gray;
}

void SetPaintColorAndNotify(bool isForeground, const TColorValue& colour, bool redraw, bool fromPicker,
                            bool rampNow, TView* source) {
  // Compared with the store in use, and with the colour as given, before any reduction to gray.
  if (GetPaintColor(isForeground).IsEqual(colour)) return;
  // The new colour is stored before anyone is told, so a panel that asks for it during
  // ColorChanged gets the new value.
  StorePaintColor(isForeground, colour);
  InvalidatePaintColorSelectors();
  if (IsPickerPanelVisible())
    State().panel->ColorChanged(redraw, fromPicker, source, isForeground, rampNow, false);
}

void SetPaintColor(bool isForeground, const TColorValue& colour, bool redraw) {
  SetPaintColorAndNotify(isForeground, colour, redraw, false, false, nullptr);
}

void SetPaintColorFromPicker(const TColorValue& colour, bool swap, bool redraw) {
  const bool target = IsPickerForegroundTarget();
  // The inequality flips the target when swap is set: with the foreground edited, swap false gives
  // true (foreground) and swap true gives false (background).
  SetPaintColorAndNotify(target != swap, colour, redraw, true, false, nullptr);
}

void SetPaintColorFromSample(bool isForeground, const TColorValue& shownSample, const TColorValue& colour,
                             bool redraw) {
  // Set before the panel is called, since the last argument of ColorChanged, true here, tells it
  // to use this sample. Unlike the ordinary path, this one has no test for an equal colour and
  // also notifies a panel that is hidden.
  State().lastSample = shownSample;
  StorePaintColor(isForeground, colour);
  InvalidatePaintColorSelectors();
  if (State().panel != nullptr) State().panel->ColorChanged(redraw, true, nullptr, isForeground, false, true);
}

void SetPaintColors(const TColorValue& foreground, const TColorValue& background, bool redraw) {
  TColorValue f, b;
  GetBothPaintColors(f, b);
  if (!background.IsEqual(b)) {
    // The foreground is stored silently and the background's notification serves for both. That
    // notification is certain to pass the equality test, because the background is already known
    // to differ. With an unchanged background the foreground takes the ordinary path, which does
    // nothing if it is equal too.
    StorePaintColor(true, foreground);
    SetPaintColorAndNotify(false, background, redraw, false, false, nullptr);
  } else {
    SetPaintColorAndNotify(true, foreground, redraw, false, false, nullptr);
  }
}

void ResetPaintColors(bool redraw) {
  // Black on white, which differs from the start-up foreground of 0, 128, 255.
  SetPaintColors(TColorValue::RGB8(0, 0, 0), TColorValue::RGB8(255, 255, 255), redraw);
}

void SwapPaintColors() {
  // f and b are copies, so storing the new foreground cannot disturb the value still to be stored
  // as background. From black and white, white is stored silently and black then notifies.
  TColorValue f, b;
  GetBothPaintColors(f, b);
  SetPaintColors(b, f, false);
}

bool PickPaintColor(bool isForeground, TView* owner) {
  // The picker starts from the current colour. If it returns false the stores stay untouched; true
  // is answered even when the same colour was chosen.
  TColorValue colour = GetPaintColor(isForeground);
  const std::string prompt = IndexedString(kAppStringList, isForeground ? kForegroundPrompt : kBackgroundPrompt);
  if (!RunColorPicker(prompt, colour, owner, false)) return false;
  SetPaintColor(isForeground, colour, false);
  return true;
}

bool IsPickerForegroundTarget() { return !PanelShowing() || State().panel->EditsForeground(); }

bool GetPickerTargetColor(TColorValue& colour) {
  // Filled in whatever the answer is, so a caller may use the colour when false comes back.
  colour = GetPaintColor(IsPickerForegroundTarget());
  return PanelShowing();
}

Rgb16 GetColorValueDisplayRGBForMode(const TColorValue& colour, int16_t panelMode) {
  const auto& adjust = GetPaintColorServices().adjustColorForFrontView;
  return (adjust ? adjust(colour, panelMode) : colour).GetDisplayRGB16();
}

Rgb16 GetColorValueDisplayRGB(const TColorValue& colour) { return GetColorValueDisplayRGBForMode(colour, -1); }

void RefreshPickerAndSwatches(bool redraw) {
  if (PanelShowing()) State().panel->RefreshFromColors(IsPickerForegroundTarget());
  if (const auto& swatches = GetPaintColorServices().redrawSwatchesPanel) swatches(redraw);
}

// The reference is to the shared state, so the next sample changes what a holder of it sees.
const TColorValue& LastSampleColor() { return State().lastSample; }

uint8_t* SharedRampBuffer() { return State().rampBuffer; }

void AllocateSharedRampBuffer() {
  // A repeated call keeps the first block, so pointers already lent out stay good.
  if (State().rampBuffer != nullptr) return;
  void* block = NewMemoryBlock(kSharedRampBufferSize);
  if (block == nullptr) RaiseFailure(kMemFullErr, 0);
  State().rampBuffer = static_cast<uint8_t*>(block);
}
