#pragma once
// The print settings every image document carries: the nine print flags, the
// colour around the image on the page, the border and the bleed with the
// units they are shown in, the unit of the document's resolution, the
// halftone screens and the transfer curves. The file formats store them
// among the image resources.
#include <array>
#include <cstdint>

#include "color/ColorValue.h"
#include "color/HalftonePrefs.h"
#include "toolbox/Fixed.h"

// Print flags by index.
enum PrintFlag : int16_t {
  kPrintCaption = 0,
  kPrintLabels = 1,
  kPrintCropMarks = 2,
  kPrintCalibrationBars = 3,
  kPrintRegistrationMarks = 4,
  kPrintNegative = 5,
  kPrintEmulsionDown = 6,
  kPrintInterpolation = 7,
  kPrintCentreCropMarks = 8,
  kPrintFlagCount = 9,
};

// Units of a border or bleed width: 1 inches, 2 millimetres, 3 points.
inline constexpr int16_t kWidthUnitInches = 1;
inline constexpr int16_t kWidthUnitMillimetres = 2;
inline constexpr int16_t kWidthUnitPoints = 3;

// A transfer block: a flag and curves of 13 points each (one for grey
// printing, four for the process inks cyan, magenta, yellow and black, four
// for the inks of a duotone). Printing carries them unchanged.
inline constexpr int kTransferPoints = 13;
template <int Curves>
struct TransferBlock {
  bool flag = false;
  std::array<std::array<int16_t, kTransferPoints>, Curves> curves{};
  bool operator==(const TransferBlock&) const = default;
};

struct DocumentPrintSettings {
  std::array<bool, kPrintFlagCount> flags{true};  // the caption on, the rest off
  TColorValue background = TColorValue::RGB8(255, 255, 255);
  Fixed borderWidth = 0;  // inches; 0 is no border
  int16_t borderUnit = kWidthUnitPoints;
  Fixed bleedWidth = 0;
  int16_t bleedUnit = kWidthUnitMillimetres;
  // The unit of the document's resolution: 1 pixels per inch, 2 per centimetre.
  int16_t resolutionUnit = 1;
  // Halftone screens: one for greyscale and multichannel documents, the
  // process inks' for colour documents, the inks' of duotones. New
  // documents take the screen preferences: the single screen, the process
  // set and the alternate set.
  THalftoneScreenSpec grayScreen = HalftonePrefsUnit().Settings().single;
  TScreenSet colorScreens = HalftonePrefsUnit().Settings().process;
  TScreenSet duotoneScreens = HalftonePrefsUnit().Settings().alternate;
  TransferBlock<1> grayTransfer;
  TransferBlock<4> colorTransfer;
  TransferBlock<4> duotoneTransfer;
};
