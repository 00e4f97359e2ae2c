/*
 * Holds the one window services table, built on first use.
 */
#include "framework/WindowServices.h"

WindowServices& GetWindowServices() {
  static WindowServices services;
  return services;
}
