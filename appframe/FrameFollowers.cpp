/*
 * Holds the one shared set of callbacks, empty until assigned.
 */
#include "appframe/FrameFollowers.h"

FrameFollowers& GetFrameFollowers() {
  static FrameFollowers followers;
  return followers;
}
