#include "framework/commands/ApplicationServices.h"

ApplicationServices& GetApplicationServices() {
  static ApplicationServices services;
  return services;
}

FrameworkShellServices& GetFrameworkShellServices() {
  static FrameworkShellServices services;
  return services;
}
