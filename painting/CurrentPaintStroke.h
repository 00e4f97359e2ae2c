#pragma once
// The applier of the most recent paint stroke that may still be continued:
// the stroke sets it when it is done, the applier clears it when it goes.
class TStrokeApplier;

TStrokeApplier* CurrentPaintStroke();
void SetCurrentPaintStroke(TStrokeApplier* applier);
void ClearCurrentPaintStroke();
