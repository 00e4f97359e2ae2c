#pragma once
// The Levels dialog (template 1760): the histogram of the channel being
// edited, the input thumbs (black, gamma, white) and the output thumbs
// (black, white) with their fields, the channel popup, Auto (automatic
// levels; Alt opens the clipping options), the settings files '8BLS', and
// the levels eyedroppers' target colours.
#include <cstdint>

#include "framework/controls/TriangleSlider.h"
#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/Histogram.h"
#include "operations/adjustments/Levels.h"

class TBandRamp;
class THistogramView;
class TLevelsDialog;
class TPopup;
class TStaticText;

constexpr int16_t kLevelsDialogTemplate = 1760;
constexpr int16_t kAutoLevelsOptionsTemplate = 2270;

// The gamma thumb: a position between its range's ends stands for the
// gamma that maps that input level to the middle of the output.
class TLevelsGammaSlider : public TValueSlider {
 public:
  // The range (input black + 1 .. input white - 1), keeping the gamma.
  void SetGammaRange(int16_t low, int16_t high, bool redraw);
  void SetGamma(int16_t gamma, bool redraw);
  int16_t Gamma() const { return gamma_; }
  // The gamma of a position, and the position of a gamma.
  int16_t GammaAt(int32_t position) const;
  int32_t PositionOfGamma(int16_t gamma) const;
  void GetRange(int32_t& first, int32_t& last) const override;
  // A moved thumb takes the gamma of its position.
  void TakePosition();

 private:
  int16_t low_ = 1;
  int16_t high_ = 254;
  int16_t gamma_ = 100;
};

// The input thumbs keep black at least 2 below white and the gamma
// thumb between them.
class TLevelsSliderSet : public TSliderSet {
 public:
  void ConstrainPosition(TTriangleSlider* slider, int32_t& position) override;
};

class TLevelsDialog : public TAdjustmentDialog {
 public:
  ~TLevelsDialog() override;
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool DoIdle(int phase) override;
  using TAdjustmentDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  bool SettingsValid() override;
  void RequestPreview() override;
  void LoadLastSettings() override;
  void Close() override;
  // The eyedropper, unless it or one of the point tools is the tool.
  void SelectSamplingTool() override;
  void SetBlackWhiteTarget(bool isBlack, const TColorValue& colour) override;
  void SetGrayTarget(const TColorValue& colour) override;
  void DoLoad(bool optionDown) override;
  void DoSave(bool optionDown) override;

  // Automatic levels into the records (what the Auto button does); an
  // undoable step takes it back.
  void RunAuto();
  // Chooses the popup's entry (0-based) and shows it.
  void ChooseEntry(int16_t index);
  // Shows the entry: its histogram and the current record in the controls.
  void ShowEntry();

  const LevelsRecords& Records() const { return records_; }
  LevelsRecords& MutableRecords() { return records_; }
  int16_t RecordIndex() const { return recordIndex_; }
  int16_t HistogramIndex() const { return histogramIndex_; }
  bool Combined() const { return combined_; }
  bool SingleChannel() const { return singleChannel_; }
  int32_t ClippingDisplay() const { return clipping_; }
  const CountedString& FileName() const { return fileName_; }
  // The entries the popup offers.
  int16_t EntryCount() const { return entries_; }
  THistogramView* Histogram() const { return histogram_; }

  // The thumbs and fields follow the current record.
  void ShowRecord(bool redraw);

 private:
  int16_t RecordOfEntry(int16_t index) const;
  // The colour channels of the composite (3 for indexed images).
  int16_t CompositeChannels() const;
  bool EntryIsComposite() const;
  // The slot of channel k (0-based) of the composite in the counts.
  const int32_t* ChannelCounts(int16_t k) const;
  // The grey point is for the colour composite: elsewhere it is dimmed (and
  // the eyedropper takes over from it).
  void EnableGrayPoint();
  void TakeInputThumbs();
  void TakeFields(THandlerNode* source);
  using TAdjustmentDialog::Changed;
  void Changed();
  static void SwapRecords(void* dialog);

  LevelsRecords records_{};
  LevelsRecords previous_{};
  HistogramCounts counts_;
  HistogramCounts composite_;
  ChannelMaskBits target_ = 0;
  bool indexed_ = false;
  bool combined_ = false;
  bool singleChannel_ = false;
  int16_t histogramIndex_ = 0;
  int16_t recordIndex_ = 0;
  int16_t entries_ = 0;
  int32_t clipping_ = kNoClipping;
  CountedString fileName_;
  THistogramView* histogram_ = nullptr;
  TLevelsSliderSet* input_ = nullptr;
  TSliderSet* output_ = nullptr;
  TValueSlider* inputBlack_ = nullptr;
  TLevelsGammaSlider* gamma_ = nullptr;
  TValueSlider* inputWhite_ = nullptr;
  TValueSlider* outputBlack_ = nullptr;
  TValueSlider* outputWhite_ = nullptr;
  TPopup* band_ = nullptr;
  TStaticText* channel_ = nullptr;
  TBandRamp* ramp_ = nullptr;
  bool updating_ = false;
};

// The clipping shares of automatic levels in a small dialog (template
// 2270); Cancel changes nothing and raises the silent failure.
void RunAutoLevelsOptions();
