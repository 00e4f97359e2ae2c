#pragma once
// Controls of the painting tools' option panels: the small drawn check box
// and the stroke fade-out readout (a check box, a distance field and a popup
// that says whether the stroke fades to transparent or to the background).
#include <cstdint>
#include <functional>

#include "framework/controls/StaticText.h"

constexpr FourCharCode kMiniCheckBoxClassID = FourCC("mchk");

enum : int32_t {
  kFadeDisabledEvent = 2650,
};

class TMiniCheckBox : public TStaticText {
 public:
  TMiniCheckBox() { SetEventCode(4); }
  FourCharCode GetClassID() const override { return kMiniCheckBoxClassID; }
  void Draw(const LongRect& rect) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void SetState(bool checked, bool redraw);
  bool IsChecked() const { return checked_; }

 protected:
  bool MayHaveWindow() const override { return false; }

 private:
  bool checked_ = false;
  bool highlighted_ = false;
};

class TFixedPoint;
class TPopup;

class TFadeoutReadout : public TView {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // 0 when the box is clear; else the distance, negative for popup item 2.
  int32_t GetFade();
  void SetFade(int32_t value, bool redraw);
  void SetFadeEnabled(bool enable, bool redraw);
  void Commit();
  // Where the fade length goes (the painting tool).
  std::function<void(int32_t fade)> onFadeChanged;

 private:
  TMiniCheckBox* Box();
  TFixedPoint* Distance();
  TPopup* Popup();
  TStaticText* Text();
  void EnableDistance(bool enable, bool select);
  int32_t remembered_ = 0;
  bool rememberedOn_ = false;
};
