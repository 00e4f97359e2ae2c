/*
 * Keeps one program-wide hook table, built empty on first use.
 */
#include "appframe/DialogServiceHooks.h"

DialogServiceHooks& GetDialogServiceHooks() {
  static DialogServiceHooks hooks;
  return hooks;
}
