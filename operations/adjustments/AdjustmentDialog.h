#pragma once
// The base of the adjustment dialogs (brightness/contrast, colour balance,
// hue/saturation, levels, threshold, posterize) on the live-preview dialog.
// It adds the display-ramp preview (with the 'prev' box off and the
// preference for it on, the adjusted tables go into the screen's colour
// ramp at once instead of recomputing pixels), colours sampled in the image
// shown through the adjustment as the paint colour, and the black, gray and
// white target colours of the levels eyedroppers. TSamplePatch shows a
// sample through the adjustment.
#include <cstdint>
#include <functional>

#include "color/ColorPatch.h"
#include "color/ColorValue.h"
#include "operations/PreviewFilterDialog.h"
#include "operations/adjustments/AdjustmentCommand.h"

// The screen's colour ramp as the ramp preview reaches it: which kind of
// ramp device shows the view (0 none, 1 palette, 2 an 8-bit ramp, 3 a
// gamma table; the state found is kept for the restore), its current ramp
// (3 x 256 levels), loading a ramp (false when it cannot), and putting the
// found state back. Without a loadable ramp on the display the preview
// never starts.
struct DisplayRampServices {
  std::function<int16_t(TView* view)> findRampDevice;
  std::function<void(ColorTableRows& ramp)> readRamp;
  std::function<bool(const ColorTableRows& ramp)> loadRamp;
  std::function<void()> restoreRamp;
};
DisplayRampServices& GetDisplayRampServices();

class TAdjustmentDialog : public TPreviewFilterDialog {
 public:
  TAdjustmentDialog();

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Redraw(int16_t kind) override;
  void Close() override;
  bool TakeSampledColor(const void* colour, bool flag) override;
  // An adjustment dialog keeps the current tool.
  void SelectSamplingTool() override {}
  void OpenDialog() override;
  void RequestPreview() override;
  void SetCommand(TImageOpCommand* command) override;
  using TPreviewFilterDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;
  void ResumePreview() override;
  void PausePreview() override;

  // False when the ramp preview (or a palette) already shows the
  // adjustment and pixel work can be skipped.
  virtual bool PreviewsPixels();
  virtual void SetBlackWhiteTarget(bool isBlack, const TColorValue& colour) {
    (void)isBlack;
    (void)colour;
  }
  virtual void SetGrayTarget(const TColorValue& colour) { (void)colour; }
  virtual void SetSampleColor(const TColorValue& colour);
  // The remembered last settings into the controls (Alt at the menu).
  virtual void LoadLastSettings() {}

  // Passes a colour through the adjustment: RGB (space 0) through the three
  // colour channels, gray (space 8) through the first target channel; any
  // other space unchanged.
  void AdjustColor(TColorValue& colour, int16_t space);
  void UpdateRampPreview();
  void EndRampPreview();
  // The sample, adjusted, as the paint colour the picker edits.
  void ShowSampleAsPaintColor(bool forced);

  TAdjustmentCommand* Adjustment() const { return adjustment_; }
  int32_t DocumentMode() const { return imageMode_; }
  int16_t FirstTargetChannel() const { return firstTarget_; }
  int16_t RampKind() const { return rampKind_; }
  bool SampleValid() const { return sampleValid_; }
  using TPreviewFilterDialog::SampleColor;
  const TColorValue& SampleColor() const { return sample_; }
  // The colour space samples are adjusted in: gray for a gray document, RGB
  // for RGB and indexed ones, else none.
  int16_t SampleSpace() const;

 protected:
  bool RampPreviewAllowed() const;
  void BeginRampPreview();

 private:
  TAdjustmentCommand* adjustment_ = nullptr;
  int32_t imageMode_ = 0;
  int16_t firstTarget_ = 0;
  bool sampleValid_ = false;
  TColorValue sample_;
  ColorTableRows baseLevels_{};
  int16_t rampKind_ = 0;
  int32_t displayKind_ = 0;
};

// The adjustment dialog that is open (none).
TAdjustmentDialog* CurrentAdjustmentDialog();

// A colour patch that shows its colour through its dialog's adjustment
// while pixels are previewed; a colour picked on it is only remembered.
class TSamplePatch : public TColorPatch {
 public:
  TSamplePatch();
  // Draws the colour as GetColor answers it.
  void Draw(const LongRect& rect) override;
  void GetColor(TColorValue& colour) const override;
  void SetColor(const TColorValue& colour) override;
  // The owner and the colour kind (0 RGB, 8 gray, other kinds as given).
  void SetOwner(TAdjustmentDialog* owner, int16_t kind);
  void StoreColor(const TColorValue& colour, bool redraw);
  const TColorValue& PickedColor() const { return picked_; }

 private:
  TColorValue sample_ = TColorValue::RGB8(0, 0, 0);
  TColorValue picked_;
  int16_t kind_ = 0;
  TAdjustmentDialog* owner_ = nullptr;
};

// The eyedropper of the black (0), gray (1) or white (2) point delivers a
// colour sampled in the image to the open adjustment dialog.
void SetTargetColorView(int16_t which, const TColorValue& colour);
// The colour picker on the automatic-levels target colour of that kind.
void PickTargetColor(int16_t which);

// Registers the classes of the adjustment dialogs and the Histogram
// dialog's unit.
void InstallAdjustmentDialogs();
