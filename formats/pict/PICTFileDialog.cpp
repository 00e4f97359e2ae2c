/*
 * Keeps the compression choice and the quality buttons in step with the pixel size: a hit in the
 * pixel-size cluster reaches DoEvent, which has PixelSizeChanged check mode and size and then
 * reset or dim the other two.
 */
#include "formats/pict/PICTFileDialog.h"

#include "formats/pict/PICTFormat.h"
#include "framework/controls/Control.h"
#include "framework/controls/UnitEditText.h"
#include "framework/views/ClassRegistry.h"

int32_t TPICTFileDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TTGDialog::DoEvent(code, source, data);
  auto* view = dynamic_cast<TView*>(source);
  if (code == kRadioHitEvent && view != nullptr && view->GetSuperview() != nullptr &&
      view->GetSuperview()->Identifier() == kPICTPixelSizeCluster)
    PixelSizeChanged();
  return result;
}

void TPICTFileDialog::PixelSizeChanged() {
  // Documents in other modes leave both clusters as they are.
  if (mode_ != kModeRGB && mode_ != kModeGrayscale) return;
  auto* quality = dynamic_cast<TRadioCluster*>(FindSubView(kPICTQualityCluster));
  const bool allowed = PICTCompressionAvailable() &&
                       GetRadioIndexByKey(kPICTPixelSizeCluster) == (mode_ == kModeRGB ? 2 : 3);
  // Only a disallowed size moves the choice; an allowed one keeps what was picked.
  if (!allowed) SelectRadioByKey(kPICTCompressionCluster, 1, true);
  if (quality != nullptr) quality->SetActive(allowed);
}

void RegisterPICTFileDialog() { RegisterObjectClass<TPICTFileDialog>("TPICTFileDialog"); }

TDialogPosition& PICTDialogPosition() {
  static TDialogPosition position(FourCC("pcfL"));
  return position;
}
