#pragma once
// The button family: push buttons, check boxes and radio buttons, each on a
// Win32 "button" window made when its template is read.
#include <cstdint>

#include "framework/controls/Control.h"

constexpr FourCharCode kButtonClassID = FourCC("butn");
constexpr FourCharCode kCheckBoxClassID = FourCC("chkb");
constexpr FourCharCode kRadioClassID = FourCC("radb");

class TButton : public TValueControl {
 public:
  TButton() { SetEventCode(kButtonHitEvent); }
  FourCharCode GetClassID() const override { return kButtonClassID; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;
};

class TCheckBox : public TValueControl {
 public:
  TCheckBox() { SetEventCode(kCheckBoxHitEvent); }
  FourCharCode GetClassID() const override { return kCheckBoxClassID; }

  virtual bool IsChecked();
  virtual void SetChecked(bool on, bool redraw);
  virtual void Toggle();

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  int16_t checked_ = 0;
};

class TRadio : public TValueControl {
 public:
  TRadio() { SetEventCode(kRadioHitEvent); }
  FourCharCode GetClassID() const override { return kRadioClassID; }
  // A button that is on when its tree is built announces itself to its cluster.
  void FinishBuild(TBaseDocument* document) override;
  // 12 turns the button on and goes on; 31 and 32 turn it on and off.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  virtual bool IsOn();
  virtual void SetOn(bool on, bool redraw);

 protected:
  void ReadClassFields(TStreamBase* stream) override;
};
