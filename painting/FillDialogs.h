#pragma once
// Selection Fill (1042, Shift+Backspace) and Outline (1043): their dialogs
// ask for the source, blending, colour and, for the outline, width and
// place; the last answers are kept in the 'fill' settings.
#include <cstdint>

class TDialogPosition;
class TRasterView;

inline constexpr int16_t kFillDialogTemplate = 1840;
inline constexpr int16_t kOutlineDialogTemplate = 1850;
inline constexpr int16_t kNoSelectionAlert = 10008;
inline constexpr int16_t kSelectionCoversAllAlert = 10024;

TDialogPosition& FillDialogPosition();
TDialogPosition& OutlineDialogPosition();

// Each posts its command; a cancel ends silently with nothing changed.
void DoFillDialog(TRasterView* view);
void DoOutlineDialog(TRasterView* view);

// Registers the clusters and hands both dialogs to the image views.
void InstallFillDialogs();
