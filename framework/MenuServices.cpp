/*
 * Holds the one menu services table, built on first use.
 */
#include "framework/MenuServices.h"

MenuServices& GetMenuServices() {
  static MenuServices services;
  return services;
}
