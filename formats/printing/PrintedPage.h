#pragma once
// One printed page as the page writers (PostScript and GDI) take it from the
// image print handler: the printer port of the job, the device resolution,
// the job's name, the document pixels printed and where the image, the
// marks frame and the registration marks lie on the page (device units).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/LongRect.h"

class TImageDocument;

struct PrintedPage {
  HDC port = nullptr;
  // Dots per inch (72 on PostScript printers).
  int16_t resolutionV = 72, resolutionH = 72;
  std::string jobName;
  LongRect source, image, marksFrame;
  std::array<LongPoint, 8> markPoints{};
  // The printer takes colour for the document (PostScript printers).
  bool postScriptColour = false;

  // n points in device units, at least 1.
  int32_t PointsToDeviceH(int32_t n) const { return std::max(1, n * resolutionH / 72); }
  int32_t PointsToDeviceV(int32_t n) const { return std::max(1, n * resolutionV / 72); }
};

// The plate covers fewer channels than the document has.
bool PlateNeedsLabel(const TImageDocument& document, int16_t plate);
// The document's print resolution in pixels per inch.
double PrintResolution(const TImageDocument& document);
