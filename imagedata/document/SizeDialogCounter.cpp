/*
 * Numbers the dialogs from one shared counter, so the first gets 2.
 */
#include "imagedata/document/SizeDialogCounter.h"

namespace {
int32_t gCounter = 1;
}  // namespace

int32_t NextSizeDialogNumber() { return ++gCounter; }
void ReleaseSizeDialogNumber() { --gCounter; }
int32_t GetSizeDialogCounter() { return gCounter; }
