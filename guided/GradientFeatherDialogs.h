#pragma once
// The two small dialogs of the guided Effects menu: the gradient fill (two
// colours, a shape, the selection or the area around it) and the feather
// (a width, a colour and delete or fill, inside or outside the selection).
// Each remembers its answers in a preference unit of its own.
#include <cstdint>

#include "color/ColorValue.h"
#include "framework/dialogs/TGDialog.h"
#include "guided/GuidedAlerts.h"

constexpr int16_t kGradientFillDialogView = 10201;
constexpr int16_t kFeatherDialogView = 10202;

class TVXGradientFillDialog final : public TTGDialog {};
class TVXFeatherDialog final : public TTGDialog {};

struct GradientFillSettings {
  int16_t shape = 1;   // 1..8: 'ciro' 'ciri' 'ltrt' 'rtlt' 'acrr' 'acrl' 'tpbt' 'bttp'
  int16_t target = 1;  // 1 the selection, 2 the area outside it
  TColorValue start, end;
};
struct FeatherSettings {
  int16_t width = 3;   // pixels, 1..250
  int16_t action = 1;  // 1 delete inside, 2 delete outside, 3 fill inside, 4 fill outside
  TColorValue colour;
};
// The remembered answers (the defaults until a block was read or a dialog
// confirmed).
GradientFillSettings& RememberedGradientFill();
FeatherSettings& RememberedFeather();

inline constexpr int16_t kGradientRemembered = 0;
inline constexpr int16_t kGradientTopToBottom = 1;
inline constexpr int16_t kGradientCircleFromCentre = 2;
// Preset 0 takes the remembered answers; 1 and 2 start red to blue, from
// top to bottom (1) or as a circle (2). A cancel ends silently.
void RunGradientFillDialog(int16_t preset);
void RunFeatherDialog();

// Makes both preference units (at start-up).
void InstallGradientFeatherDialogs();
