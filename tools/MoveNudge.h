#pragma once
// The arrow keys move the selection (or, with the layer-move tool, the
// layer) as the move tool would: one pixel a press (one screen pixel of a
// reduced view), the document's key-scroll step with Shift; Alt duplicates,
// Alt with Ctrl moves only the outline. Repeats already queued join the
// same move.
#include <cstdint>

#include "toolbox/LongRect.h"

class TRasterView;
struct EventRecord;

bool IsArrowKey(uint8_t key);
// The offset of one press in whole image pixels.
LongPoint ComputeNudgeOffset(TRasterView* view, uint8_t key, bool shift);
void NudgeSelectionByKey(TRasterView* view, const EventRecord& event);
// Makes the image views hand their arrow keys to the nudge.
void InstallArrowKeyNudge();
