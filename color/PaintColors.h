#pragma once
// The foreground and background paint colours shared by every document and
// tool. There are two stores: the colour store, used while the front
// document's target is a colour channel, and the gray store (gray values
// only), used while its first target channel is an extra channel. The colour
// picker panel follows them through the link it registers.
#include <cstdint>
#include <functional>

#include "color/ColorValue.h"

class TStreamReader;
class TStreamWriter;
class TView;

// What the colour picker panel offers the paint colours.
class PickerPanelLink {
 public:
  virtual ~PickerPanelLink() = default;
  // It and its superviews are shown.
  virtual bool IsVisible() const = 0;
  // Visible and sitting in a palette with more than 23 pixels of it in view.
  virtual bool IsShowing() const = 0;
  virtual bool EditsForeground() const = 0;
  virtual void SetEditsForeground(bool foreground) = 0;
  virtual int16_t ChosenMode() const = 0;
  virtual void ApplyChosenMode(int16_t mode) = 0;
  virtual void ColorChanged(bool redraw, bool fromPicker, TView* source, bool isForeground, bool rampNow,
                            bool useLastSample) = 0;
  virtual void RefreshFromColors(bool foregroundTarget) = 0;
  virtual void PrepareRamps() = 0;
  // The picker ramp's state, then the panel's placement, in the 'colr' block.
  virtual void ReadRampAndPanelState(TStreamReader& reader) = 0;
  virtual void WriteRampAndPanelState(TStreamWriter& writer) = 0;
  virtual void Idle() = 0;
  // Idle has something to do that no message will bring: a colour changed
  // while the panel was not looking. (The pointer moves only with input
  // messages, and each message taken brings idle passes of its own.)
  virtual bool HasIdleWork() const { return true; }
  // At the end of the run: the panel goes (nothing for a panel owned elsewhere).
  virtual void Dispose() {}
};

// What the window layers do for the paint colours; each does nothing (or
// answers as stated) until it is filled in.
struct PaintColorServices {
  // Makes the picker panel from its view template (none: no panel).
  std::function<PickerPanelLink*()> createPickerPanel;
  std::function<void(bool now)> redrawSwatchesPanel;
  // With a front image view: the colour fitted to its document and target
  // channels (the colour unchanged when empty).
  std::function<TColorValue(const TColorValue& colour, int16_t panelMode)> adjustColorForFrontView;
  // While a dialog samples colours, a colour picked on the selector or a
  // ramp goes to it (phase 0 the press, 1 a move, 2 the release); and the
  // cursor shown over them then.
  std::function<void(const TColorValue& colour, int16_t phase)> routeColorToSamplingDialog;
  std::function<int16_t()> samplingCursorId;
  // A colour was picked (the eyedropper's or a sampling tool's release): a
  // colour chooser waiting for one takes it.
  std::function<void()> commitPendingPickerColor;
};
PaintColorServices& GetPaintColorServices();

PickerPanelLink* PickerPanel();
void SetPickerPanel(PickerPanelLink* panel);  // none when the panel goes
bool IsPickerPanelVisible();

bool UsesGrayStore();
void SetUseGrayStore(bool on);

TColorValue GetPaintColor(bool isForeground);
TColorValue GetPaintColorFromColorStore(bool isForeground);
TColorValue GetPaintColorFromGrayStore(bool isForeground);
void GetBothPaintColors(TColorValue& foreground, TColorValue& background);
// Stores without a comparison or a notification; the gray store keeps the
// colour's gray level.
void StorePaintColor(bool isForeground, const TColorValue& colour);
// Start-up: a colour into the colour store, and a gray value (space 8)
// into the gray store, as they are (other values are not taken there).
void StoreColorValue(bool isForeground, const TColorValue& colour);
void StoreGrayValue(bool isForeground, const TColorValue& gray);
// Nothing happens when the colour equals the stored one.
void SetPaintColorAndNotify(bool isForeground, const TColorValue& colour, bool redraw, bool fromPicker,
                            bool rampNow, TView* source);
void SetPaintColor(bool isForeground, const TColorValue& colour, bool redraw);
// To the colour the panel edits (the foreground without a showing panel),
// or the other one with swap.
void SetPaintColorFromPicker(const TColorValue& colour, bool swap, bool redraw);
void SetPaintColorFromSample(bool isForeground, const TColorValue& shownSample, const TColorValue& colour,
                             bool redraw);
// One notification when either colour changes, none when neither does.
void SetPaintColors(const TColorValue& foreground, const TColorValue& background, bool redraw);
void ResetPaintColors(bool redraw);
void SwapPaintColors();
bool PickPaintColor(bool isForeground, TView* owner);
bool IsPickerForegroundTarget();
// The colour the panel edits (the foreground when it is not showing);
// answers whether it is showing.
bool GetPickerTargetColor(TColorValue& colour);
Rgb16 GetColorValueDisplayRGBForMode(const TColorValue& colour, int16_t panelMode);
Rgb16 GetColorValueDisplayRGB(const TColorValue& colour);
void RefreshPickerAndSwatches(bool redraw);

// The colour most recently delivered by SetPaintColorFromSample.
const TColorValue& LastSampleColor();
// The 3000-byte pixel buffer lent to the picker panel's band ramps (none
// before start-up).
uint8_t* SharedRampBuffer();
constexpr int32_t kSharedRampBufferSize = 3000;
// At start-up; raises -108 when the block cannot be had.
void AllocateSharedRampBuffer();
