#pragma once
// The JPEG save dialogs: the notice that the photo is saved as JPEG
// (template 2831: go on, Options or Cancel) and the quality dialog
// (template 2830), whose four buttons in the cluster "qual" give the quality
// indices 0, 2, 4 and 6. The quality dialog opens where it was last left in
// this run (the preference unit "jpgL").
#include <cstdint>

class TDialogPosition;

constexpr int16_t kJPEGQualityTemplate = 2830;
constexpr int16_t kJPEGNoticeTemplate = 2831;

// Runs the notice; Cancel is the silent failure. Answers true when the
// quality dialog ran and set the quality, false when the save goes on with
// the quality as it is.
bool AskJPEGOptions(int16_t& quality);
// The button of the quality dialog that shows a quality index (1 to 4).
int16_t JPEGQualityButton(int16_t quality);
TDialogPosition& JPEGDialogPosition();
