/*
 * Works out a document's print resolution and whether one of its plates needs a label.
 */
#include "formats/printing/PrintedPage.h"

#include "imagedata/document/ImageDocument.h"

double PrintResolution(const TImageDocument& document) {
  // The stored value has 16 fraction bits: 19660800 / 65536 = 300.
  return std::max(1.0, double(document.Resolution()) / 65536.0);
}

bool PlateNeedsLabel(const TImageDocument& document, int16_t plate) {
  // Plates -1 and -3 cover three channels, so on a four-channel document they need a label.
  const int16_t covered = plate == -1 || plate == -3 ? 3 : plate == -2 ? 4 : 1;
  return covered < document.GetStoredChannelCount();
}
