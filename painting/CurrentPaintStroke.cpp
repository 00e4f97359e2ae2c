/*
 * Holds one global pointer to a stroke applier, null until set and not owned.
 */
#include "painting/CurrentPaintStroke.h"

namespace {
TStrokeApplier* gCurrentStroke = nullptr;
}  // namespace

TStrokeApplier* CurrentPaintStroke() { return gCurrentStroke; }
void SetCurrentPaintStroke(TStrokeApplier* applier) { gCurrentStroke = applier; }
void ClearCurrentPaintStroke() { gCurrentStroke = nullptr; }
