#pragma once
// The blend-if part of the Layer Options dialog: a popup of the bands (the
// composite grey of RGB and CMYK images first, then each colour channel),
// the four readouts and the slider pairs of this layer's range and of the
// underlying image's range for the chosen band, and a ramp of the band's
// colours above each slider set. The black and the white triangle of each
// set are split in two halves that move together while both show one value.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/controls/EditSlider.h"
#include "framework/controls/Popup.h"
#include "imagedata/document/SheetOptions.h"

class TBandRamp;
class TFixedPoint;
class TImageDocument;
class TSliderSet;
class TValueSlider;

class TBandPopup : public TPopup {
 public:
  // Fills the menu with the bands of the document and selects the first.
  void SetUpBands(const TImageDocument& document);
  // The range index of a 1-based item (-1 out of range).
  int16_t RangeOfItem(int16_t item) const;
  // The item the key character chooses (0: none).
  int16_t ItemOfKey(char key) const;
  bool FirstIsComposite() const { return !ranges_.empty() && ranges_.front() == kGreyBlendIfSlot; }

 private:
  std::vector<int16_t> ranges_;
  std::vector<char> keys_;
};

class TBlendRangeCluster : public TPopupCluster {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void SetValues(const TImageDocument& document, const SheetOptions& options, bool redraw);
  void GetValues(SheetOptions& options);
  // A digit key chooses a band as the popup would; false when no item has it.
  bool SelectBandByDigit(char digit);
  int16_t Band() const { return band_; }

 private:
  struct Side {
    std::array<TFixedPoint*, 4> fields{};
    std::array<TValueSlider*, 4> sliders{};
    TSliderSet* set = nullptr;
    TBandRamp* ramp = nullptr;
  };
  void ChooseBand(int16_t item);
  void LoadBand(bool redraw);
  void StoreBand();
  void LoadSide(Side& side, const BlendIfRange& range, bool redraw);
  // Links the pair (0: black, 1: white) while its halves show one value.
  void SyncPair(Side& side, int pair, bool always, bool redraw);

  std::array<BlendIfRange, kBlendIfSlotCount> ranges_{};
  int16_t band_ = 0;
  ImageMode imageMode_ = kModeRGB;
  TBandPopup* popup_ = nullptr;
  Side source_;
  Side underlying_;
  bool writing_ = false;
};
