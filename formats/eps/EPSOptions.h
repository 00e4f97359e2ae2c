#pragma once
// The save options of an EPS file: the preview put in front of the
// PostScript, the encoding of the image data, the DCS form of a CMYK
// document, whether the transfer functions and halftone screens go along,
// and whether a bitmap's white pixels are transparent. A file carries them
// as image resource 1021 (6 bytes); the options dialog shows them as
// pop-up items.
#include <cstdint>
#include <span>

#include "imagedata/ImageMode.h"

constexpr int16_t kEPSOptionsResource = 1021;
constexpr int32_t kEPSOptionsResourceSize = 6;

enum EPSPreviewKind : uint8_t {
  kEPSNoPreview = 0,
  kEPSTIFF1BitPreview = 1,
  kEPSTIFF8BitPreview = 2,
  kEPSPICT1BitPreview = 3,
  kEPSPICT8BitPreview = 4,
  kEPSPICTJPEGPreview = 5,
};

enum EPSDCSMode : uint8_t {
  kEPSSingleFile = 0,
  kEPSDCSWithoutComposite = 1,
  kEPSDCSGrayComposite = 2,
  kEPSDCSColorComposite = 3,
};

// 0 hexadecimal, 1 binary, 2 to 5 JPEG at quality indices 0, 2, 4 and 6.
enum EPSEncoding : uint8_t {
  kEPSHexEncoding = 0,
  kEPSBinaryEncoding = 1,
  kEPSJPEGLowEncoding = 2,
  kEPSJPEGMaximumEncoding = 5,
};

struct EPSOptions {
  uint8_t previewKind = kEPSTIFF1BitPreview;
  uint8_t dcsMode = kEPSSingleFile;
  uint8_t encoding = kEPSHexEncoding;
  uint8_t includeTransfer = 0;
  uint8_t includeScreens = 0;
  uint8_t transparentWhites = 0;

  bool operator==(const EPSOptions&) const = default;
};

inline bool IsJPEGEncoding(int32_t encoding) {
  return encoding >= kEPSJPEGLowEncoding && encoding <= kEPSJPEGMaximumEncoding;
}
// Greyscale, RGB and CMYK images may be written as JPEG data.
inline bool ModeTakesJPEG(ImageMode mode) { return mode == kModeGrayscale || mode == kModeRGB || mode == kModeCMYK; }

// Resource 1021: preview format (0 none, 1 TIFF, 2 PICT), preview depth
// (0 1-bit, 1 8-bit, 2 JPEG), screens, transfer, transparent whites, DCS.
void EPSOptionsToResource(const EPSOptions& options, uint8_t bytes[kEPSOptionsResourceSize]);
// Takes the preview kind, then for a bitmap document the transparent
// whites (not screens and transfer), for others screens and transfer (not
// the transparent whites), and the DCS mode for a CMYK document only. Fewer
// than 6 bytes leave the options as they are.
void EPSOptionsFromResource(std::span<const uint8_t> bytes, ImageMode mode, EPSOptions& options);

// The options dialog's pop-up items (1-based) of option values, and back
// (an item no value has gives 0).
int16_t EPSPreviewItem(int32_t kind);
int16_t EPSEncodingItem(int32_t encoding);
int16_t EPSDCSItem(int32_t mode);
uint8_t EPSPreviewOfItem(int16_t item);
uint8_t EPSEncodingOfItem(int16_t item);
uint8_t EPSDCSOfItem(int16_t item);
