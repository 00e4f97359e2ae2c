/*
 * Connects the marquee, lasso and wand option panels to their tools. FinishBuild looks up the
 * controls, ShowSettings copies the tool's values into them, and DoEvent writes an edited control
 * back to the tool before passing the event on to TToolOptions. The marquee panel also adapts to
 * the tool: its style decides what the width and height fields mean, and its shape decides whether
 * the style popup and the anti-alias box can be used.
 */
#include "tools/SelectionToolOptions.h"

#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/views/ClassRegistry.h"
#include "tools/MarqueeTracker.h"
#include "tools/SelectionTools.h"
#include "tools/WandTool.h"

namespace {

// In thousandths, as the ratio fields show three decimals: the largest ratio is 999.999.
constexpr int32_t kRatioMaximum = 999999;

void SetEnabled(TControl* control, bool enabled, bool redraw) {
  if (control != nullptr) control->SetDimmed(!enabled, redraw);
}

// The feather, 0 to 250 pixels.
constexpr int32_t kFeatherMaximum = 250;

}  // namespace

// Stays below the int16_t limit of 32767, since DoEvent narrows the field's value to that type.
int16_t MarqueeFixedSizeMaximum() { return 30000; }

// ---- TMarqueeOptions ----

void TMarqueeOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  // The identifiers are four characters long, so the trailing spaces in those of the width and
  // height fields count.
  shape_ = Control<TPopup>("shap");
  style_ = Control<TPopup>("styl");
  widthLabel_ = Control<TControl>("wlab");
  width_ = Control<TFixedPoint>("wid ");
  heightLabel_ = Control<TControl>("hlab");
  height_ = Control<TFixedPoint>("ht  ");
  unitLabel_ = Control<TControl>("labl");
  feather_ = Control<TFixedPoint>("fthr");
  antiAlias_ = Control<TMiniCheckBox>("anti");
  SetUpWholeField(feather_, kFeatherMaximum);
}

// Width and height share two fields between two meanings, so decimals and range are set again for
// each style before the value is shown. A ratio of 1500 appears as 1.500, while a fixed size of
// 1500 appears as 1500. Styles without a size clear the fields. setStylePopup is false when the
// popup itself caused the change and already shows the style.
void TMarqueeOptions::ShowStyleFields(const MarqueeSettings& settings, bool setStylePopup, bool redraw) {
  if (setStylePopup && style_ != nullptr) style_->SetCurrentItem(int16_t(settings.style), redraw);
  const bool sized = settings.style == kMarqueeAspectRatio || settings.style == kMarqueeFixedSize;
  // The casts give the braced list a single element type, which the loop needs.
  for (TControl* control : {widthLabel_, static_cast<TControl*>(width_), heightLabel_, static_cast<TControl*>(height_)})
    SetEnabled(control, sized, redraw);
  if (unitLabel_ != nullptr) unitLabel_->SetShown(settings.style == kMarqueeFixedSize, redraw);
  switch (settings.style) {
    case kMarqueeAspectRatio:
      for (TFixedPoint* field : {width_, height_})
        if (field != nullptr) {
          field->SetDecimals(3);
          field->SetRange(1, kRatioMaximum);
        }
      ShowValue(width_, settings.ratioWidth, redraw);
      ShowValue(height_, settings.ratioHeight, redraw);
      break;
    case kMarqueeFixedSize:
      for (TFixedPoint* field : {width_, height_})
        if (field != nullptr) {
          field->SetDecimals(0);
          field->SetRange(1, MarqueeFixedSizeMaximum());
        }
      ShowValue(width_, settings.fixedSize.h, redraw);
      ShowValue(height_, settings.fixedSize.v, redraw);
      break;
    case kMarqueeNormal:
    case kMarqueeSingleRow:
    case kMarqueeSingleColumn:
      for (TFixedPoint* field : {width_, height_})
        if (field != nullptr) field->Clear(redraw);
      break;
    default: break;
  }
}

// Single rows and columns take no style (the popup shows the normal one);
// only the ellipse is smoothed. The tool keeps what it stores.
void TMarqueeOptions::ShowShapeFields(bool redraw) {
  auto* marquee = dynamic_cast<TMarqueeTool*>(Tool());
  if (marquee == nullptr) return;
  const bool styleUsable = marquee->shape == TMarqueeTool::kRectangle || marquee->shape == TMarqueeTool::kEllipse;
  // Usable and dimmed being equal means that the popup's state is out of date, so this runs only
  // when the shape's need has changed.
  if (style_ != nullptr && styleUsable == style_->IsDimmed()) {
    style_->SetDimmed(!styleUsable, redraw);
    // A copy is altered, so the tool's own style survives. Going from a rectangle with a fixed
    // size to a single row shows the normal style, and going back shows the fixed size again.
    MarqueeSettings shown = marquee->settings;
    if (!styleUsable) shown.style = kMarqueeNormal;
    ShowStyleFields(shown, true, true);
  }
  const bool antiUsable = marquee->shape == TMarqueeTool::kEllipse;
  if (antiAlias_ != nullptr && antiUsable == antiAlias_->IsDimmed()) {
    antiAlias_->SetDimmed(!antiUsable, redraw);
    // Becoming usable brings back the stored setting; becoming unusable clears the box without
    // touching the tool.
    antiAlias_->SetState(antiUsable && marquee->antiAlias != 0, redraw);
  }
}

void TMarqueeOptions::ShowSettings(bool redraw) {
  auto* marquee = dynamic_cast<TMarqueeTool*>(Tool());
  if (marquee == nullptr) return;
  ShowStyleFields(marquee->settings, true, redraw);
  ShowValue(feather_, marquee->feather, redraw);
  if (shape_ != nullptr) shape_->SetCurrentItem(marquee->shape, redraw);
  // This shows the stored flag whatever the shape, and ShowShapeFields leaves the box alone if its
  // dimming already fits. That is why the box is cleared once more at the end.
  ShowBox(antiAlias_, marquee->antiAlias != 0, redraw);
  ShowShapeFields(redraw);
  // The box of a shape that is not smoothed stays clear.
  if (antiAlias_ != nullptr && antiAlias_->IsDimmed()) antiAlias_->SetState(false, redraw);
}

void TMarqueeOptions::Refresh() {
  TToolOptions::Refresh();
  // The tool's slot is redrawn along with the panel; a tool may have no slot view.
  if (TTool* tool = Tool())
    if (TView* slot = tool->GetSlotView()) slot->InvalidateRect(slot->GetExtent());
}

// Each branch pairs an event code with the control it came from. Handled events still go on to
// TToolOptions, as do all events when the tool is not a marquee.
int32_t TMarqueeOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* marquee = dynamic_cast<TMarqueeTool*>(Tool());
  if (marquee != nullptr) {
    if (code == kPopupChosenEvent && IsFrom(source, shape_)) {
      const int16_t shape = shape_->GetCurrentItem();
      // Popup items carry the same numbers as the shapes, so the item is checked against the first
      // and last shape before it is stored.
      if (shape != marquee->shape && shape >= TMarqueeTool::kRectangle && shape <= TMarqueeTool::kSingleColumn) {
        marquee->SetShape(shape);
        // Redraws the tool's slot after the change of shape.
        if (TView* slot = marquee->GetSlotView()) slot->InvalidateRect(slot->GetExtent());
        ShowShapeFields(true);
      }
    } else if (code == kPopupChosenEvent && IsFrom(source, style_)) {
      const int16_t style = style_->GetCurrentItem();
      if (style != marquee->settings.style) {
        marquee->settings.style = style;
        ShowStyleFields(marquee->settings, false, true);
      }
    } else if (code == kFieldEditedEvent && IsFrom(source, width_)) {
      // The field's number is a pixel count for a fixed size and thousandths for a ratio. Each has
      // its own storage, so switching styles loses neither.
      if (marquee->settings.style == kMarqueeFixedSize)
        marquee->settings.fixedSize.h = int16_t(width_->GetValue());
      else
        marquee->settings.ratioWidth = width_->GetValue();
    } else if (code == kFieldEditedEvent && IsFrom(source, height_)) {
      if (marquee->settings.style == kMarqueeFixedSize)
        marquee->settings.fixedSize.v = int16_t(height_->GetValue());
      else
        marquee->settings.ratioHeight = height_->GetValue();
    } else if (code == kFieldEditedEvent && IsFrom(source, feather_)) {
      marquee->feather = int16_t(feather_->GetValue());
    } else if (code == kCheckBoxClickedEvent && IsFrom(source, antiAlias_)) {
      marquee->antiAlias = antiAlias_->IsChecked() ? 1 : 0;
    }
  }
  return TToolOptions::DoEvent(code, source, data);
}

// ---- TLassoOptions ----

void TLassoOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  feather_ = Control<TFixedPoint>("fthr");
  antiAlias_ = Control<TMiniCheckBox>("anti");
  SetUpWholeField(feather_, kFeatherMaximum);
}

void TLassoOptions::ShowSettings(bool redraw) {
  auto* lasso = dynamic_cast<TLassoTool*>(Tool());
  if (lasso == nullptr) return;
  ShowValue(feather_, lasso->feather, redraw);
  ShowBox(antiAlias_, lasso->antiAlias != 0, redraw);
}

// Feather is limited to 250 by the field, so it fits the int16_t it is narrowed to.
int32_t TLassoOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (auto* lasso = dynamic_cast<TLassoTool*>(Tool())) {
    if (code == kFieldEditedEvent && IsFrom(source, feather_)) lasso->feather = int16_t(feather_->GetValue());
    if (code == kCheckBoxClickedEvent && IsFrom(source, antiAlias_)) lasso->antiAlias = antiAlias_->IsChecked() ? 1 : 0;
  }
  return TToolOptions::DoEvent(code, source, data);
}

// ---- TWandOptions ----

void TWandOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  tolerance_ = Control<TFixedPoint>("tolr");
  antiAlias_ = Control<TMiniCheckBox>("anti");
  sampleMerged_ = Control<TMiniCheckBox>("merg");
  // The limit is the largest value of an 8-bit channel.
  SetUpWholeField(tolerance_, 255);
}

void TWandOptions::ShowSettings(bool redraw) {
  auto* wand = dynamic_cast<TWandTool*>(Tool());
  if (wand == nullptr) return;
  ShowValue(tolerance_, wand->Tolerance(), redraw);
  ShowBox(antiAlias_, wand->AntiAlias(), redraw);
  // Sample merged is read and written through free functions rather than the wand object, unlike
  // the tolerance and anti-alias settings.
  ShowBox(sampleMerged_, WandSampleMerged(), redraw);
}

int32_t TWandOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (auto* wand = dynamic_cast<TWandTool*>(Tool())) {
    if (code == kFieldEditedEvent && IsFrom(source, tolerance_)) wand->SetTolerance(int16_t(tolerance_->GetValue()));
    if (code == kCheckBoxClickedEvent && IsFrom(source, antiAlias_)) wand->SetAntiAlias(antiAlias_->IsChecked());
    if (code == kCheckBoxClickedEvent && IsFrom(source, sampleMerged_)) SetWandSampleMerged(sampleMerged_->IsChecked());
  }
  return TToolOptions::DoEvent(code, source, data);
}

// Enters the three panel classes in the registry under their names, so this has to run before a
// panel is created by name.
void RegisterSelectionToolOptionsClasses() {
  RegisterObjectClass<TMarqueeOptions>("TMarqueeOptions");
  RegisterObjectClass<TLassoOptions>("TLassoOptions");
  RegisterObjectClass<TWandOptions>("TWandOptions");
}
