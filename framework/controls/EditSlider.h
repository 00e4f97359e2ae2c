#pragma once
// Engine clusters: the edit slider (a slider set and its number field kept in
// step; the second form gives the slider a finer scale at the low end) and
// the popup cluster that folds away its items when its check box is cleared.
#include <cstdint>

#include "framework/controls/Cluster.h"

class TFixedPoint;
class TSliderSet;
class TValueSlider;
class TCheckBox;
class TPopup;

class TEditSlider : public TCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void OpenSubviews() override;

  void SetUp(int32_t minimum, int32_t maximum, uint8_t option, bool active, int16_t decimals);
  virtual void CreateSlider(TSliderSet* set, int32_t minimum, int32_t maximum, int16_t decimals);
  void SetValue(int32_t value, bool redraw);
  int32_t GetValue() const;
  void SetPosition(int32_t position, bool redraw);
  int32_t GetRawValue() const;
  void SetValueAndRange(int32_t minimum, int32_t maximum, bool redraw);
  void SetActive(bool active, bool redraw);
  void SetTranslation(bool on) { translate_ = on; }

  TValueSlider* Slider() const { return slider_; }
  TFixedPoint* Field() const { return field_; }

 protected:
  void FindParts();
  void WriteField();

 private:
  TSliderSet* set_ = nullptr;
  TValueSlider* slider_ = nullptr;
  TFixedPoint* field_ = nullptr;
  bool active_ = true;
  uint8_t option_ = 0;
  bool translate_ = true;
};

class TEditSlider2 : public TEditSlider {
 public:
  void CreateSlider(TSliderSet* set, int32_t minimum, int32_t maximum, int16_t decimals) override;
};

// Finds the edit slider of the key, sets it up and gives it the value.
TEditSlider* NewEditSliderItem(TView* dialog, FourCharCode key, int32_t minimum, int32_t maximum, int32_t value,
                               uint8_t option, bool active);

class TPopupCluster : public TCluster {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool IsFolded() const { return folded_; }

 private:
  TView* box_ = nullptr;
  TView* popup_ = nullptr;
  int32_t fullHeight_ = 0;
  bool folded_ = false;
};
