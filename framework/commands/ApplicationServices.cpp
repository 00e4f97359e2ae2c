/*
 * Holds the two service tables as function-local statics, each built empty on first call.
 */
#include "framework/commands/ApplicationServices.h"

ApplicationServices& GetApplicationServices() {
  static ApplicationServices services;
  return services;
}

FrameworkAppFrameServices& GetFrameworkAppFrameServices() {
  static FrameworkAppFrameServices services;
  return services;
}
