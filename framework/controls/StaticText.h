#pragma once
// Static texts: a label on a Win32 "static" window, or drawn by the view
// (small text outside dialog-style windows, and the guided interface's
// transparent labels, which never have a window).
#include <cstdint>

#include "framework/controls/Control.h"

constexpr FourCharCode kStaticTextClassID = FourCC("stat");

enum : int32_t {
  kStaticTextHitEvent = 13,
};

class TStaticText : public TControl {
 public:
  TStaticText() { SetEventCode(kStaticTextHitEvent); }
  ~TStaticText() override;

  FourCharCode GetClassID() const override { return kStaticTextClassID; }
  void AttachPort(DrawingPort* port) override;
  void Draw(const LongRect& rect) override;

  virtual void GetText(CountedString& out);
  // Nothing when the text is the same (case counts).
  virtual void SetText(const CountedString& text, bool redraw);
  virtual void SetTextFromList(int16_t list, int16_t index, bool redraw);

  // -1 right, 1 centred, anything else left.
  int16_t Justification() const { return justification_; }
  // The text as stored (empty when none).
  CountedString StoredText() const { return text_ != nullptr ? *text_ : CountedString(); }

 protected:
  void ReadClassFields(TStreamBase* stream) override;
  // The justification and the text.
  CountedString ReadTextFields(TStreamBase* stream);
  // Stores a copy of the text (the block made on first use).
  void StoreText(const CountedString& text);
  // Whether the text may live in a "static" window (the guided interface's
  // transparent labels always draw themselves).
  virtual bool MayHaveWindow() const { return true; }

 private:
  int32_t reserved_ = -1;
  CountedString* text_ = nullptr;
  int16_t justification_ = 0;
  uint8_t reserved2_[2] = {1, 0};
};

// A label of the guided interface: always drawn by the view.
class TVXTransparentStaticText : public TStaticText {
 protected:
  bool MayHaveWindow() const override { return false; }
};
