/*
 * Shares one MenuServices object, made on the first call.
 */
#include "framework/application/MenuServices.h"

MenuServices& GetMenuServices() {
  static MenuServices services;
  return services;
}
