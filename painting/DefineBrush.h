#pragma once
// Define Brush: a sampled brush from the selected pixels of the flattened
// image, dark pixels painting and unselected ones not at all.
#include <memory>

#include "toolbox/ErrorCodes.h"

class TRasterView;
class TSampledBrush;

// Nothing in the selection would paint.
inline constexpr ErrorCode kEmptyBrushSample = ErrorCode(39966);
// The painting part is wider or higher than a brush may be.
inline constexpr ErrorCode kBrushSampleTooLarge = ErrorCode(40046);

// The brush the view's selection gives (raises the errors above).
std::unique_ptr<TSampledBrush> MakeBrushFromSelection(TRasterView* view);
// Makes the brush and appends it to the brush list, selected for the tool.
void DefineBrush(TRasterView* view);
