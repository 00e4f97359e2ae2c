/*
 * Keeps one shared set of display entries, constructed on the first call.
 */
#include "imagedata/DisplayPixelMap.h"

DisplayPixelsEntries& GetDisplayPixelsEntries() {
  static DisplayPixelsEntries entries;
  return entries;
}
