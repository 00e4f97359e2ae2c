#pragma once
// One printed page through GDI for printers without PostScript: the
// background, the image in bands stretched onto the page (halftoned by the
// engine with the document's screen on one-bit printers), and the marks,
// labels and caption drawn with pens and text.
#include <cstdint>

#include "toolbox/LongRect.h"

class TImageDocument;
struct PrintedPage;

void GdiPage(const PrintedPage& page, TImageDocument& document, int16_t plate, int16_t ink);

// The step (source pixels, device pixels) on one axis for a resolution of
// whole dots per inch above 72: the ratio reduced to lowest terms; else 1.
void BandStepForResolution(double resolution, int32_t deviceResolution, int32_t& sourceStep, int32_t& deviceStep);
