/*
 * Keeps a panel of controls and the fields of the current line tool in step. FinishBuild finds the
 * controls by key, ShowSettings copies the tool's fields into them, and DoEvent copies a changed
 * control back into the tool. The tool holds the values, so the controls can be refilled from it
 * at need.
 */
#include "tools/LineOptions.h"

#include "framework/controls/Control.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/views/ClassRegistry.h"

namespace {

constexpr int32_t kLargestWidth = 1000;

// A missing box counts as unchecked.
bool Checked(const TMiniCheckBox* box) { return box != nullptr && box->IsChecked(); }

}  // namespace

void TLineOptions::FinishBuild(TBaseDocument* document) {
  TModeSliderOptions::FinishBuild(document);
  width_ = Control<TFixedPoint>("lwid");
  antiAlias_ = Control<TMiniCheckBox>("anti");
  atStart_ = Control<TMiniCheckBox>("astr");
  atEnd_ = Control<TMiniCheckBox>("aend");
  shape_ = Control<TControl>("shap");
  SetUpWholeField(width_, kLargestWidth);
}

void TLineOptions::UpdateShapeButton(bool redraw) {
  auto* line = dynamic_cast<TLineTool*>(Tool());
  // The current tool may be of another type and the panel may lack the button; either way there is
  // nothing to dim.
  if (line == nullptr || shape_ == nullptr) return;
  shape_->SetDimmed(line->arrowAtStart == 0 && line->arrowAtEnd == 0, redraw);
}

void TLineOptions::ShowSettings(bool redraw) {
  TModeSliderOptions::ShowSettings(redraw);
  auto* line = dynamic_cast<TLineTool*>(Tool());
  if (line == nullptr) return;
  ShowValue(width_, line->width, redraw);
  ShowBox(antiAlias_, line->antiAlias != 0, redraw);
  ShowBox(atStart_, line->arrowAtStart != 0, redraw);
  ShowBox(atEnd_, line->arrowAtEnd != 0, redraw);
  UpdateShapeButton(redraw);
}

int32_t TLineOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (auto* line = dynamic_cast<TLineTool*>(Tool())) {
    if (code == kCheckBoxClickedEvent && IsFrom(source, antiAlias_)) {
      line->antiAlias = Checked(antiAlias_) ? 1 : 0;
    } else if (code == kCheckBoxClickedEvent && (IsFrom(source, atStart_) || IsFrom(source, atEnd_))) {
      // Both boxes are read whichever was clicked. The fields must be set before the button is
      // updated, because its dimming is worked out from them.
      line->arrowAtStart = Checked(atStart_) ? 1 : 0;
      line->arrowAtEnd = Checked(atEnd_) ? 1 : 0;
      UpdateShapeButton(true);
    } else if (code == kFieldEditedEvent && IsFrom(source, width_)) {
      line->width = int16_t(width_->GetValue());
    } else if (code == kButtonHitEvent && IsFrom(source, shape_)) {
      // A cancel ends here silently and leaves the shape as it was.
      RunArrowShapeDialog(*line);
    }
  }
  // The base class gets the event as well, even when a branch above has used it.
  return TModeSliderOptions::DoEvent(code, source, data);
}

void RegisterLineOptions() { RegisterObjectClass<TLineOptions>("TLineOptions"); }
