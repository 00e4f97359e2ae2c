/*
 * Keeps one service table for the whole process, built on the first call.
 */
#include "framework/controls/ControlServices.h"

ControlServices& GetControlServices() {
  static ControlServices services;
  return services;
}
