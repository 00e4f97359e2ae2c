/*
 * Asks for the look of a drop shadow and posts the command that adds it. The answers are read
 * while the dialog still exists and go into the shared settings, which also fill the next dialog.
 * Distance and direction then become a pixel offset, and the opacity becomes part of a blend
 * state. The settings are stored before the layer count is checked, so a refused shadow still
 * leaves its answers remembered.
 */
#include "guided/DropShadowDialog.h"

#include <algorithm>

#include "color/ColorPatch.h"
#include "color/PaintColors.h"
#include "framework/dialogs/TemplateWindow.h"
#include "guided/DropShadowCommand.h"
#include "guided/GuideEngine.h"
#include "guided/PicturePlacing.h"
#include "guided/SelectionPopUp.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kOpacityField = FourCC("opac");
constexpr FourCharCode kColourControl = FourCC("VXCS");
constexpr FourCharCode kDistanceCluster = FourCC("dist");
constexpr FourCharCode kDirectionCluster = FourCC("dirn");
constexpr int16_t kLargestShadowedLayerCount = 5;

TDialogPosition& DropShadowDialogPosition() {
  static TDialogPosition position(FourCC("vxdP"));
  return position;
}

}  // namespace

int32_t DropShadowDistance(int32_t resolution, int16_t choice) {
  // The upper half of the 16.16 resolution is whole pixels per inch: 300 gives 300 / 72 = 4, so a
  // large shadow lies 32 pixels away. Below 72 the division gives 0, and the floor of 1 keeps the
  // offset from vanishing.
  const int32_t unit = std::max<int32_t>(1, (resolution >> 16) / 72);
  switch (choice) {
    case 1: return 2 * unit;
    case 2: return 5 * unit;
    default: return 8 * unit;
  }
}

// Diagonals move by the full distance on both axes: direction 6 with 32 gives {-32, 32}, which is
// further away than a straight shadow.
LongPoint DropShadowOffset(int16_t direction, int32_t d) {
  switch (direction) {
    case 1: return {0, d};
    case 2: return {0, -d};
    case 3: return {-d, 0};
    case 4: return {d, 0};
    case 5: return {d, d};
    case 6: return {-d, d};
    case 7: return {d, -d};
    default: return {-d, -d};
  }
}

void RunDropShadowDialog(bool defaults) {
  TRasterView* view = GuideView();
  TImageDocument* document = GuideDocument();
  if (view == nullptr || document == nullptr) return;
  TDropShadowSettings& settings = DropShadowSettings();
  int16_t amount = 0;
  TColorValue colour;
  {
    TTemplateWindow window(kDropShadowDialogView);
    auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kMemFullErr, 0);
    auto* patch = dynamic_cast<TColorPatch*>(dialog->FindItemOrFail(kColourControl));
    if (patch == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->SetFixedPointDecimals(kOpacityField, 0);
    dialog->SetFixedPointRange(kOpacityField, 0, 100);
    dialog->SetFixedPointActive(kOpacityField, true);
    dialog->SetFixedPointValue(kOpacityField, defaults ? 50 : settings.amount, false);
    patch->SetColor(settings.colour);
    SetPaintColorFromPicker(settings.colour, false, false);
    // A remembered value other than 1 or 2 selects button 3, the same fallback as in
    // DropShadowDistance.
    const int16_t distance = defaults ? 3 : (settings.distance == 1 || settings.distance == 2 ? settings.distance : 3);
    dialog->SelectRadioByKey(kDistanceCluster, distance, false);
    const int16_t direction = defaults ? 5 : (settings.direction >= 1 && settings.direction <= 7 ? settings.direction : 8);
    dialog->SelectRadioByKey(kDirectionCluster, direction, false);
    // Anything but OK raises the silent failure and ends here.
    DropShadowDialogPosition().PoseModalExpectOK(dialog);
    // Reached only after OK, so a cancel leaves the remembered settings as they were.
    settings.distance = dialog->GetRadioIndexByKey(kDistanceCluster);
    settings.direction = dialog->GetRadioIndexByKey(kDirectionCluster);
    // The clamp comes before the narrowing, so the value fits 16 bits.
    amount = int16_t(std::clamp(dialog->GetFixedPointValue(kOpacityField), 0, 100));
    settings.amount = amount;
    if (defaults)
      colour = TColorValue::RGB8(0, 0, 0);
    else
      patch->GetColor(colour);
    settings.colour = colour;
  }
  const int32_t distance = DropShadowDistance(document->Resolution(), settings.distance);
  const LongPoint offset = DropShadowOffset(settings.direction, distance);
  BlendState state;
  state.mode = kBlendNormal;
  state.opacity = OpacityPercentToEngine(amount);
  // Five layers still pass; the sixth brings the alert.
  if (document->GetLayeredImage()->CountLayers() > kLargestShadowedLayerCount) {
    GuideAlert(kTooManyLayersAlert);
    return;
  }
  // The shadow is filled with the foreground colour.
  SetPaintColorFromPicker(colour, false, true);
  PostDropShadowCommand(view, offset, state);
}
