/*
 * Shows a set of EPS options in the save dialog and reads the choices back. ShowOptions must come
 * first: it records the mode and finds the items, and ReadOptions works from those pointers. An
 * item that is not looked up for the mode keeps a null pointer, and its option passes through
 * unchanged.
 */
#include "formats/eps/EPSDialog.h"

#include "formats/FileFormat.h"
#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/Popup.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr FourCharCode kPreviewItem = FourCC("prev");
constexpr FourCharCode kDCSItem = FourCC("dcs ");
constexpr FourCharCode kEncodingItem = FourCC("code");
constexpr FourCharCode kTransferItem = FourCC("tran");
constexpr FourCharCode kScreensItem = FourCC("half");
constexpr FourCharCode kMaskItem = FourCC("mask");
// Looked up with the others; they carry no option.
constexpr FourCharCode kLabelItems[3] = {FourCC("flat"), FourCC("flb1"), FourCC("flb2")};

// The preview pop-up's items past the TIFF ones: the PICT previews.
constexpr int16_t kLastTIFFPreviewItem = 4;
constexpr int16_t kPreview8BitItems[2] = {4, 7};
constexpr int16_t kFirstJPEGItem = 4;
constexpr int16_t kLastJPEGItem = 7;

const ControlServices& Services() { return GetControlServices(); }

template <class T>
T* FindAs(TTGDialog& dialog, FourCharCode key) {
  // A missing item and one of another class both raise, so the result is not null.
  auto* item = dynamic_cast<T*>(dialog.FindItemOrFail(key));
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

void EnableItem(TPopup* popup, int16_t item, bool enabled) {
  // A pop-up without a menu, a missing service or an item past the end leaves things as they are.
  if (popup->GetMenu() != nullptr && Services().enableMenuItem && item <= popup->CountItems())
    Services().enableMenuItem(popup->GetMenu(), item, enabled);
}

}  // namespace

int16_t EPSOptionsTemplateFor(ImageMode mode) {
  return mode == kModeBitmap ? kEPSBitmapOptionsTemplate : kEPSOptionsTemplate;
}

void TEPSDialog::ShowOptions(const EPSOptions& options, ImageMode mode) {
  mode_ = mode;
  const bool bitmap = mode == kModeBitmap;
  preview_ = FindAs<TPopup>(*this, kPreviewItem);
  encoding_ = FindAs<TPopup>(*this, kEncodingItem);
  for (FourCharCode key : kLabelItems) FindItemOrFail(key);
  if (bitmap) {
    mask_ = FindAs<TCheckBox>(*this, kMaskItem);
  } else {
    transfer_ = FindAs<TCheckBox>(*this, kTransferItem);
    screens_ = FindAs<TCheckBox>(*this, kScreensItem);
    // The DCS pop-up shares the template with the modes that have no plates.
    dcs_ = FindAs<TPopup>(*this, kDCSItem);
  }

  // No PICT previews here.
  if (preview_->GetMenu() != nullptr && Services().removeMenuItem && preview_->CountItems() > kLastTIFFPreviewItem)
    for (int16_t item = preview_->CountItems(); item > kLastTIFFPreviewItem; --item)
      Services().removeMenuItem(preview_->GetMenu(), item);
  // Once the pop-up is cut to 4 items, item 7 exceeds its count and EnableItem passes over it; it
  // matters only where the removal could not run.
  for (int16_t item : kPreview8BitItems) EnableItem(preview_, item, !bitmap);
  for (int16_t item = kFirstJPEGItem; item <= kLastJPEGItem; ++item) EnableItem(encoding_, item, ModeTakesJPEG(mode));

  preview_->SetCurrentItem(EPSPreviewItem(ConstrainEpsEncoding(options.previewKind, mode)), false);
  // A JPEG encoding carried over from another document cannot be shown in a mode without JPEG, so
  // item 1 stands in for it; the options themselves are not changed.
  encoding_->SetCurrentItem(
      IsJPEGEncoding(options.encoding) && !ModeTakesJPEG(mode) ? int16_t(1) : EPSEncodingItem(options.encoding),
      false);
  if (dcs_ != nullptr) {
    // Outside CMYK the pop-up shows item 1 whatever the options hold, which is why ReadOptions
    // skips it there.
    dcs_->SetCurrentItem(mode == kModeCMYK ? EPSDCSItem(options.dcsMode) : int16_t(1), false);
    dcs_->SetDimmed(mode != kModeCMYK, false);
  }
  if (transfer_ != nullptr) transfer_->SetChecked(options.includeTransfer != 0, false);
  if (screens_ != nullptr) screens_->SetChecked(options.includeScreens != 0, false);
  if (mask_ != nullptr) mask_->SetChecked(options.transparentWhites != 0, false);
}

EPSOptions TEPSDialog::ReadOptions(const EPSOptions& options) const {
  EPSOptions read = options;
  read.previewKind = EPSPreviewOfItem(preview_->GetCurrentItem());
  read.encoding = EPSEncodingOfItem(encoding_->GetCurrentItem());
  // The template shared by the non-bitmap modes has this pop-up in all of them, so the pointer
  // alone does not tell whether its value counts.
  if (dcs_ != nullptr && mode_ == kModeCMYK) read.dcsMode = EPSDCSOfItem(dcs_->GetCurrentItem());
  if (transfer_ != nullptr) read.includeTransfer = transfer_->IsChecked() ? 1 : 0;
  if (screens_ != nullptr) read.includeScreens = screens_->IsChecked() ? 1 : 0;
  if (mask_ != nullptr) read.transparentWhites = mask_->IsChecked() ? 1 : 0;
  return read;
}

void RegisterEPSDialog() { RegisterObjectClass<TEPSDialog>("TEPSDialog"); }
