/*
 * Runs the option dialogs of three table-based adjustments and keeps their last values in
 * MapSettingsUnit(). InitItems fills the Threshold and Posterize controls from those remembered
 * values, StoreSettings hands the current value to the command, and only a final store writes it
 * back. Threshold keeps a thumb and a field in step and reads its level from the thumb, while
 * Posterize has just a field. Equalize's question is a plain modal function that returns the
 * answer to its caller.
 */
#include "operations/adjustments/MapDialogs.h"

#include <algorithm>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/Histogram.h"
#include "operations/adjustments/HistogramView.h"
#include "operations/adjustments/TableAdjustments.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kLevelField = FourCC("levl");
constexpr FourCharCode kCountField = FourCC("coun");
constexpr int16_t kWhiteShade = 0;
constexpr int16_t kWholeThumb = 1;

}  // namespace

// ---- Threshold ----

void TThresholdDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  histogram_ = dynamic_cast<THistogramView*>(FindItemOrFail(FourCC("hist")));
  // The returned item isn't needed: the call makes a missing level field fail before the slider is
  // built with that field's key.
  FindItemOrFail(kLevelField);
  slider_ = NewTriangleSlider(this, FourCC("slid"), kLevelField, kWholeThumb, kWhiteShade, 1, 255,
                              MapSettingsUnit().thresholdLevel);
  if (slider_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  SetFixedPointDecimals(kLevelField, 0);
  // The lowest level is 1, as in the slider's range: level 0 would satisfy i >= level for every
  // value and make the whole table white.
  SetFixedPointRange(kLevelField, 1, 255);
  SetFixedPointActive(kLevelField, true);
  SetFixedPointValue(kLevelField, MapSettingsUnit().thresholdLevel, false);
}

int16_t TThresholdDialog::Level() const { return slider_ != nullptr ? int16_t(slider_->GetValue()) : 128; }

void TThresholdDialog::SetLevel(int16_t level, bool redraw) {
  slider_->SetValue(level, redraw, false);
  SetFixedPointValue(kLevelField, level, redraw);
}

int32_t TThresholdDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The thumb and the field follow each other.
  if (code == kSliderChangingEvent && source == slider_) SetFixedPointValue(kLevelField, Level(), true);
  if (code == kFieldValueChangedEvent && source == FindSubView(kLevelField))
    slider_->SetValue(GetFixedPointValue(kLevelField), true, false);
  // The base class gets the event after the other control has followed, so a Level() read there
  // returns the new value.
  return TAdjustmentDialog::DoEvent(code, source, data);
}

void TThresholdDialog::SetTargetView(TRasterView* view) {
  TAdjustmentDialog::SetTargetView(view);
  if (Adjustment() == nullptr || histogram_ == nullptr) return;
  // Luminosity for an indexed, RGB or CMYK composite, lightness for a Lab
  // one, else the sum of the target channels.
  const ChannelMaskBits target = Adjustment()->TargetMask();
  const bool lightnessOnly = LightnessOnlyTarget(*Adjustment()->Document(), target);
  HistogramCounts counts = NewHistogramCounts();
  ComputeHistogram(view, counts, target, true, !lightnessOnly, false);
  histogram_->SetCounts(HistogramSlot(counts, 0), false);
}

void TThresholdDialog::StoreSettings(bool final, TImageOpCommand* command) {
  // The command receives the level on each call, but a call that isn't final leaves the remembered
  // level as it was.
  if (auto* threshold = dynamic_cast<TThresholdCommand*>(command)) threshold->SetLevel(Level());
  if (final) MapSettingsUnit().thresholdLevel = Level();
}

void TThresholdDialog::RequestPreview() {
  // The controls are set first, so a Level() read during the base call returns the remembered
  // level.
  SetLevel(MapSettingsUnit().thresholdLevel, true);
  TAdjustmentDialog::RequestPreview();
}

void TThresholdDialog::LoadLastSettings() { SetLevel(MapSettingsUnit().thresholdLevel, true); }

// ---- Posterize ----

void TPosterizeDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  FindItemOrFail(kCountField);
  SetFixedPointDecimals(kCountField, 0);
  SetFixedPointRange(kCountField, 2, 255);
  SetFixedPointActive(kCountField, true);
  SetFixedPointValue(kCountField, MapSettingsUnit().posterizeLevels, false);
}

int16_t TPosterizeDialog::Levels() {
  const int32_t value = GetFixedPointValue(kCountField);
  // 256 levels change nothing, since BuildPosterizeTable then gives ((i * 256) >> 8) * 255 / 255 =
  // i. Larger entries are cut to it, so 300 becomes 256.
  return value == kNoFieldValue || value <= 0 ? int16_t(256) : int16_t(std::min(value, int32_t(256)));
}

void TPosterizeDialog::StoreSettings(bool final, TImageOpCommand* command) {
  const int16_t levels = Levels();
  if (auto* posterize = dynamic_cast<TPosterizeCommand*>(command)) posterize->SetLevels(levels);
  if (final) MapSettingsUnit().posterizeLevels = levels;
}

void TPosterizeDialog::RequestPreview() {
  SetFixedPointValue(kCountField, MapSettingsUnit().posterizeLevels, true);
  TAdjustmentDialog::RequestPreview();
}

void TPosterizeDialog::LoadLastSettings() { SetFixedPointValue(kCountField, MapSettingsUnit().posterizeLevels, true); }

// ---- Equalize ----

TDialogPosition& EqualizeDialogPosition() {
  static TDialogPosition position(FourCC("equL"));
  return position;
}

bool AskEqualizeWholeImage() {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window = builder != nullptr ? builder->CreateWindowFromTemplate(kEqualizeDialogTemplate, nullptr) : nullptr;
  if (window == nullptr) RaiseFailure(kMemFullErr, 0);
  FailureCleanup closeIt([&] { window->CloseWindow(); });
  auto* dialog = dynamic_cast<TTGDialog*>(window);
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  window->OpenSubviews();
  const FourCharCode cluster = FourCC("whol");
  dialog->FindItemOrFail(cluster);
  // The buttons count from 1: the second stands for the whole image, and the same numbering is
  // read back after the dialog.
  dialog->SelectRadioByKey(cluster, MapSettingsUnit().equalizeWholeImage != 0 ? 2 : 1, false);
  // Cancel leaves by a failure, so the answer is read and remembered only after OK, and closeIt
  // then closes the window.
  EqualizeDialogPosition().PoseModalExpectOK(dialog);
  const bool whole = dialog->GetRadioIndexByKey(cluster) == 2;
  MapSettingsUnit().equalizeWholeImage = whole ? 1 : 0;
  // Unregistered before the ordinary close, so that the cleanup can't close the window a second
  // time.
  closeIt.Unregister();
  window->CloseWindow();
  return whole;
}
