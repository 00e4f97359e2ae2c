/*
 * Edits the blend ranges one band at a time on a working copy. SetValues fills the copy, choosing
 * a band stores the readouts of the old band before loading the new one, and GetValues stores the
 * band on show before handing the copy out. Readouts and sliders follow each other through
 * DoEvent, where writing_ keeps the cluster's own changes from being taken for the user's.
 * FinishBuild has to run first, since it finds the popup, readouts, slider sets and ramps the rest
 * relies on.
 */
#include "imagedata/document/BlendRangeCluster.h"

#include <algorithm>

#include "framework/controls/BandRamp.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kCompositeBandName = -7;

template <class T>
T* ItemOf(TView& in, FourCharCode key) {
  // An item that is absent or of another class fails here, so callers use the result without a
  // null test.
  auto* item = dynamic_cast<T*>(in.FindSubView(key));
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

const ControlServices& Services() { return GetControlServices(); }

// The numbering matches the fields and sliders arrays: n / 2 is the pair (black, white) and n % 2
// the half (low, high).
int16_t RangeValue(const BlendIfRange& range, int n) {
  switch (n) {
    case 0: return range.blackLow;
    case 1: return range.blackHigh;
    case 2: return range.whiteLow;
    default: return range.whiteHigh;
  }
}

}  // namespace

// ---- The band popup ----

void TBandPopup::SetUpBands(const TImageDocument& document) {
  ranges_.clear();
  keys_.clear();
  PopupMenuRef menu = GetMenu();
  // Items go from the last to the first, so the numbers of those still to be removed do not shift.
  if (menu != nullptr && Services().menuItemCount && Services().removeMenuItem)
    for (int n = Services().menuItemCount(menu); n >= 1; --n) Services().removeMenuItem(menu, n);
  // Both vectors grow by one for each item, even without a menu, so item n is found at index n - 1
  // in either.
  auto append = [&](const CountedString& name, char key, int16_t range) {
    if (menu != nullptr && Services().appendMenuItem) Services().appendMenuItem(menu, name);
    ranges_.push_back(range);
    keys_.push_back(key);
  };
  const ImageMode mode = document.Mode();
  if (mode == kModeRGB || mode == kModeCMYK) {
    CountedString name;
    GetChannelName(mode, kCompositeBandName, name, 0);
    append(name, '0', kGreyBlendIfSlot);
  }
  // Each channel takes two neighbouring range slots, this layer's and then the underlying image's:
  // channel 2 uses slots 4 and 5. The limit keeps the channels below the composite's slot.
  const int16_t channels = std::min(document.ColorChannelCount(), int16_t(kGreyBlendIfSlot / 2));
  for (int16_t k = 0; k < channels; ++k) {
    CountedString name;
    document.GetChannelName(k, name);
    // The ninth channel gets '9'; later ones get 0, which ItemOfKey refuses to match.
    append(name, '1' + k <= '9' ? char('1' + k) : char(0), int16_t(2 * k));
  }
  SetMaximum(int32_t(ranges_.size()), false);
  SetMenu(menu, 1);
  SetCurrentItem(1, false);
}

int16_t TBandPopup::RangeOfItem(int16_t item) const {
  // The lower bound is needed because item 0 would pass the size test and then index before the
  // first entry.
  return item >= 1 && size_t(item) <= ranges_.size() ? ranges_[size_t(item - 1)] : int16_t(-1);
}

int16_t TBandPopup::ItemOfKey(char key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key && key != 0) return int16_t(i + 1);
  return 0;
}

// ---- The cluster ----

void TBlendRangeCluster::FinishBuild(TBaseDocument* document) {
  TPopupCluster::FinishBuild(document);
  popup_ = ItemOf<TBandPopup>(*this, FourCC("band"));
  const FourCharCode sourceKeys[4] = {FourCC("src1"), FourCC("src2"), FourCC("src3"), FourCC("src4")};
  const FourCharCode underlyingKeys[4] = {FourCC("dst1"), FourCC("dst2"), FourCC("dst3"), FourCC("dst4")};
  auto build = [&](Side& side, const FourCharCode (&keys)[4], FourCharCode setKey, FourCharCode rampKey) {
    side.set = ItemOf<TSliderSet>(*this, setKey);
    side.ramp = ItemOf<TBandRamp>(*this, rampKey);
    for (int n = 0; n < 4; ++n) {
      side.fields[size_t(n)] = ItemOf<TFixedPoint>(*this, keys[n]);
      side.fields[size_t(n)]->SetRange(0, 255);
      side.fields[size_t(n)]->SetActive(true);
    }
    // A set that already has sliders gets no second group. The slider pointers may then be null,
    // and the other methods test for that.
    if (side.set->CountSliders() != 0) return;
    // The black triangle's halves start at 0, the white one's at 255;
    // each pair shows as one triangle while it is linked.
    for (int n = 0; n < 4; ++n) {
      const bool white = n >= 2;
      side.sliders[size_t(n)] = NewTriangleSlider(this, setKey, keys[n], int16_t(n % 2 == 0 ? 0 : 2),
                                                  int16_t(white ? 0 : 2), 0, 255, white ? 255 : 0);
    }
    SyncPair(side, 0, true, false);
    SyncPair(side, 1, true, false);
  };
  build(source_, sourceKeys, FourCC("ssld"), FourCC("srmp"));
  build(underlying_, underlyingKeys, FourCC("dsld"), FourCC("drmp"));
}

void TBlendRangeCluster::SetValues(const TImageDocument& document, const SheetOptions& options, bool redraw) {
  imageMode_ = document.Mode();
  // A copy, so the caller's options stay as they were until GetValues writes to them.
  ranges_ = options.ranges;
  popup_->SetUpBands(document);
  // SetUpBands has just selected item 1. A popup without items gives -1 here, which LoadBand and
  // StoreBand turn away.
  band_ = popup_->RangeOfItem(1);
  // Two slots make one band, so halving the range index gives the band for the ramp: slot 4 is
  // band 2.
  source_.ramp->SetBandAndMode(imageMode_, int16_t(band_ / 2), redraw);
  underlying_.ramp->SetBandAndMode(imageMode_, int16_t(band_ / 2), redraw);
  LoadBand(redraw);
}

void TBlendRangeCluster::GetValues(SheetOptions& options) {
  StoreBand();
  options.ranges = ranges_;
}

void TBlendRangeCluster::LoadSide(Side& side, const BlendIfRange& range, bool redraw) {
  // While this is set, DoEvent ignores slider and field events that the loading itself may raise.
  writing_ = true;
  for (int n = 0; n < 4; ++n) {
    const int16_t value = RangeValue(range, n);
    side.fields[size_t(n)]->SetValue(value, redraw);
    // Unlinked first, so that one half does not move the other.
    if (n % 2 == 0 && side.sliders[size_t(n)] != nullptr) side.sliders[size_t(n)]->SetPair(nullptr, false, false);
    if (side.sliders[size_t(n)] != nullptr) side.sliders[size_t(n)]->SetValue(value, redraw, false);
  }
  writing_ = false;
  // Forced, because a pair that stays split after the unlinking above would otherwise be skipped
  // and miss its redraw.
  SyncPair(side, 0, true, redraw);
  SyncPair(side, 1, true, redraw);
}

void TBlendRangeCluster::LoadBand(bool redraw) {
  // A band needs its own slot and the one after it, so the last slot cannot start a band.
  if (band_ < 0 || band_ + 1 >= kBlendIfSlotCount) return;
  LoadSide(source_, ranges_[size_t(band_)], redraw);
  LoadSide(underlying_, ranges_[size_t(band_ + 1)], redraw);
}

void TBlendRangeCluster::StoreBand() {
  if (band_ < 0 || band_ + 1 >= kBlendIfSlotCount) return;
  auto read = [](const Side& side, BlendIfRange& range) {
    int16_t values[4];
    for (int n = 0; n < 4; ++n) {
      TFixedPoint* field = side.fields[size_t(n)];
      // The field may still hold typed text that has not become its value. The result is then
      // limited, so 300 is stored as 255.
      field->ParseText();
      values[n] = int16_t(std::clamp(field->GetValue(), int32_t(0), int32_t(255)));
    }
    range = {values[0], values[1], values[2], values[3]};
  };
  read(source_, ranges_[size_t(band_)]);
  read(underlying_, ranges_[size_t(band_ + 1)]);
}

void TBlendRangeCluster::SyncPair(Side& side, int pair, bool always, bool redraw) {
  TValueSlider* first = side.sliders[size_t(2 * pair)];
  TValueSlider* second = side.sliders[size_t(2 * pair + 1)];
  if (first == nullptr || second == nullptr) return;
  // Halves at 40 and 40 are linked, halves at 40 and 60 are split. Unless forced, a pair whose
  // link already agrees with its values is left alone.
  const bool linked = first->GetValue() == second->GetValue();
  const bool wasLinked = first->Partner() == second;
  if (!always && linked == wasLinked) return;
  first->SetPair(linked ? second : nullptr, linked, redraw);
}

void TBlendRangeCluster::ChooseBand(int16_t item) {
  const int16_t band = popup_->RangeOfItem(item);
  if (band < 0) return;
  // This must come before band_ changes, or the readouts of the old band would be written into the
  // new band's slots.
  StoreBand();
  band_ = band;
  source_.ramp->SetBandAndMode(imageMode_, int16_t(band_ / 2), true);
  underlying_.ramp->SetBandAndMode(imageMode_, int16_t(band_ / 2), true);
  LoadBand(true);
}

bool TBlendRangeCluster::SelectBandByDigit(char digit) {
  if (digit < '0' || digit > '9') return false;
  // With the composite first, '0' is item 1 and '3' is item 4. Without it, '1' is item 1 and '0'
  // gives item 0, which is refused below.
  const int16_t item = int16_t(digit - '0' + (popup_->FirstIsComposite() ? 1 : 0));
  if (item < 1 || item > popup_->CountItems()) return false;
  popup_->SetCurrentItem(item, true);
  // Sends the event of a popup choice, so that the band is switched by the same path in DoEvent.
  HandleEvent(kPopupChoiceEvent, popup_, nullptr);
  return true;
}

int32_t TBlendRangeCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (popup_ != nullptr && source == popup_ && code == kPopupChoiceEvent) {
    if (!writing_) ChooseBand(popup_->GetCurrentItem());
    return TPopupCluster::DoEvent(code, source, data);
  }
  for (Side* side : {&source_, &underlying_}) {
    // The press arrives as a LongPoint in data; without one the event goes on to the base class.
    if (code == kColorRampClickedEvent && source == side->ramp && data != nullptr) {
      // A press in the ramp acts on the sliders under it.
      side->set->MakeMouseCommand(*static_cast<const LongPoint*>(data), nullptr, 0);
      return 1;
    }
    for (int n = 0; n < 4; ++n) {
      TValueSlider* slider = side->sliders[size_t(n)];
      TFixedPoint* field = side->fields[size_t(n)];
      if (slider != nullptr && source == slider && !writing_ &&
          (code == kSliderChangingEvent || code == kSliderValueSetEvent)) {
        // The slider moved (with its partner while linked): the readouts follow.
        writing_ = true;
        // With writing_ set, the readout's change is not sent back to the slider as if it had been
        // typed.
        field->SetValue(slider->GetValue(), true);
        if (TTriangleSlider* partner = slider->Partner()) {
          // Halves 0 and 1 belong together, as do 2 and 3, so moving slider 2 also updates readout
          // 3.
          const int other = n % 2 == 0 ? n + 1 : n - 1;
          side->fields[size_t(other)]->SetValue(partner->GetValue(), true);
        }
        writing_ = false;
      } else if (source == field && code == kFieldValueChangedEvent && !writing_ &&
                 (slider == nullptr || !slider->IsLive())) {
        // A typed value moves its slider alone, then the pair is linked
        // again or split.
        const int pair = n / 2;
        TValueSlider* first = side->sliders[size_t(2 * pair)];
        TValueSlider* second = side->sliders[size_t(2 * pair + 1)];
        if (first != nullptr && second != nullptr) {
          // The link is noted before it is cut. Cutting it lets the typed value move one half
          // only.
          const bool wasLinked = first->Partner() == second;
          writing_ = true;
          first->SetPair(nullptr, false, false);
          field->ParseText();
          slider->SetValue(std::clamp(field->GetValue(), int32_t(0), int32_t(255)), true, false);
          writing_ = false;
          // Restoring the old link lets SyncPair see what changed. If 60 is typed into one half of
          // a linked pair at 40, it finds 60 against 40 with the link in place and splits them.
          if (wasLinked) first->SetPair(second, true, false);
          SyncPair(*side, pair, false, true);
        }
      }
    }
  }
  // Slider and field events handled above reach the base class as well.
  return TPopupCluster::DoEvent(code, source, data);
}
