#pragma once
// The container view of every dialog: it names the default item, whose push
// button becomes the dialog's default (Enter) button when the dialog opens.
#include "framework/views/View.h"

constexpr FourCharCode kDialogViewClassID = FourCC("dlog");

class TDialogView : public TView {
 public:
  FourCharCode GetClassID() const override { return kDialogViewClassID; }
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void OpenSubviews() override;

  FourCharCode DefaultItem() const { return defaultItem_; }
  void SetDefaultItem(FourCharCode item) { defaultItem_ = item; }
  FourCharCode SecondItem() const { return secondItem_; }

 private:
  FourCharCode defaultItem_ = kNoFourCC;
  FourCharCode secondItem_ = kNoFourCC;
};
