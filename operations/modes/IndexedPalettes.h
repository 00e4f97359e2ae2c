#pragma once
// The colour tables of an indexed conversion: the image's own colours when
// they are few, a uniform cube, the system palette, and an adaptive palette
// chosen from the image's colour histogram.
#include <cstdint>

#include "imagedata/ChannelConversions.h"
#include "toolbox/ErrorCodes.h"

class TImageDocument;

// A count above 256 colours.
inline constexpr uint16_t kTooManyColors = 0xFFFF;
// An exact palette asked for an image of more than 256 colours.
inline constexpr ErrorCode kTooManyColorsForExactError = ErrorCode(uint16_t(39636));

// The distinct colours of the flattened image, white and black included;
// kTooManyColors past 256. The colours stay listed for an exact conversion
// (ExactColorTable) until the next count.
uint16_t CountDocumentColors(TImageDocument& document);
// The listed colours in their order, the rest black.
void ExactColorTable(ColorTable768& table);
// White, then the n x n x n cube (n the largest with n^3 <= count) from
// white down to black, the rest black; only white below 8 colours.
void BuildUniformPalette(ColorTable768& table, int16_t count);
// The system palette ('PLUT' 1); -108 when it is missing or short.
void LoadPLUTResource(ColorTable768& table);
// The colours of the image reduced to count by median cut; a partial
// selection's pixels weigh more.
void BuildAdaptivePalette(ColorTable768& table, int16_t count, TImageDocument& document);
