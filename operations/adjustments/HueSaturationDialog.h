#pragma once
// The Hue/Saturation dialog (template 1800): hue, saturation and lightness
// edit sliders for the master band or one of six colour bands, the colorize
// mode, the patches of the six band colours and of the last sample, both
// shown through the adjustment, and the settings files '8BHA'.
#include <array>
#include <cstdint>

#include "framework/views/View.h"
#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/AdjustmentSettings.h"

class TCheckBox;
class TEditSlider;
class TRadioCluster;
class TStaticText;

constexpr int16_t kHueSaturationDialogTemplate = 1800;

// The six band colours (or six grays while colorizing) side by side along
// the view's longer side, each passed through the owner's adjustment while
// pixels are previewed.
class TColorPatchArray : public TView {
 public:
  void Draw(const LongRect& rect) override;
  // Kinds 0 (RGB) and 2 (CMYK) show six patches, kind 7 four.
  void SetOwner(TAdjustmentDialog* owner, int16_t kind);
  void SetColors(bool colorize);
  int16_t PatchCount() const { return count_; }
  int16_t PatchSize() const { return size_; }
  const TColorValue& PatchColor(int n) const { return colours_[size_t(n)]; }
  // The colour patch n shows.
  TColorValue ShownColor(int n) const;

 private:
  TAdjustmentDialog* owner_ = nullptr;
  int16_t kind_ = 0;
  bool colorize_ = false;
  int16_t count_ = 6;
  int16_t size_ = 0;
  std::array<TColorValue, 6> colours_{};
};

class THueSaturationDialog : public TAdjustmentDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  using TAdjustmentDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;
  void SetCommand(TImageOpCommand* command) override;
  void RequestPreview() override;
  void LoadLastSettings() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  // OK with the neutral record changes nothing.
  bool SettingsValid() override;
  bool PreviewsPixels() override;
  void ResumePreview() override;
  void PausePreview() override;
  void SetSampleColor(const TColorValue& colour) override;
  void DoLoad(bool optionDown) override;
  void DoSave(bool optionDown) override;

  // 0 the master band, 1..6 the colour bands.
  void ShowBand();
  void SetBand(int16_t band);
  // Colorizing, or the bands again.
  void SwitchMode();
  const HueSaturationRecord& Record() const { return record_; }
  int16_t Band() const { return band_; }
  // The record as the command takes it: the colorize values in degrees and
  // percent, as the fields show them.
  HueSaturationRecord CommandRecord() const;

 private:
  void RedrawPatches();
  int16_t& Entry(int which);

  HueSaturationRecord record_;
  int16_t band_ = 0;
  CountedString fileName_;
  std::array<TEditSlider*, 3> sliders_{};
  TRadioCluster* bands_ = nullptr;
  TCheckBox* colorize_ = nullptr;
  TSamplePatch* sample_ = nullptr;
  TColorPatchArray* patches_ = nullptr;
  TStaticText* left_ = nullptr;
  TStaticText* right_ = nullptr;
  bool updating_ = false;
};
