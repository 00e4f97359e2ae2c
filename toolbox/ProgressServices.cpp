/*
 * Holds the one table of service callbacks, built with empty entries on first use.
 */
#include "toolbox/ProgressServices.h"

ProgressServices& GetProgressServices() {
  static ProgressServices services;
  return services;
}
