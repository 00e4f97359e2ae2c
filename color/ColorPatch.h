#pragma once
// A colour patch of a dialog: a swatch of one colour. A click runs the
// colour picker with the patch's prompt and reports a new colour with event
// 1004; a patch without a prompt only reports the click.
#include <cstdint>

#include "color/ColorValue.h"
#include "framework/controls/Control.h"

enum : int32_t {
  kColorPatchChangedEvent = 1004,
};

class TColorPatch : public TControl {
 public:
  TColorPatch() { SetEventCode(kColorPatchChangedEvent); }

  void Draw(const LongRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

  virtual void GetColor(TColorValue& colour) const { colour = colour_; }
  virtual void SetColor(const TColorValue& colour) { colour_ = colour; }

  // The item of the application's general texts that the picker shows; 0 for none.
  void SetPrompt(int16_t item) { prompt_ = item; }
  // The system's colour dialog even where the program's picker is chosen.
  void SetForceSystemPicker(bool flag) { forceSystem_ = flag; }
  // Whether picking the same colour again still sends event 1004 (it does
  // unless told otherwise).
  void SetNotifyWhenUnchanged(bool flag) { notifyUnchanged_ = flag; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  TColorValue colour_ = TColorValue::RGB8(0, 0, 0);
  int16_t prompt_ = 0;
  bool forceSystem_ = false;
  bool notifyUnchanged_ = true;
};
