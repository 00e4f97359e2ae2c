/*
 * Holds the one table of frame hooks, built at first use.
 */
#include "appframe/AppFrameServices.h"

AppFrameServices& GetAppFrameServices() {
  static AppFrameServices services;
  return services;
}

bool InContextHelpMode() {
  const auto& query = GetAppFrameServices().inContextHelpMode;
  // Calling an empty std::function would throw.
  return query && query();
}
