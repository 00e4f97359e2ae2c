#pragma once
// The edit field of dialogs: a Win32 "edit" window of one line, or of several
// when a small-text field is tall enough for two lines.
#include <cstdint>

#include "framework/controls/StaticText.h"

constexpr FourCharCode kEditTextClassID = FourCC("edit");

enum : int32_t {
  kEditTextHitEvent = 6,
  kTextChangedEvent = 999,
};

class TEditText : public TStaticText {
 public:
  TEditText() { SetEventCode(kEditTextHitEvent); }

  FourCharCode GetClassID() const override { return kEditTextClassID; }
  void GetCursorRegion(LongPoint, PortRegion*) override {}

  virtual bool QueryFalse() { return false; }
  // Stores the text; with a window shows it, takes the focus and selects it all.
  virtual void SetTextAndSelect(const CountedString& text);
  virtual void SetSelection(int16_t start, int16_t end);
  virtual void SelectAll();
  virtual bool QueryTrue() { return true; }
  virtual void ActivationHook() {}
  virtual int32_t QueryZero() { return 0; }
  virtual void ClearLinkedHandler() { linked_ = nullptr; }

  // The handler node an engine field steps on a mouse move.
  THandlerNode* LinkedHandler() const { return linked_; }
  void SetLinkedHandler(THandlerNode* node) { linked_ = node; }
  int16_t MaximumLength() const { return maximum_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  THandlerNode* linked_ = nullptr;
  int16_t maximum_ = 255;
};
