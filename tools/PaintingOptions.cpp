/*
 * Connects the controls of the painting and gradient options views to the settings they show.
 * FinishBuild finds the controls by four-letter codes, SetTool hands over the tool, ShowSettings
 * copies the settings into the controls, and DoEvent writes a user's change back, passing what it
 * does not handle to the base class. TargetChanged brings what depends on the active document up
 * to date. The painting views write to their tool, while the gradient view writes to the settings
 * behind SharedGradientSettings. The control fields may be null, hence the null tests.
 */
#include "tools/PaintingOptions.h"

#include <algorithm>

#include "framework/controls/Control.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/ImageDocument.h"
#include "tools/BrushTools.h"
#include "painting/EraseAllCommand.h"
#include "painting/Gradient.h"
#include "painting/PaintStroke.h"
#include "painting/SavedImagePainters.h"
#include "toolbox/CountedStringServices.h"
#include "tools/ToolReadouts.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kLongestFade = 9999;
// Popup item 2 means kind 3, and kind 3 maps back to item 2; ItemOfKind searches the same table,
// so the two directions cannot disagree.
constexpr int16_t kGradientKindItems[] = {0, 3, 4, 1, 2};  // kind of popup item n + 1

bool Checked(const TMiniCheckBox* box) { return box != nullptr && box->IsChecked(); }

void Dim(TControl* control, bool dimmed, bool redraw) {
  if (control != nullptr) control->SetDimmed(dimmed, redraw);
}

}  // namespace

// ---------------------------------------------------------------------------
// Painting

void TPaintingOptions::FinishBuild(TBaseDocument* document) {
  TModeSliderOptions::FinishBuild(document);
  fade_ = Control<TFadeoutReadout>("fade");
  stylus_ = Control<TStylusReadout>("styl");
  if (fade_ != nullptr)
    if (auto* distance = dynamic_cast<TFixedPoint*>(fade_->FindSubView(FourCC("dist"))))
      SetUpWholeField(distance, kLongestFade);
}

void TPaintingOptions::SetTool(TTool* tool) {
  // The readouts get null for a tool that is not a brush tool, and they get it before the base
  // class takes the tool.
  auto* brushTool = dynamic_cast<TBrushTool*>(tool);
  if (fade_ != nullptr) fade_->SetSettings(brushTool);
  if (stylus_ != nullptr) stylus_->Attach(brushTool);
  TModeSliderOptions::SetTool(tool);
}

void TPaintingOptions::ShowSettings(bool redraw) {
  TModeSliderOptions::ShowSettings(redraw);
  if (fade_ != nullptr) fade_->Refresh();
  if (stylus_ != nullptr) stylus_->Update(redraw);
}

// ---------------------------------------------------------------------------
// Pencil

void TPencilOptions::FinishBuild(TBaseDocument* document) {
  TPaintingOptions::FinishBuild(document);
  autoErase_ = Control<TMiniCheckBox>("auto");
}

void TPencilOptions::ShowSettings(bool redraw) {
  TPaintingOptions::ShowSettings(redraw);
  if (auto* pencil = dynamic_cast<TPencilTool*>(Tool())) ShowBox(autoErase_, pencil->AutoErase(), redraw);
}

int32_t TPencilOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (auto* pencil = dynamic_cast<TPencilTool*>(Tool()))
    if (code == kCheckBoxClickedEvent && IsFrom(source, autoErase_)) {
      pencil->SetAutoErase(Checked(autoErase_));
      // Ends the active stroke, so that it does not run on over a change of setting.
      EndActivePaintStroke();
      return 1;
    }
  return TPaintingOptions::DoEvent(code, source, data);
}

// ---------------------------------------------------------------------------
// Smudge

void TSmudgeOptions::FinishBuild(TBaseDocument* document) {
  TPaintingOptions::FinishBuild(document);
  finger_ = Control<TMiniCheckBox>("fing");
  merged_ = Control<TMiniCheckBox>("merg");
}

void TSmudgeOptions::ShowSettings(bool redraw) {
  TPaintingOptions::ShowSettings(redraw);
  if (auto* smudge = dynamic_cast<TSmudgeTool*>(Tool())) {
    ShowBox(finger_, smudge->FingerPainting(), redraw);
    ShowBox(merged_, smudge->SampleMerged(), redraw);
  }
}

void TSmudgeOptions::TargetChanged() {
  TPaintingOptions::TargetChanged();
  TRasterView* view = ActiveImageView();
  const TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  // Only the dimming changes; the tool keeps its sample-merged setting, so it is there again when
  // a document that is not indexed becomes active.
  Dim(merged_, document == nullptr || document->Mode() == kModeIndexed, RedrawsNow());
}

int32_t TSmudgeOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (auto* smudge = dynamic_cast<TSmudgeTool*>(Tool())) {
    if (code == kCheckBoxClickedEvent && IsFrom(source, finger_)) {
      smudge->SetFingerPainting(Checked(finger_));
      EndActivePaintStroke();
      return 1;
    }
    if (code == kCheckBoxClickedEvent && IsFrom(source, merged_)) {
      smudge->SetSampleMerged(Checked(merged_));
      EndActivePaintStroke();
      return 1;
    }
  }
  return TPaintingOptions::DoEvent(code, source, data);
}

// ---------------------------------------------------------------------------
// Eraser

void TEraserOptions::FinishBuild(TBaseDocument* document) {
  TPaintingOptions::FinishBuild(document);
  kind_ = Control<TPopup>("kind");
  toSaved_ = Control<TMiniCheckBox>("magc");
  eraseAll_ = Control<TValueControl>("all ");
}

void TEraserOptions::SetTool(TTool* tool) {
  // Read before the base class gets the tool, because ShowForDocument can turn the tool's own flag
  // off and the user's choice would be lost.
  if (auto* eraser = dynamic_cast<TEraserTool*>(tool)) rememberedToSaved_ = eraser->EraseToSaved();
  TPaintingOptions::SetTool(tool);
}

// Picks the text by what is targeted: 1 or 2 for the whole composite of a flat or layered
// document, 3 for at most one channel, 4 for several, 0 without a document. With three composite
// channels in a flat document, targeting all of them gives 1, one gives 3 and two give 4.
int16_t TEraserOptions::EraseAllTextItem(TRasterView* view) {
  const TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) return 0;
  // The transparency bit is dropped, as it would make a full composite target fail the comparison.
  const ChannelMaskBits target = view->TargetMask() & ~ChannelMask(kTransparencySlot);
  const ChannelMaskBits composite = ModeCompositeMask(document->Mode());
  // A multichannel document goes by the count of channels even if all are targeted.
  if (document->Mode() != kModeMultichannel && composite != 0 && target == composite)
    return document->IsFlat() ? 1 : 2;
  int channels = 0;
  for (int16_t c = 0; c < kTransparencySlot; ++c) channels += ChannelInMask(c, target) ? 1 : 0;
  return channels <= 1 ? 3 : 4;
}

void TEraserOptions::ShowMode(bool redraw) {
  auto* eraser = dynamic_cast<TEraserTool*>(Tool());
  if (eraser == nullptr) return;
  const int16_t mode = eraser->EraserMode();
  if (kind_ != nullptr) kind_->SetCurrentItem(mode, redraw);
  if (Readout() != nullptr) Readout()->Reset();
  // Mode 4 uses neither the fade nor the stylus, so both are switched off for it.
  if (Fade() != nullptr) Fade()->SetFadeEnabled(mode != 4, redraw);
  if (Stylus() != nullptr) {
    Stylus()->SetEnabled(mode != 4, redraw);
    // The airbrush varies its strength with the stylus, the others their opacity.
    if (TView* opacity = Stylus()->FindSubView(FourCC("opac"))) opacity->SetShown(mode != 2, redraw);
    if (TView* pressure = Stylus()->FindSubView(FourCC("pres"))) pressure->SetShown(mode == 2, redraw);
  }
}

void TEraserOptions::ShowForDocument(bool redraw) {
  auto* eraser = dynamic_cast<TEraserTool*>(Tool());
  TRasterView* view = ActiveImageView();
  if (eraseAll_ != nullptr) {
    const int16_t item = EraseAllTextItem(view);
    // Item 0 has no text of its own, so the button shows that of item 1, dimmed.
    CountedString text = ListString(kEraseAllTextList, uint16_t(std::max<int16_t>(item, 1)));
    eraseAll_->SetTitle(text, redraw);
    eraseAll_->SetDimmed(item == 0, redraw);
  }
  if (eraser == nullptr || toSaved_ == nullptr) return;
  const TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  const bool saved = document != nullptr && SavedVersionAvailable(*document);
  toSaved_->SetDimmed(!saved, redraw);
  // Without a saved version the choice waits for one.
  const bool on = saved && rememberedToSaved_;
  // Say the user chose erasing to saved and switches to a document without a saved version: box
  // and tool go off, rememberedToSaved_ stays true, and the next document with a saved version
  // turns both on again.
  toSaved_->SetState(on, redraw);
  if (eraser->EraseToSaved() != on) eraser->SetEraseToSaved(on);
}

void TEraserOptions::ShowSettings(bool redraw) {
  TPaintingOptions::ShowSettings(redraw);
  ShowMode(redraw);
  ShowForDocument(redraw);
}

void TEraserOptions::TargetChanged() {
  TPaintingOptions::TargetChanged();
  ShowForDocument(RedrawsNow());
}

int32_t TEraserOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* eraser = dynamic_cast<TEraserTool*>(Tool());
  if (eraser != nullptr) {
    if (code == kPopupChosenEvent && IsFrom(source, kind_)) {
      // The mode change refreshes this view through the tool.
      eraser->SetEraserMode(std::clamp<int16_t>(kind_->GetCurrentItem(), 1, 4));
      ShowMode(true);
      return 1;
    }
    if (code == kCheckBoxClickedEvent && IsFrom(source, toSaved_)) {
      // This click and SetTool are the places that set the remembered choice; ShowForDocument only
      // reads it.
      rememberedToSaved_ = Checked(toSaved_);
      eraser->SetEraseToSaved(rememberedToSaved_);
      return 1;
    }
    if (code == kButtonHitEvent && IsFrom(source, eraseAll_)) {
      if (TRasterView* view = ActiveImageView()) DoEraseAll(view);
      return 1;
    }
  }
  // The base class takes the click first, and only then is the eraser told to keep the stylus
  // flag.
  const int32_t answer = TPaintingOptions::DoEvent(code, source, data);
  if (eraser != nullptr && code == kCheckBoxClickedEvent && Stylus() != nullptr &&
      (source == Stylus()->FindSubView(FourCC("opac")) || source == Stylus()->FindSubView(FourCC("pres"))))
    eraser->KeepStylusFlag();
  return answer;
}

// ---------------------------------------------------------------------------
// Gradient

int16_t TGradientOptions::KindOfItem(int16_t item) {
  // Items outside 1 to 5 fall back to kind 0, the kind of item 1.
  return item >= 1 && item <= 5 ? kGradientKindItems[item - 1] : 0;
}

int16_t TGradientOptions::ItemOfKind(int16_t kind) {
  for (int16_t item = 1; item <= 5; ++item)
    if (kGradientKindItems[item - 1] == kind) return item;
  // A kind not in the table shows as item 1.
  return 1;
}

void TGradientOptions::FinishBuild(TBaseDocument* document) {
  TModeSliderOptions::FinishBuild(document);
  kind_ = Control<TPopup>("spac");
  shape_ = Control<TPopup>("type");
  midpoint_ = Control<TFixedPoint>("skws");
  offset_ = Control<TFixedPoint>("offs");
  dither_ = Control<TMiniCheckBox>("dith");
  if (midpoint_ != nullptr) {
    SetUpWholeField(midpoint_, 87);
    // DoEvent clamps to the same 13 to 87, so the two places must change together.
    midpoint_->SetRange(13, 87);
  }
  SetUpWholeField(offset_, 99);
}

void TGradientOptions::ShowOffset(bool redraw) {
  // Shape 1, the second item of the popup, is the radial one, and the offset is open only for it;
  // the setting itself is kept while dimmed.
  const bool radial = SharedGradientSettings().shape == 1;
  Dim(offset_, !radial, redraw);
  Dim(Control<TControl>("offt"), !radial, redraw);
}

void TGradientOptions::ShowSettings(bool redraw) {
  TModeSliderOptions::ShowSettings(redraw);
  const GradientSettings& settings = SharedGradientSettings();
  if (kind_ != nullptr) kind_->SetCurrentItem(ItemOfKind(settings.kind), redraw);
  if (shape_ != nullptr) shape_->SetCurrentItem(int16_t(settings.shape + 1), redraw);
  ShowValue(midpoint_, settings.midpoint, redraw);
  ShowValue(offset_, settings.offset, redraw);
  ShowBox(dither_, settings.dither, redraw);
  ShowOffset(redraw);
}

int32_t TGradientOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // A reference, so the assignments below change the shared settings directly, with no tool
  // involved.
  GradientSettings& settings = SharedGradientSettings();
  if (code == kPopupChosenEvent && IsFrom(source, kind_)) {
    settings.kind = KindOfItem(kind_->GetCurrentItem());
    return 1;
  }
  if (code == kPopupChosenEvent && IsFrom(source, shape_)) {
    // Items count from 1 and shapes from 0: item 2 is stored as 1, and ShowSettings adds the 1
    // again.
    settings.shape = int16_t(std::clamp<int16_t>(shape_->GetCurrentItem(), 1, 2) - 1);
    ShowOffset(true);
    return 1;
  }
  if (code == kFieldEditedEvent && IsFrom(source, midpoint_)) {
    // A typed 95 is stored as 87 and a 5 as 13.
    settings.midpoint = int16_t(std::clamp<int32_t>(midpoint_->GetValue(), 13, 87));
    return 1;
  }
  if (code == kFieldEditedEvent && IsFrom(source, offset_)) {
    settings.offset = int16_t(std::clamp<int32_t>(offset_->GetValue(), 0, 99));
    return 1;
  }
  if (code == kCheckBoxClickedEvent && IsFrom(source, dither_)) {
    settings.dither = Checked(dither_);
    return 1;
  }
  return TModeSliderOptions::DoEvent(code, source, data);
}

// Views are built from templates by these names, so a class must be registered before its template
// is used.
void RegisterPaintingOptions() {
  RegisterObjectClass<TPaintingOptions>("TPaintingOptions");
  RegisterObjectClass<TPencilOptions>("TPencilOptions");
  RegisterObjectClass<TSmudgeOptions>("TSmudgeOptions");
  RegisterObjectClass<TEraserOptions>("TEraserOptions");
  RegisterObjectClass<TGradientOptions>("TGradientOptions");
}
