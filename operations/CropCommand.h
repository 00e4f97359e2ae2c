#pragma once
// Cropping: the document replaced by the contents of a rectangle that may
// be turned, resampled to a fixed output size when asked and given a new
// resolution (command 1044, also the Trim menu command). The crop tool's
// target size says the output size and resolution.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "operations/CropBox.h"
#include "operations/GeometryCommand.h"

inline constexpr CommandNumber kCropCommand = 1044;
inline constexpr int16_t kCropPixelUnit = 1;
// Output sides and computed resolutions stay within these.
inline constexpr int32_t kMaxCropSide = 30000;
inline constexpr int32_t kMinCropResolution = 0x00010000;   // 1.0 per inch
inline constexpr int32_t kMaxCropResolution = 0x270F0000;  // 9999.0 per inch

// The crop tool's target size. Width and height are 16.16 pixels when their
// unit is 1 (pixels), else 16.16 inches whatever unit is shown; 0 is not
// set. The resolution is 16.16 pixels per inch; 0 keeps the document's.
struct CropSettings {
  int32_t width = 0;
  int16_t widthUnit = 2;
  int32_t height = 0;
  int16_t heightUnit = 2;
  int32_t resolution = 0;
  int16_t resolutionUnit = 1;

  // All values 0; the units from the Info unit (fromRulerUnit) or the
  // measurement system (inches, or centimetres where metric).
  void Init(bool fromRulerUnit);
};

// The resolution (16.16 per inch) and its unit (1 per inch, 2 per cm).
struct CropResolution {
  int32_t value = 72 << 16;
  int16_t unit = 1;
};

// The globals of the crop tool: the target size, whether it applies, and
// the document resolution taken at the tool's last mouse-down.
CropSettings& GetCropSettings();
bool& CropFixedSize();
CropResolution& CropDocumentResolution();

// Width over height of the fixed size in pixels; 0 when none applies.
double CropAspectRatio();
double CropAspectRatioFor(const CropSettings& settings, bool fixed, const CropResolution& document);

// The output size (v = height, h = width) and resolution of a crop to the
// box; (0, 0) for a box without width or height.
void ComputeCropSize(const CropBox& box, LongPoint& size, CropResolution& resolution);
void ComputeCropSizeFor(const CropSettings& settings, bool fixed, const CropResolution& document, const CropBox& box,
                        LongPoint& size, CropResolution& resolution);

class TCropCommand final : public TGeometryCommand {
 public:
  // Corners 0 (top-left), 1 (top-right) and 3 (bottom-left) in image pixels.
  using TGeometryCommand::Init;
  void Init(TImageDocument* document, LongPoint corner0, LongPoint corner1, LongPoint corner3, LongPoint size,
            const CropResolution& resolution);
  bool Resamples() const { return resample_; }

 protected:
  void SwapImage() override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel) override;

 private:
  void TransformRotated(const PlaneRef& source, const PlaneRef& destination, bool nearest);
  bool AxisAligned() const;

  LongPoint c0_, c1_, c3_;
  LongPoint size_;
  CropResolution resolution_;
  bool resample_ = true;
};

TCropCommand* NewCropCommand(TImageDocument* document, LongPoint corner0, LongPoint corner1, LongPoint corner3,
                             LongPoint size, const CropResolution& resolution);

// The Trim command: enabled while the front document's selection is a plain
// rectangle that does not cover the whole image; crops to it.
class TCropMenuUnit final : public TLinkedPrefsUnit {
 public:
  TCropMenuUnit();
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

void TrimToSelection(TView* view);
