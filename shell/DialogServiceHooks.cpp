/*
 * Hands out one shared hook table, built on first use.
 */
#include "shell/DialogServiceHooks.h"

DialogServiceHooks& GetDialogServiceHooks() {
  static DialogServiceHooks hooks;
  return hooks;
}
