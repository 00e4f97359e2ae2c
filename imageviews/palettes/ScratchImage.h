#pragma once
// The scratch palette's image: an RGB image of at most 256 x 256 pixels, its
// spectrum (hue across, saturation rising to mid-height, brightness falling
// below it) and its planes in scratch files ('8BSR', big-endian: version 1,
// then the red, green and blue planes as the tiled planes write themselves)
// and in the preferences.
#include <cstdint>

#include "toolbox/LongRect.h"
#include "toolbox/FourCharCode.h"

class TImageDocument;
class TStreamReader;
class TStreamWriter;

constexpr FourCharCode kScratchFileType = FourCC("8BSR");
constexpr int16_t kScratchFileVersion = 1;
// The spectrum's ramps hold 256 entries: the image is never larger.
constexpr int32_t kScratchMaxSide = 256;

// The size (height, width) of a scratch image for a frame of this size:
// clamped to 1..256 on each side.
LongPoint ScratchImageSize(LongPoint frame);

// Fills the three channels with the spectrum and converts them from HSB to
// RGB; the document is RGB afterwards.
void FillScratchSpectrum(TImageDocument& document);

// The three channel planes, each as the tiled plane writes itself; the
// user may cancel between them.
void WriteScratchPlanes(TStreamWriter& writer, const TImageDocument& document);
// Reads the three planes; a plane whose bounds or depth differ from the
// document's raises 40486.
void ReadScratchPlanes(TStreamReader& reader, TImageDocument& document);

// A scratch file: the version word, then the planes.
void WriteScratchFile(TStreamWriter& writer, const TImageDocument& document);
// Another version raises 40486 before anything changes; a failure while the
// planes are read leaves the scratch filled with the background and passes
// on.
void ReadScratchFile(TStreamReader& reader, TImageDocument& document);
