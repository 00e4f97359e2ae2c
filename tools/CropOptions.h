#pragma once
// The crop tool's options: whether a fixed target size applies, its width,
// height and resolution each in a unit of its own, and the button that takes
// them from the front image. The fields are kept in pixels while their unit
// changes, so a size stays the same size in another unit.
#include "tools/ToolOptions.h"

class TControl;
class TUnitEditText;

inline constexpr int16_t kCropOptionsTemplate = 2380;

class TCropOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void TargetChanged() override { UpdateFrontButton(true); }

 protected:
  // The flag, the three fields and the front-image button.
  void ShowSettings(bool redraw) override;

 private:
  void ShowFields(bool redraw);
  void StoreSettings();
  void UpdateFrontButton(bool redraw);
  void TakeFrontImage();
  // A width or height field shows the kept pixel value in its unit.
  void ShowPixels(TUnitEditText* field, double pixels, bool redraw);
  double PixelsOf(TUnitEditText* field);

  TMiniCheckBox* fixed_ = nullptr;
  TControl* front_ = nullptr;
  TUnitEditText* width_ = nullptr;
  TUnitEditText* height_ = nullptr;
  TUnitEditText* resolution_ = nullptr;
  double widthPixels_ = 0;
  double heightPixels_ = 0;
  double resolutionValue_ = 0;  // per inch; 0 when none is known
};

void RegisterCropOptions();
