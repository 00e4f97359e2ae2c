#pragma once
// Typed access to a dialog made from a template and to its items: the
// program's resources not holding what the code expects is a failure
// (kDialogItemMissingError), never a null pointer.
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "toolbox/Failure.h"

template <class T>
T* DialogItemAs(TTGDialog& dialog, FourCharCode key) {
  auto* item = dynamic_cast<T*>(dialog.FindItemOrFail(key));
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

template <class T = TTGDialog>
T* TemplateDialogAs(const TTemplateWindow& window) {
  auto* dialog = dynamic_cast<T*>(window.Get());
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return dialog;
}
