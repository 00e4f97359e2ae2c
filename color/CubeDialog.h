#pragma once
// The program's own colour picker: a window with a slice through the RGB
// cube, the strip of the component held fixed, two sliders for that
// component, red, green and blue fields, and a swatch of the picked colour
// above the colour it started from. While it is up, colours sampled in the
// image or the swatches come to it rather than to the paint colours.
#include <cstdint>
#include <string>

#include "color/ColorValue.h"
#include "framework/dialogs/TGDialog.h"

class TCubeXSection;
class TCubeCore;
class TPickedColor;
class TValueSlider;

constexpr int16_t kColorPickerTemplate = 10132;

class TCubeDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool TakeSampledColor(const void* colour, bool flag) override;

  // Finds the items and shows the cube state's colour on the axis it had
  // (red the first time).
  void SetUp();
  // Makes the colour current, as a sampled colour is.
  void SetColor(const TColorValue& colour);
  int16_t Axis() const;

 private:
  void ChooseAxis(int16_t axis);
  void ShowFields();
  void ShowSliders();
  // Redraws what shows the colour; the slice too when the fixed component moved.
  void Refresh(bool slice);
  void SelectFieldText();

  TCubeXSection* slice_ = nullptr;
  TCubeCore* core_ = nullptr;
  TPickedColor* picked_ = nullptr;
  TValueSlider* sliders_[2] = {};
  bool updating_ = false;
};

// Poses the picker on the colour with the caption above it (empty: the
// template's). OK: true and the colour is the picked one (unchanged when it
// was not moved); Cancel: false.
bool AskColorAndCaption(TColorValue& colour, const std::string& caption);
// Registers the picker's classes with the class registry.
void InstallCubeDialog();
