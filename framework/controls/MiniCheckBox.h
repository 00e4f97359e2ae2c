#pragma once
// The small drawn check box of option panels: a box with a cross when
// checked and its title beside it.
#include <cstdint>

#include "framework/controls/StaticText.h"

constexpr FourCharCode kMiniCheckBoxClassID = FourCC("mchk");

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
