#pragma once
// The TIFF directory tags and field values the reader and writer know.
#include <cstdint>

namespace tiff {

// The types of a directory entry's values.
enum FieldType : int16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSignedByte = 6,
  kUndefined = 7,
  kSignedShort = 8,
  kSignedLong = 9,
  kSignedRational = 10,
  kFloat = 11,
  kDouble = 12,
};

enum Tag : uint16_t {
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kImageDescription = 270,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kResolutionUnit = 296,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kInkSet = 332,
  kDotRange = 336,
  kExtraSamples = 338,
  kIPTC = 33723,
  kImageResources = 34377,
};

// Photometric interpretations.
enum Photometric : uint16_t {
  kWhiteIsZero = 0,
  kBlackIsZero = 1,
  kRGB = 2,
  kPalette = 3,
  kSeparated = 5,
  kCIELab = 8,
};

// Resolution units.
enum ResolutionUnit : uint16_t {
  kInch = 2,
  kCentimetre = 3,
};

// Planar configurations.
enum Planar : uint16_t {
  kChunky = 1,
  kPlanes = 2,
};

}  // namespace tiff
