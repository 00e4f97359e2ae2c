/*
 * Hands out one shared set of menu callbacks, created on first use.
 */
#include "framework/commands/MenuServices.h"

MenuServices& GetMenuServices() {
  static MenuServices services;
  return services;
}
