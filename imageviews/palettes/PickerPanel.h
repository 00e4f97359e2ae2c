#pragma once
// The Picker palette: the paint colours' selector, three sliders with their
// fields and band ramps (red, green, blue; hue, saturation, brightness; or
// the gray percentage), and the wide ramp from which a colour is picked by a
// click or a drag (Alt: the other colour). It follows the paint colours
// through the link it registers with them, and its mode follows the front
// document (gray only for bitmap, grayscale and multichannel documents and
// for extra channels).
#include <cstdint>

#include "color/PaintColors.h"
#include "imageviews/palettes/PalettePanel.h"

class TFBSelector;
class TFixedPoint;
class TPaletteRamp;
class TPickerRamp;
class TValueSlider;

constexpr int16_t kPickerPanelTemplate = 1590;
// Told to the controls' container, and sent by the panel, after a mode change.
constexpr int32_t kPickerModeChangedEvent = 1591;

// The panel's modes (colour-space codes).
enum : int16_t {
  kPickerRGBMode = 0,
  kPickerHSBMode = 1,
  kPickerMode2 = 2,
  kPickerMode7 = 7,
  kPickerGrayMode = 8,
};

// The palette menu's commands.
enum : int32_t {
  kPickerRGBCommand = 1047,
  kPickerHSBCommand = 1048,
  kPickerMode2Command = 1049,
  kPickerMode7Command = 1053,
  kPickerGrayCommand = 1054,
  kRampOptionsCommand = 1121,
};

class TPickerPanel : public TPalettePanel, public PickerPanelLink {
 public:
  ~TPickerPanel() override;
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetFrame(const LongRect& rect, bool redraw) override;
  bool IsLivePoint(LongPoint point) override;
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  // The paint colours' link.
  bool IsVisible() const override;
  bool IsShowing() const override;
  bool EditsForeground() const override;
  void SetEditsForeground(bool foreground) override;
  int16_t ChosenMode() const override { return chosenMode_; }
  void ApplyChosenMode(int16_t mode) override;
  void ColorChanged(bool redraw, bool fromPicker, TView* source, bool isForeground, bool rampNow,
                    bool useLastSample) override;
  void RefreshFromColors(bool foregroundTarget) override;
  void PrepareRamps() override;
  void ReadRampAndPanelState(TStreamReader& reader) override;
  void WriteRampAndPanelState(TStreamWriter& writer) override;
  void Idle() override;
  bool HasIdleWork() const override;
  void Dispose() override;

  void SetMode(int16_t mode, bool remember, bool redraw, bool refreshSwatches);
  void UpdateControls(const TColorValue& colour, bool redraw, bool slidersOnly);
  // A slider (or its field) moved: the edited colour takes its value.
  void ControlChanged(TValueSlider* control);
  void SyncWithFrontDocument();
  void UpdateMenus();
  // The markers of the band ramps on or off; answers whether that changed.
  bool ShowMarkers(bool shown);
  // The colour of the item under the pointer (space -1: none).
  TColorValue HoveredColor();

  int16_t CurrentMode() const { return currentMode_; }
  bool GrayOnly() const { return grayOnly_; }
  int16_t Hovered() const { return hovered_; }
  TFBSelector* Selector() const { return selector_; }
  TPickerRamp* Ramp() const { return ramp_; }
  TValueSlider* Slider(int n) const { return sliders_[n]; }
  TFixedPoint* Field(int n) const { return fields_[n]; }
  TPaletteRamp* BandRamp(int n) const { return ramps_[n]; }

 private:
  TColorValue TargetColor() const;
  void PickedColour();
  void FieldChanged(int n);
  void SetSliderRanges(int32_t first, int32_t second, int32_t third);

  TView* back_ = nullptr;
  TView* upper_ = nullptr;
  TView* controls_ = nullptr;
  TView* container_ = nullptr;
  TView* active_ = nullptr;
  TValueSlider* sliders_[3] = {};
  TFixedPoint* fields_[3] = {};
  TPaletteRamp* ramps_[3] = {};
  TPickerRamp* ramp_ = nullptr;
  TFBSelector* selector_ = nullptr;
  int16_t hovered_ = 0;
  int16_t currentMode_ = -1;
  int16_t chosenMode_ = -1;
  bool grayOnly_ = false;
  bool updating_ = false;
  bool targetPending_ = false;
  // The colour the controls show: the paint colours change unseen while the
  // panel is out of view.
  TColorValue shown_;
};

TPickerPanel* GetColorPickerPanel();
// After the active image view changed or the preferences were applied.
void SetPickerPanelMode(bool redrawNow);
// Registers the panel's class and makes the paint colours build it.
void InstallPickerPalette();
