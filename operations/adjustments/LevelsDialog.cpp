/*
 * Runs a dialog in which the user sets levels records by thumbs, number fields, an automatic step,
 * colour samples or a settings file. The shared state is records_: the input handlers write the
 * current record, recordIndex_, and bring the other controls into line, ShowEntry and ShowRecord
 * set the controls from it, and StoreSettings hands it to the command. InitItems has to find and
 * create the controls first; SetTargetView then works out the entries and their histograms. While
 * the code itself changes controls, updating_ is set so that their events are not taken for the
 * user's input.
 */
#include "operations/adjustments/LevelsDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/commands/SwapCallbackCommand.h"
#include "framework/controls/BandRamp.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/views/ViewBuilder.h"
#include "formats/SettingsFiles.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/AutoLevels.h"
#include "operations/adjustments/HistogramView.h"
#include "appframe/MenuEditing.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kLevelsFile = FourCC("8BLS");
constexpr uint16_t kFailureTexts = 1001;
constexpr uint16_t kLoadFailure = 66;
constexpr uint16_t kSaveFailure = 67;
constexpr uint16_t kSavePrompt = 74;
constexpr size_t kLongestSettingsName = 31;
constexpr int16_t kThreeChannelSpan = 16;
constexpr int16_t kOneChannelSpan = 2;
// Thumb shades: white, gray, black.
constexpr int16_t kWhiteShade = 0, kGrayShade = 1, kBlackShade = 2;
constexpr int16_t kWholeThumb = 1;
// In this order the fields hold input black, gamma, input white, output black and output white;
// the switch in TakeFields depends on it.
constexpr FourCharCode kFields[5] = {FourCC("lev0"), FourCC("lev1"), FourCC("lev2"), FourCC("lev3"),
                                     FourCC("lev4")};

// The open levels dialog: the undoable Auto step reaches it only while it
// is open.
TLevelsDialog* gOpenLevelsDialog = nullptr;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would cut the
// fraction off.
int64_t RoundAway(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }

// A pair holds the output level first and the input level second; the gamma is not part of it.
LevelsPair LowPair(const TLevelsRecord& r) { return {r.outputBlack, r.inputBlack}; }
LevelsPair HighPair(const TLevelsRecord& r) { return {r.outputWhite, r.inputWhite}; }

// Gives null while the service is not set, so callers have to check the result.
TTool* EyedropperTool() {
  const auto& tool = GetToolServices().eyedropperTool;
  return tool ? tool() : nullptr;
}

// The dialog asks for targets 0 to 2; target 1 is the gray point.
TTool* PointTool(int16_t target) {
  const auto& tool = GetToolServices().pointTool;
  return tool ? tool(target) : nullptr;
}

}  // namespace

// ---- The gamma thumb ----

void TLevelsGammaSlider::SetGammaRange(int16_t low, int16_t high, bool redraw) {
  // The gamma keeps its value and the thumb moves to the place that value has in the new range. If
  // high is below low, the range shrinks to the single position low.
  low_ = low;
  high_ = std::max(low, high);
  SetPosition(PositionOfGamma(gamma_), redraw);
}

void TLevelsGammaSlider::SetGamma(int16_t gamma, bool redraw) {
  gamma_ = std::clamp<int16_t>(gamma, 10, 999);
  SetPosition(PositionOfGamma(gamma_), redraw);
}

int32_t TLevelsGammaSlider::PositionOfGamma(int16_t gamma) const {
  int32_t g = std::clamp<int32_t>(gamma, 10, 999);
  if (g > 998) g = 999;
  // The middle is rounded up: a range of 1..254 gives 1 + 254 / 2 = 128. GammaAt uses the same
  // middle, so 100 survives the way to a position and back.
  if (g == 100) return low_ + (high_ - low_ + 1) / 2;
  // The thumb's share of the range is 1 / 2^(gamma / 100), so a higher gamma lies further left: in
  // 1..254, gamma 200 gives 1 + 253 / 4, rounded to 64.
  const int32_t position = low_ + int32_t(RoundAway((high_ - low_) / std::pow(2.0, g / 100.0)));
  return std::clamp<int32_t>(position, low_, high_);
}

int16_t TLevelsGammaSlider::GammaAt(int32_t position) const {
  // One position on either side of the middle also counts as 100, so that the neutral gamma is
  // easy to hit: 127 to 129 in a range of 1..254.
  if (std::abs(position - (low_ + high_ + 1) / 2) <= 1) return 100;
  return std::clamp<int16_t>(GammaFromMidpoint(low_, position, high_), 10, 999);
}

void TLevelsGammaSlider::GetRange(int32_t& first, int32_t& last) const {
  first = low_;
  last = high_;
}

// Needed after a drag: until gamma_ follows the thumb, the next SetGammaRange would put the thumb
// back where the old gamma belongs.
void TLevelsGammaSlider::TakePosition() { gamma_ = GammaAt(Position()); }

void TLevelsSliderSet::ConstrainPosition(TTriangleSlider* slider, int32_t& position) {
  // Sliders 1, 2 and 3 are taken as black, gamma and white, the order in which InitItems creates
  // them; another order there would mix up the limits. Black and white stay 2 apart and gamma
  // strictly between them, so with black 100 and white 102 gamma can stand at 101 alone.
  TTriangleSlider* black = GetSlider(1);
  TTriangleSlider* gamma = GetSlider(2);
  TTriangleSlider* white = GetSlider(3);
  if (black == nullptr || gamma == nullptr || white == nullptr) return;
  if (slider == black)
    position = std::min(position, white->Position() - 2);
  else if (slider == white)
    position = std::max(position, black->Position() + 2);
  else if (slider == gamma)
    position = std::clamp(position, black->Position() + 1, std::max(black->Position() + 1, white->Position() - 1));
}

// ---- Set-up ----

TLevelsDialog::~TLevelsDialog() {
  // Clearing the pointer stops an Auto step that is undone later from reaching a deleted dialog.
  // The comparison leaves another dialog's registration alone.
  if (gOpenLevelsDialog == this) gOpenLevelsDialog = nullptr;
}

void TLevelsDialog::Close() {
  // EnableGrayPoint may have disabled this tool, which is not the dialog's own and would otherwise
  // stay disabled after closing.
  if (TTool* gray = PointTool(1)) gray->SetEnabled(true);
  TAdjustmentDialog::Close();
}

void TLevelsDialog::SelectSamplingTool() {
  TTool* tool = SelectedTool();
  // The eyedropper and the three point tools all work with this dialog, so a choice among them is
  // kept; with another tool the base class decides.
  if (tool != nullptr && tool == EyedropperTool()) return;
  for (int16_t target = 0; target < 3; ++target)
    if (tool != nullptr && tool == PointTool(target)) return;
  TTGDialog::SelectSamplingTool();
}

void TLevelsDialog::EnableGrayPoint() {
  TTool* gray = PointTool(1);
  if (gray == nullptr) return;
  // The gray point sets gammas of the colour channels together, so it is offered for the composite
  // and its colour channels and not for entries after them. If it is the selected tool when it
  // becomes unusable, the eyedropper takes over.
  const bool usable = combined_ && histogramIndex_ <= CompositeChannels();
  gray->SetEnabled(usable);
  if (!usable && SelectedTool() == gray) SelectTool(EyedropperTool());
}

void TLevelsDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  // From here on SwapRecords can act on this dialog.
  gOpenLevelsDialog = this;
  histogram_ = dynamic_cast<THistogramView*>(FindItemOrFail(FourCC("hist")));
  input_ = dynamic_cast<TLevelsSliderSet*>(FindItemOrFail(FourCC("isld")));
  output_ = dynamic_cast<TSliderSet*>(FindItemOrFail(FourCC("osld")));
  band_ = dynamic_cast<TPopup*>(FindSubView(FourCC("band")));
  channel_ = dynamic_cast<TStaticText*>(FindSubView(FourCC("chan")));
  ramp_ = dynamic_cast<TBandRamp*>(FindSubView(FourCC("ramp")));
  if (histogram_ == nullptr || input_ == nullptr || output_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  for (FourCharCode field : kFields) FindItemOrFail(field);
  // Black, gamma and white must be created in this order, because ConstrainPosition finds them by
  // number.
  inputBlack_ = NewTriangleSlider(this, FourCC("isld"), kNoFourCC, kWholeThumb, kBlackShade, 0, 255, 0);
  gamma_ = new TLevelsGammaSlider;
  input_->AddSlider(gamma_);
  gamma_->InitTriangleSlider(input_, nullptr, kWholeThumb, kGrayShade, 0, CountedString(), 0, 255, 128);
  inputWhite_ = NewTriangleSlider(this, FourCC("isld"), kNoFourCC, kWholeThumb, kWhiteShade, 0, 255, 255);
  outputBlack_ = NewTriangleSlider(this, FourCC("osld"), kNoFourCC, kWholeThumb, kBlackShade, 0, 255, 0);
  outputWhite_ = NewTriangleSlider(this, FourCC("osld"), kNoFourCC, kWholeThumb, kWhiteShade, 0, 255, 255);
  for (FourCharCode field : kFields) {
    SetFixedPointDecimals(field, 0);
    SetFixedPointActive(field, true);
  }
  // The gamma field shows hundredths with two decimals, so 10..999 reads as 0.10..9.99. Fields 0
  // and 2 get no range here because their limits depend on each other's values; ShowRecord sets
  // them.
  SetFixedPointDecimals(kFields[1], 2);
  SetFixedPointRange(kFields[1], 10, 999);
  SetFixedPointRange(kFields[3], 0, 255);
  SetFixedPointRange(kFields[4], 0, 255);
  ResetLevelsRecords(records_, -1);
  previous_ = records_;
  ShowRecord(false);
}

int16_t TLevelsDialog::CompositeChannels() const {
  // The colour table has three colours whatever the document's own channel count is. Without an
  // adjustment the result is 0.
  if (indexed_) return 3;
  return Adjustment() != nullptr ? ModeColorChannels(Adjustment()->Document()->Mode()) : 0;
}

// Turns an entry of the popup, counted from 0, into a record number. With a composite, entry 0 is
// the master. Otherwise the entry picks a channel of the target mask, counted from 1: with
// channels 1 and 3 targeted and no composite, entry 1 is the second, channel 3, and so record 4.
int16_t TLevelsDialog::RecordOfEntry(int16_t h) const {
  if (indexed_) {
    // Entries 0 to 3 are the master and the colour table's three colours, which together stand for
    // channel 0. Entry 4 is therefore the second targeted channel; if that is channel 1, it gets
    // record 3 + 1 = 4, as in the command's ChannelTable.
    if (combined_) return h <= 3 ? h : int16_t(3 + NthChannelInMask(int16_t(h - 2), target_));
    return int16_t(3 + NthChannelInMask(int16_t(h + 1), target_));
  }
  if (combined_ && h == 0) return 0;
  return int16_t(1 + NthChannelInMask(combined_ ? h : int16_t(h + 1), target_));
}

// True for the composite entry and also for the colour channels in it: in RGB, records 0 to 3.
// Auto and the black and white points then work on the channels together even when one of them is
// shown.
bool TLevelsDialog::EntryIsComposite() const { return combined_ && recordIndex_ <= CompositeChannels(); }

const int32_t* TLevelsDialog::ChannelCounts(int16_t k) const {
  if (counts_.empty()) return nullptr;
  // Slot 0 holds the composite and the colour table's colours follow it.
  if (indexed_) return combined_ ? HistogramSlot(counts_, 1 + k) : nullptr;
  if (!ChannelInMask(k, target_)) return nullptr;
  // The k-th channel's place among the targeted ones.
  int16_t place = 0;
  // Slots exist for targeted channels alone: with a composite and channels 0 and 2 targeted,
  // channel 2 has one targeted channel before it and so lies in slot 2.
  for (int16_t c = 0; c < k; ++c) place = int16_t(place + (ChannelInMask(c, target_) ? 1 : 0));
  return HistogramSlot(counts_, (combined_ ? 1 : 0) + place);
}

void TLevelsDialog::SetTargetView(TRasterView* view) {
  TAdjustmentDialog::SetTargetView(view);
  if (Adjustment() == nullptr) return;
  TImageDocument* document = Adjustment()->Document();
  const ImageMode mode = document->Mode();
  target_ = Adjustment()->TargetMask();
  // A composite is wanted for an indexed document, or when more than one of the colour channels of
  // an RGB or CMYK document is targeted.
  indexed_ = mode == kModeIndexed;
  const bool wish = indexed_ || ((mode == kModeRGB || mode == kModeCMYK) &&
                                 CountBits(target_ & ModeCompositeMask(mode)) > 1);
  counts_ = NewHistogramCounts();
  ComputeHistogram(view, counts_, target_, false, wish, false);
  combined_ = PlanHistogram(mode, target_, false, wish).FirstSlotTaken() || wish;
  // This also decides how settings files are loaded and saved. An indexed document with a
  // composite has a single targeted channel bit at times, but still several entries.
  singleChannel_ = CountBits(target_) == 1 && !(indexed_ && combined_);
  // An indexed document adds 2 because one channel bit stands for three colours: with that channel
  // alone the count is 1 + 2 + 1 = 4. RGB with its three channels gives 3 + 0 + 1 = 4.
  entries_ = int16_t(CountBits(target_) + (indexed_ ? 2 : 0) + (combined_ ? 1 : 0));
  TView* cluster = FindSubView(FourCC("pclu"));
  if (singleChannel_) {
    if (cluster != nullptr) cluster->SetShown(false, false);
    if (band_ != nullptr) band_->SetShown(false, false);
    if (channel_ != nullptr) {
      CountedString text, name;
      // The channel's name is added to the text already in the item.
      channel_->GetText(text);
      document->GetChannelName(FirstChannelInMask(target_), name);
      channel_->SetText(CountedString(text.ToString() + name.ToString()), false);
    }
  } else {
    if (channel_ != nullptr) channel_->SetShown(false, false);
    if (auto* menu = band_ != nullptr ? static_cast<MenuRecord*>(band_->GetMenu()) : nullptr) {
      // The menu is rebuilt in the order of the entries, composite first, so that item n is entry
      // n - 1; ChooseEntry and the digit keys depend on it.
      DeleteMenuItemsFrom(menu, 1);
      if (combined_) {
        CountedString name;
        document->GetChannelName(document->CompositeChannel(), name);
        MenuAppendItem(menu, name);
      }
      AppendChannelMenuItems(menu, document, target_, indexed_);
      band_->SetMaximum(MenuItemCount(menu), false);
      band_->SetMenu(menu, 1);
      band_->SetCurrentItem(1, true);
    }
  }
  histogramIndex_ = 0;
  // RecordOfEntry reads target_, indexed_ and combined_, so it can be asked only after these are
  // set.
  recordIndex_ = RecordOfEntry(0);
  ShowEntry();
}

// ---- Showing ----

void TLevelsDialog::ShowEntry() {
  EnableGrayPoint();
  // Without counts there is no histogram to draw, but the thumbs and fields still show the record.
  if (histogram_ == nullptr || counts_.empty()) {
    ShowRecord(true);
    return;
  }
  const int32_t* counts = HistogramSlot(counts_, histogramIndex_);
  if (histogramIndex_ == 0 && combined_) {
    // The composite as the channels' records map them.
    composite_.assign(256, 0);
    for (int16_t k = 1; k <= CompositeChannels(); ++k) {
      const int32_t* channel = ChannelCounts(int16_t(k - 1));
      if (channel == nullptr) continue;
      uint8_t table[256];
      LevelsTable(records_[size_t(k)], table);
      // Each count moves to the level the channel's table gives: 40 pixels at level 30, mapped to
      // 10, add 40 to composite_[10]. Channels that are not targeted have no counts and are
      // skipped above.
      for (int i = 0; i < 256; ++i) composite_[table[i]] += channel[i];
    }
    counts = composite_.data();
  }
  histogram_->SetCounts(counts, true);
  if (ramp_ != nullptr && Adjustment() != nullptr) {
    // The ramp takes -1 for the master record and otherwise the channel number, one less than the
    // record's.
    const int16_t band = recordIndex_ == 0 ? int16_t(-1) : int16_t(recordIndex_ - 1);
    ramp_->SetBandAndMode(int16_t(Adjustment()->Document()->Mode()), band, true);
  }
  ShowRecord(true);
}

void TLevelsDialog::ShowRecord(bool redraw) {
  if (inputBlack_ == nullptr) return;
  // Setting the fields and thumbs can send change events; with updating_ set, DoEvent does not
  // write them back into the record.
  updating_ = true;
  const TLevelsRecord& r = records_[size_t(recordIndex_)];
  // The clamped values go to the controls and leave the record itself unchanged. A white below
  // black + 2 would turn the gamma range and the field limits inside out.
  const int16_t black = std::clamp<int16_t>(r.inputBlack, 0, 253);
  const int16_t white = std::clamp<int16_t>(r.inputWhite, int16_t(black + 2), 255);
  inputBlack_->SetValue(black, redraw, false);
  inputWhite_->SetValue(white, redraw, false);
  // The range has to come before the gamma, since SetGamma places the thumb within the current
  // range. With black 20 and white 200 it runs from 21 to 199.
  gamma_->SetGammaRange(int16_t(black + 1), int16_t(white - 1), false);
  gamma_->SetGamma(r.gamma, redraw);
  outputBlack_->SetValue(r.outputBlack, redraw, false);
  outputWhite_->SetValue(r.outputWhite, redraw, false);
  // The limits go in before the values and keep the points 2 apart: with black 20 and white 200,
  // the black field takes 0..198 and the white field 22..255.
  SetFixedPointRange(kFields[0], 0, white - 2);
  SetFixedPointRange(kFields[2], black + 2, 255);
  SetFixedPointValue(kFields[0], black, redraw);
  SetFixedPointValue(kFields[1], r.gamma, redraw);
  SetFixedPointValue(kFields[2], white, redraw);
  SetFixedPointValue(kFields[3], r.outputBlack, redraw);
  SetFixedPointValue(kFields[4], r.outputWhite, redraw);
  if (redraw) {
    input_->InvalidateRect(input_->GetExtent());
    output_->InvalidateRect(output_->GetExtent());
  }
  updating_ = false;
}

void TLevelsDialog::ChooseEntry(int16_t index) {
  // Choosing the entry already shown does nothing, so its histogram is not built again.
  if (index < 0 || index >= entries_ || index == histogramIndex_) return;
  histogramIndex_ = index;
  recordIndex_ = RecordOfEntry(index);
  ShowEntry();
}

void TLevelsDialog::Changed() {
  // The composite's histogram follows the channels' records.
  if (histogramIndex_ == 0 && combined_) ShowEntry();
}

// ---- Events ----

void TLevelsDialog::TakeInputThumbs() {
  TLevelsRecord& r = records_[size_t(recordIndex_)];
  r.inputBlack = int16_t(inputBlack_->GetValue());
  r.inputWhite = int16_t(inputWhite_->GetValue());
  r.outputBlack = int16_t(outputBlack_->GetValue());
  r.outputWhite = int16_t(outputWhite_->GetValue());
  // Moving an end point keeps the gamma and shifts its thumb to the matching place in the new
  // range. The value is then read from Gamma() and not from the position, which would round it.
  gamma_->SetGammaRange(int16_t(r.inputBlack + 1), int16_t(r.inputWhite - 1), true);
  r.gamma = gamma_->Gamma();
  updating_ = true;
  SetFixedPointRange(kFields[0], 0, r.inputWhite - 2);
  SetFixedPointRange(kFields[2], r.inputBlack + 2, 255);
  SetFixedPointValue(kFields[0], r.inputBlack, true);
  SetFixedPointValue(kFields[1], r.gamma, true);
  SetFixedPointValue(kFields[2], r.inputWhite, true);
  SetFixedPointValue(kFields[3], r.outputBlack, true);
  SetFixedPointValue(kFields[4], r.outputWhite, true);
  updating_ = false;
  Changed();
}

void TLevelsDialog::TakeFields(THandlerNode* source) {
  TLevelsRecord& r = records_[size_t(recordIndex_)];
  for (int n = 0; n < 5; ++n) {
    // Just the field that sent the event is read; the other values of the record stay as they are.
    if (source != FindSubView(kFields[n])) continue;
    const int16_t value = int16_t(GetFixedPointValue(kFields[n]));
    switch (n) {
      case 0: r.inputBlack = value; break;
      case 1: r.gamma = value; break;
      case 2: r.inputWhite = value; break;
      case 3: r.outputBlack = value; break;
      default: r.outputWhite = value; break;
    }
  }
  updating_ = true;
  // The limits of the black and white fields depend on each other, so both are renewed whichever
  // field changed.
  SetFixedPointRange(kFields[0], 0, r.inputWhite - 2);
  SetFixedPointRange(kFields[2], r.inputBlack + 2, 255);
  inputBlack_->SetValue(r.inputBlack, true, false);
  inputWhite_->SetValue(r.inputWhite, true, false);
  gamma_->SetGammaRange(int16_t(r.inputBlack + 1), int16_t(r.inputWhite - 1), false);
  gamma_->SetGamma(r.gamma, true);
  outputBlack_->SetValue(r.outputBlack, true, false);
  outputWhite_->SetValue(r.outputWhite, true, false);
  input_->InvalidateRect(input_->GetExtent());
  output_->InvalidateRect(output_->GetExtent());
  updating_ = false;
  Changed();
}

int32_t TLevelsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The two input thumbs alone can bring up the clipping display.
  const bool inputEnd = source != nullptr && (source == inputBlack_ || source == inputWhite_);
  if (code == kSliderChangingEvent && !updating_) {
    if (source == gamma_) {
      // The drag changed the position, so the gamma is worked out from it before it is stored and
      // shown.
      gamma_->TakePosition();
      records_[size_t(recordIndex_)].gamma = gamma_->Gamma();
      updating_ = true;
      SetFixedPointValue(kFields[1], gamma_->Gamma(), true);
      updating_ = false;
      Changed();
    } else if (inputEnd || source == outputBlack_ || source == outputWhite_) {
      TakeInputThumbs();
    }
  }
  // With Alt held, dragging or holding an input thumb shows the levels it clips. With ramp kind 3
  // this is limited to records 0 to 3. The preview restarts only when the kind of clipping
  // changes, not at every step of the drag.
  if (inputEnd && (code == kSliderChangingEvent || code == kSliderSettledEvent || code == kSliderHeldEvent) &&
      QueryAltKeyState() && (RampKind() == 1 || (RampKind() == 3 && recordIndex_ < 4))) {
    const int32_t clipping = source == inputBlack_ ? kBlackClipping : kWhiteClipping;
    if (clipping != clipping_) {
      clipping_ = clipping;
      RestartPreview();
      UpdateRampPreview();
    }
  }
  if (inputEnd && code == kSliderReleasedEvent) {
    if (clipping_ != kNoClipping) {
      clipping_ = kNoClipping;
      RestartPreview();
      UpdateRampPreview();
    }
    // Setting a point by hand takes the dialog back to the eyedropper.
    if (TTool* eyedropper = EyedropperTool(); eyedropper != nullptr && SelectedTool() != eyedropper)
      SelectTool(eyedropper);
  }
  if (code == kFieldValueChangedEvent && !updating_) TakeFields(source);
  // Popup items count from 1 and entries from 0.
  if (code == kPopupChoiceEvent && band_ != nullptr && source == band_) ChooseEntry(int16_t(band_->GetCurrentItem() - 1));
  if (code == kButtonHitEvent && source != nullptr && source == FindSubView(FourCC("auto"))) {
    // Alt turns the button into a way to the options. IgnoreFailure keeps a failure there, such as
    // the dialog ending without OK, from leaving the event handler.
    if (QueryAltKeyState()) {
      IgnoreFailure([] { RunAutoLevelsOptions(); });
    } else {
      RunAuto();
    }
  }
  if ((code == kControlKeyEventCode || code == kKeyDownEventCode) && data != nullptr && band_ != nullptr &&
      band_->IsShown()) {
    // A digit chooses an entry of the channel popup.
    const char key = char(static_cast<const EventRecord*>(data)->CharacterCode());
    if (key >= '0' && key <= '9') {
      // Digit 1 is the first channel whether or not there is a composite. With one, '0' gives item
      // 1, the composite, and '1' item 2; without one, '0' gives item 0, which is refused and goes
      // on to the base class.
      const int16_t item = int16_t(key - '0' + (combined_ ? 1 : 0));
      if (item >= 1 && item <= entries_) {
        band_->SetCurrentItem(item, true);
        ChooseEntry(int16_t(item - 1));
        return 1;
      }
    }
  }
  return TAdjustmentDialog::DoEvent(code, source, data);
}

bool TLevelsDialog::DoIdle(int phase) {
  // Ends a clipping display that is still on at idle time even if no release event has done so.
  if (phase == 0 && clipping_ != kNoClipping) {
    clipping_ = kNoClipping;
    RestartPreview();
    UpdateRampPreview();
  }
  return TAdjustmentDialog::DoIdle(phase);
}

// ---- Settings ----

void TLevelsDialog::StoreSettings(bool final, TImageOpCommand* command) {
  // A command of another type is passed over. The clipping state travels with the records, so a
  // restarted preview shows it. At the final call the records also become those LoadLastSettings
  // brings back.
  if (auto* levels = dynamic_cast<TLevelsCommand*>(command)) levels->SetSettings(records_, clipping_, recordIndex_);
  if (final) LevelsSettingsUnit().lastRecords = records_;
}

bool TLevelsDialog::SettingsValid() {
  // With all 29 records neutral there is nothing to apply, and the answer is false.
  return std::any_of(records_.begin(), records_.end(), [](const TLevelsRecord& r) { return !r.IsNeutral(); });
}

void TLevelsDialog::RequestPreview() {
  // Puts all records back to neutral and returns to the first entry before the base class goes on,
  // so this is more than asking for a preview.
  ResetLevelsRecords(records_, -1);
  if (band_ != nullptr && band_->IsShown()) band_->SetCurrentItem(1, true);
  histogramIndex_ = 0;
  recordIndex_ = RecordOfEntry(0);
  ShowEntry();
  TAdjustmentDialog::RequestPreview();
}

void TLevelsDialog::LoadLastSettings() {
  // The first entry is chosen again so that popup, histogram and record agree with the restored
  // settings.
  records_ = LevelsSettingsUnit().lastRecords;
  if (band_ != nullptr && band_->IsShown()) band_->SetCurrentItem(1, true);
  histogramIndex_ = 0;
  recordIndex_ = RecordOfEntry(0);
  ShowEntry();
}

void TLevelsDialog::SwapRecords(void* dialog) {
  // The step outlives the dialog: it acts only while the dialog is open.
  if (dialog == nullptr || dialog != gOpenLevelsDialog) return;
  auto* self = static_cast<TLevelsDialog*>(dialog);
  // Since the two sets trade places, the same call both undoes and redoes the Auto step.
  std::swap(self->records_, self->previous_);
  self->ShowEntry();
  self->RestartPreview();
  self->UpdateRampPreview();
}

void TLevelsDialog::RunAuto() {
  // Kept before anything changes, because SwapRecords brings these records back.
  previous_ = records_;
  if (EntryIsComposite()) {
    std::array<const int32_t*, 3> counts{};
    for (int16_t k = 0; k < 3; ++k) counts[size_t(k)] = ChannelCounts(k);
    std::array<LevelsPair, 3> low{}, high{};
    AutoLevelsThreeChannels(counts, low, high, kThreeChannelSpan);
    // The channel records are about to take the whole correction, so the master goes back to
    // neutral; left as it was, it would act on top of them. A channel without counts keeps its
    // record.
    ResetLevelsRecords(records_, 0);
    for (int16_t k = 0; k < 3; ++k)
      if (counts[size_t(k)] != nullptr)
        records_[size_t(k + 1)] = LevelsRecordFromPairs(low[size_t(k)], high[size_t(k)]);
  } else if (!counts_.empty()) {
    LevelsPair low, high;
    // Outside the composite, the histogram of the entry shown sets its own record and no other.
    AutoLevelsOneChannel(HistogramSlot(counts_, histogramIndex_), low, high, kOneChannelSpan);
    records_[size_t(recordIndex_)] = LevelsRecordFromPairs(low, high);
  }
  PostDocumentHelperCommand(kLevelsCommand, gApplication, &TLevelsDialog::SwapRecords, this);
  ShowEntry();
  RestartPreview();
  UpdateRampPreview();
}

void TLevelsDialog::SetBlackWhiteTarget(bool isBlack, const TColorValue& colour) {
  previous_ = records_;
  std::array<LevelsPair, 4> low{}, high{};
  // Index 0 carries the master and 1 to 3 the colour channels, so all four go into the calculation
  // and come back together. For another entry only index 0 is filled, with that entry's record.
  if (EntryIsComposite()) {
    for (size_t k = 0; k < 4; ++k) {
      low[k] = LowPair(records_[k]);
      high[k] = HighPair(records_[k]);
    }
    SetLevelsFromSample(low, high, true, kThreeChannelSpan, isBlack, colour);
    // The records are built anew from their end points. No gamma is passed along, so the one set
    // before is not carried over.
    for (size_t k = 0; k < 4; ++k) records_[k] = LevelsRecordFromPairs(low[k], high[k]);
  } else {
    low[0] = LowPair(records_[size_t(recordIndex_)]);
    high[0] = HighPair(records_[size_t(recordIndex_)]);
    SetLevelsFromSample(low, high, false, kThreeChannelSpan, isBlack, colour);
    records_[size_t(recordIndex_)] = LevelsRecordFromPairs(low[0], high[0]);
  }
  ShowEntry();
  RestartPreview();
  UpdateRampPreview();
}

void TLevelsDialog::SetGrayTarget(const TColorValue& colour) {
  previous_ = records_;
  // In an indexed document the mask 7 stands for the colour table's three colours, whose gammas
  // are in records 1 to 3; the target mask would name the document's channels instead.
  const ChannelMaskBits colours = indexed_ ? ChannelMaskBits(7) : target_;
  const std::array<int16_t, 3> gammas = GammasFromGraySample(records_, colour, colours);
  // Gammas alone change here; the black and white points stay.
  for (int16_t k = 0; k < 3; ++k)
    if (ChannelInMask(k, colours)) records_[size_t(k + 1)].gamma = gammas[size_t(k)];
  ShowEntry();
  RestartPreview();
  UpdateRampPreview();
}

void TLevelsDialog::DoLoad(bool) {
  // The file is read into a copy, so a cancelled or failed load leaves records_ and the display
  // alone.
  LevelsRecords loaded = records_;
  FileSpec chosen;
  if (!ReadSettingsFileOfType(
          kLevelsFile, [&](TStreamReader& reader) { LoadLevelsRecords(reader, singleChannel_, recordIndex_, loaded); },
          MakeMessage(kFailureTexts, kLoadFailure), &chosen))
    return;
  records_ = loaded;
  // Cut to 31 characters and kept for DoSave to pass on as the file name.
  fileName_ = CountedString(std::string_view(chosen.name).substr(0, kLongestSettingsName));
  ShowEntry();
  RestartPreview();
  UpdateRampPreview();
}

void TLevelsDialog::DoSave(bool) {
  // In a single-channel dialog the current record is written as the file's master record, so the
  // file can be loaded for another channel.
  WriteSettingsFile(
      kSavePrompt, fileName_, kLevelsFile,
      [&](TStreamWriter& writer) { SaveLevelsRecords(writer, singleChannel_, recordIndex_, records_); },
      MakeMessage(kFailureTexts, kSaveFailure));
}

// ---- Automatic levels' options ----

TDialogPosition& AutoLevelsOptionsPosition() {
  // One object, created at the first call, is shared by later runs of the options dialog.
  static TDialogPosition position(FourCC("autR"));
  return position;
}

void RunAutoLevelsOptions() {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window =
      builder != nullptr ? builder->CreateWindowFromTemplate(kAutoLevelsOptionsTemplate, nullptr) : nullptr;
  if (window == nullptr) RaiseFailure(kMemFullErr, 0);
  // Closes the window if a failure leaves this function before the end.
  FailureCleanup closeIt([&] { window->CloseWindow(); });
  auto* dialog = dynamic_cast<TTGDialog*>(window);
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  window->OpenSubviews();
  const FourCharCode black = FourCC("blak"), white = FourCC("whit");
  for (FourCharCode key : {white, black}) {
    dialog->FindItemOrFail(key);
    // The clip values are whole numbers of hundredths, so 0..999 reads as 0.00..9.99 and 50 as
    // 0.50.
    dialog->SetFixedPointDecimals(key, 2);
    dialog->SetFixedPointRange(key, 0, 999);
    dialog->SetFixedPointActive(key, true);
  }
  dialog->SetFixedPointValue(black, BlackClip(), false);
  dialog->SetFixedPointValue(white, WhiteClip(), false);
  // The new values are taken over after this call returns; a failure raised by it leaves both clip
  // values as they were.
  AutoLevelsOptionsPosition().PoseModalExpectOK(dialog);
  BlackClip() = dialog->GetFixedPointValue(black);
  WhiteClip() = dialog->GetFixedPointValue(white);
  // The window is closed directly below, so the cleanup is taken off first; otherwise a failure
  // could close it twice.
  closeIt.Unregister();
  window->CloseWindow();
}
