/*
 * Holds one shared service table; an unset help query answers false.
 */
#include "appframe/ShellServices.h"

ShellServices& GetShellServices() {
  static ShellServices services;
  return services;
}

bool InContextHelpMode() {
  const auto& query = GetShellServices().inContextHelpMode;
  return query && query();
}
