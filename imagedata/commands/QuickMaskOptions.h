#pragma once
// The quick mask options: the colour, opacity and kind (masked or selected
// areas) of the quick mask of a view's document, or of the default the next
// quick mask takes.
#include <cstdint>

class TDialogPosition;
class TView;

constexpr int16_t kQuickMaskOptionsTemplate = 2320;

// Runs the options dialog; OK stores the choice (and, with the quick mask
// on, shows it at once, inverting the mask when its kind changed); Cancel
// ends with the silent failure.
void DoQuickMaskOptions(TView* view);
// Where the dialog was ('mskL').
TDialogPosition& QuickMaskOptionsPosition();
