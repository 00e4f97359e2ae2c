#pragma once
// Builds the colour model's matrices and primaries from monitor settings.
#include "color/MonitorSettings.h"

// Only on success are the model's matrices, white and primaries replaced; a
// degenerate set of chromaticities raises 40266.
void BuildColorModel(const MonitorSettings& settings);
// Hands the model's matrices and factor tables to the pixel routines.
void HandColorModelToPixelRoutines();
