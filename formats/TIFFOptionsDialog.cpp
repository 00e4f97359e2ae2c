/*
 * Runs the modal TIFF options dialog: it finds the controls, sets them from the caller's flags,
 * and reads them back after OK.
 */
#include "formats/TIFFOptionsDialog.h"

#include "framework/controls/Button.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/Window.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr FourCharCode kByteOrderCluster = FourCC("byte");
constexpr FourCharCode kLZWBox = FourCC("lzw ");

}  // namespace

TDialogPosition& TIFFDialogPosition() {
  static TDialogPosition position(FourCC("tifL"));
  return position;
}

void AskTIFFOptions(bool& littleEndian, bool& useLZW) {
  TTemplateWindow window(kTIFFOptionsTemplate);
  auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
  auto* box = dialog != nullptr ? dynamic_cast<TCheckBox*>(dialog->FindSubView(kLZWBox)) : nullptr;
  // One test covers both cases, as box also stays null when the window is not a TTGDialog.
  if (box == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->SelectRadioByKey(kByteOrderCluster, littleEndian ? 1 : 2, false);
  box->SetChecked(useLZW, false);
  TIFFDialogPosition().PoseModalExpectOK(dialog);
  // The flags are assigned only after the modal call returns, so a cancel leaves them untouched.
  littleEndian = dialog->GetRadioIndexByKey(kByteOrderCluster) == 1;
  useLZW = box->IsChecked();
}
