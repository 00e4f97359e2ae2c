/*
 * Shows a tool's settings in the controls of its options view and writes each change straight back
 * to the tool, with no copy kept in between. FinishBuild looks the controls up by four-character
 * id, SetTool stores the tool and calls the virtual ShowSettings, and DoEvent turns control events
 * into setter calls. FinishBuild has to run first, since until then the control pointers are null
 * and the views show nothing. A derived DoEvent returns 1 for an event it has used up and hands
 * the rest to its base class, ending in TView.
 */
#include "tools/ToolOptions.h"

#include "framework/application/Application.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/Window.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/CountedString.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "tools/EyedropperTools.h"
#include "tools/HandZoomTools.h"
#include "editing/PaintTools.h"
#include "tools/BucketTool.h"
#include "editing/Tool.h"
#include "tools/ToolReadouts.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

// Colours have 16 bits per channel, so 0x8080 is a middle grey and 0xFFFF full white.
constexpr Rgb48Color kBandLine{0x8080, 0x8080, 0x8080};
constexpr Rgb48Color kOptionsFace{0xFFFF, 0xFFFF, 0xFFFF};
// Items of kToolNameList that are whole texts rather than tool names: 30 has a marked place for
// the name, 31 stands in when there is no name, 32 is the text a click brings up.
constexpr int16_t kNoNameItem = 31;
constexpr int16_t kNamedItem = 30;
constexpr int16_t kHintItem = 32;

// A modal level of 1 does not count as modal here, and neither does a missing application.
bool InModalState() { return gApplication != nullptr && gApplication->ModalLevel() > 1; }

// Each fixed-point field of the tree takes its pending edit.
void ValidateFields(TView* view) {
  // Goes down the whole tree, so fields nested in readouts and other subviews are reached too; a
  // field is validated before its own subviews.
  view->EachSubview([](TView* sub) {
    if (auto* field = dynamic_cast<TFixedPoint*>(sub)) field->Validate();
    ValidateFields(sub);
  });
}

// The next subview after the source in its superview, which takes the focus.
void PassFocusOn(TView* source) {
  // Only a TFixedPoint can take the focus; other subviews in between are stepped over. There is no
  // wrap-around: with fields A and B in that order, A passes the focus to B, and B leaves it where
  // it is.
  TView* super = source != nullptr ? source->GetSuperview() : nullptr;
  if (super == nullptr) return;
  bool found = false;
  TView* next = nullptr;
  super->EachSubview([&](TView* sub) {
    if (next != nullptr) return;
    // Tested before found is set, so the source can never pick itself.
    if (found && dynamic_cast<TFixedPoint*>(sub) != nullptr) next = sub;
    if (sub == source) found = true;
  });
  if (next != nullptr)
    if (TWindow* window = next->GetWindow()) window->SetTargetView(next);
}

}  // namespace

// With neither an image view nor an application the result is null, so callers must allow for
// that.
THandlerNode* OptionsTarget() {
  if (TRasterView* view = ActiveImageView()) return view;
  return gApplication;
}

// ---- TToolOptions ----

TToolOptions::~TToolOptions() { ForgetOptionsView(this); }

void TToolOptions::SetTool(TTool* tool) {
  // Stored before ShowSettings runs, because the overrides read it back through Tool().
  tool_ = tool;
  ShowSettings(false);
}

void TToolOptions::Refresh() { ShowSettings(RedrawsNow()); }

void TToolOptions::ShowBox(TMiniCheckBox* box, bool on, bool redraw) {
  if (box != nullptr) box->SetState(on, redraw);
}

void TToolOptions::ShowValue(TFixedPoint* field, int32_t value, bool redraw) {
  if (field != nullptr) field->SetValue(value, redraw);
}

// The range is inclusive at both ends; the bucket's tolerance, for example, is set up as 0 to 255.
void TToolOptions::SetUpWholeField(TFixedPoint* field, int32_t maximum) {
  if (field == nullptr) return;
  field->SetDecimals(0);
  field->SetRange(0, maximum);
  field->SetActive(true);
}

// Neither event is used up here: after the targets or the focus have been moved, the event still
// goes on to TView.
int32_t TToolOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kOptionsClickedEvent) {
    // A view outside any window (built, but its panel not in a palette)
    // leaves the targets alone: as the application's target it would end
    // the command chain, and menu commands (Quit among them) would be lost.
    TWindow* window = GetWindow();
    if (window != nullptr) window->SetTargetView(this);
    if (gApplication != nullptr && window != nullptr) {
      // The window's target becomes this view, but the application's may be the active image view
      // instead. That needs a visible options view whose GetPanelView returns another view; the
      // base version returns the view itself and so keeps the view as target.
      THandlerNode* target = this;
      if (IsVisibleInTree() && GetPanelView() != this)
        if (TRasterView* view = ActiveImageView()) target = view;
      gApplication->SetTarget(target);
    }
  } else if (code == kPassFocusOnEvent) {
    PassFocusOn(dynamic_cast<TView*>(source));
  }
  return TView::DoEvent(code, source, data);
}

void TToolOptions::FinishBuild(TBaseDocument* document) {
  TView::FinishBuild(document);
  // Whole pixels, rounded down, and taken once from the built height. A height of 83 gives 20,
  // which leaves room for four bands of 20 and three lines of 1.
  bandHeight_ = int16_t(GetSize().v / 4);
}

void TToolOptions::Redraw(int16_t kind) {
  // Activation takes over pending field edits. ShowFor tests the modal state again because it is
  // also called from elsewhere and can be overridden.
  if (kind == kRedrawActivate && !InModalState()) ShowFor(OptionsTarget());
  TView::Redraw(kind);
}

void TToolOptions::Draw(const LongRect&) {
  const ShortRect r = GetExtentInWindow();
  Rgb48Color saved;
  // The port's fore colour outlives this call, so it is saved here and put back after the last
  // line.
  GetPortForeRGB(saved);
  SetPortForeRGB(kOptionsFace);
  PaintRectWithForeColor(r);
  SetPortForeRGB(kBandLine);
  for (int line = 1; line <= 3; ++line) {
    // The term line - 1 makes up for the one-pixel lines already drawn above. With a band height
    // of 20 the lines lie 20, 41 and 62 pixels below the top, so the bands between them stay
    // equally high.
    const int v = r.top + line * bandHeight_ + (line - 1);
    PaintRectWithForeColor({int16_t(v), r.left, int16_t(v + 1), r.right});
  }
  SetPortForeRGB(saved);
}

void TToolOptions::MakeMouseCommand(LongPoint, void*, int32_t) {
  if (InModalState()) return;
  ShowFor(OptionsTarget());
}

void TToolOptions::ShowFor(THandlerNode* target) {
  if (InModalState()) return;
  ValidateFields(this);
  // The target is left as it is: changing it here, in the middle of an image
  // view's press, ends the press's tracking early.
  (void)target;
}

// ---- TBlankOptions ----

void TBlankOptions::FinishBuild(TBaseDocument* document) {
  // The base class goes first, as it builds the TView part and sets the band height. The id lookup
  // gives null when the template has no static text "blnk", and the methods below then do without
  // it.
  TToolOptions::FinishBuild(document);
  text_ = Control<TStaticText>("blnk");
}

// Asks for the selected tool, not the attached one, so the name follows the selection. A name item
// of 0 or less and an empty list entry both lead to the text without a name.
void TBlankOptions::ShowSettings(bool redraw) {
  if (text_ == nullptr) return;
  TTool* selected = SelectedTool();
  const std::string name =
      selected != nullptr && selected->NameItem() > 0 ? IndexedString(kToolNameList, uint16_t(selected->NameItem())) : "";
  CountedString title;
  if (!name.empty()) {
    title = CountedString(IndexedString(kToolNameList, kNamedItem));
    int start = 0, tail = 0;
    // The marker is replaced in place, between start and tail. A text without a marker is shown as
    // it stands.
    if (FindMarkedToken(title, start, tail)) ReplaceCountedSubstring(title, CountedString(name), start, tail);
  } else {
    title = CountedString(IndexedString(kToolNameList, kNoNameItem));
  }
  text_->SetText(title, redraw);
}

// Catches a click on the text before the subviews are offered it and treats it as a click on this
// view. The click counts as handled even while the view is disabled; it just has no effect then.
bool TBlankOptions::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  if (text_ == nullptr || !text_->IsPointInside(text_->SuperToLocalPoint(point)))
    return TToolOptions::HandleMouseDown(point, event, extra);
  FocusDrawing();
  if (IsEnabled()) MakeMouseCommand(point, event, extra);
  return true;
}

// Clicks switch back and forth between the hint and the tool's name. No flag is kept: the text now
// showing tells which one is next, so a Refresh in between starts again from the name.
void TBlankOptions::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  TToolOptions::MakeMouseCommand(point, event, extra);
  if (text_ == nullptr) return;
  const CountedString hint(IndexedString(kToolNameList, kHintItem));
  CountedString shown;
  text_->GetText(shown);
  if (shown != hint)
    text_->SetText(hint, true);
  else
    Refresh();
}

// ---- TModeSliderOptions ----

void TModeSliderOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  readout_ = Control<TBlendReadout>("blen");
}

void TModeSliderOptions::SetTool(TTool* tool) {
  // The readout gets the tool before the base class runs, since SetTool there calls ShowSettings,
  // which updates the readout from whatever tool it holds. A tool that is not a TPaintModeTool
  // reaches it as null.
  if (readout_ != nullptr) readout_->SetOptions(dynamic_cast<TPaintModeTool*>(tool));
  TToolOptions::SetTool(tool);
}

// The redraw flag is dropped because the readout's Update takes none and always asks its controls
// to redraw.
void TModeSliderOptions::ShowSettings(bool) {
  if (readout_ != nullptr) readout_->Update();
}

// Reset rather than Update, so that the document state remembered for the previous target is
// discarded first.
void TModeSliderOptions::TargetChanged() {
  if (readout_ != nullptr) readout_->Reset();
}

// ---- THandToolOptions, TZoomToolOptions ----

namespace {

// The buttons ' max' (fit on screen) and ' one' (1:1 keeping the centre).
bool ZoomButton(THandlerNode* source, TView& options) {
  // FindSubView can come back null for a button the template lacks, and a null source would then
  // match it. The event code is not looked at: whatever a button sends triggers its zoom.
  if (source == nullptr) return false;
  if (source == options.FindSubView(FourCC(" max"))) {
    FitActiveViewOnScreen();
    return true;
  }
  if (source == options.FindSubView(FourCC(" one"))) {
    // Without an active image view nothing is zoomed, but the event still counts as handled.
    if (TRasterView* view = ActiveImageView()) ZoomViewKeepingCenter(view, 1, false);
    return true;
  }
  return false;
}

}  // namespace

void THandToolOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  box_ = Control<TMiniCheckBox>("kwik");
}

void THandToolOptions::ShowSettings(bool redraw) {
  if (auto* hand = dynamic_cast<THandTool*>(Tool())) ShowBox(box_, hand->ScrollOption() != 0, redraw);
}

int32_t THandToolOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The tool is looked up only after the event is known to come from the box, so the event is used
  // up even if the attached tool is not a hand tool.
  if (code == kCheckBoxClickedEvent && IsFrom(source, box_)) {
    if (auto* hand = dynamic_cast<THandTool*>(Tool())) hand->SetScrollOption(box_->IsChecked() ? 1 : 0);
    return 1;
  }
  if (ZoomButton(source, *this)) return 1;
  return TToolOptions::DoEvent(code, source, data);
}

void TZoomToolOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  box_ = Control<TMiniCheckBox>("rsiz");
}

void TZoomToolOptions::ShowSettings(bool redraw) {
  if (auto* zoom = dynamic_cast<TZoomTool*>(Tool())) ShowBox(box_, zoom->ResizeOption() != 0, redraw);
}

// Works like the hand tool's version, with the resize option in place of the scroll option.
int32_t TZoomToolOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kCheckBoxClickedEvent && IsFrom(source, box_)) {
    if (auto* zoom = dynamic_cast<TZoomTool*>(Tool())) zoom->SetResizeOption(box_->IsChecked() ? 1 : 0);
    return 1;
  }
  if (ZoomButton(source, *this)) return 1;
  return TToolOptions::DoEvent(code, source, data);
}

// ---- TEyedropperOptions ----

void TEyedropperOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  popup_ = Control<TPopup>("eyed");
}

void TEyedropperOptions::ShowSettings(bool redraw) {
  // Popup items count from 1 and sample sizes from 0, so size 0 shows item 1; DoEvent takes the 1
  // off again.
  if (popup_ != nullptr) popup_->SetCurrentItem(int16_t(EyedropperSampleSize() + 1), redraw);
}

int32_t TEyedropperOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChosenEvent && IsFrom(source, popup_)) {
    SetEyedropperSampleSize(int16_t(popup_->GetCurrentItem() - 1));
    EndActivePaintStroke();
    return 1;
  }
  return TToolOptions::DoEvent(code, source, data);
}

// ---- TBucketOptions ----

void TBucketOptions::FinishBuild(TBaseDocument* document) {
  TModeSliderOptions::FinishBuild(document);
  tolerance_ = Control<TFixedPoint>("tolr");
  antiAliased_ = Control<TMiniCheckBox>("anti");
  sampleMerged_ = Control<TMiniCheckBox>("merg");
  contents_ = Control<TPopup>("cont");
  SetUpWholeField(tolerance_, 255);
}

// The blend readout is refreshed first and does not depend on the bucket cast; the rest needs a
// TBucketTool and is skipped without one.
void TBucketOptions::ShowSettings(bool redraw) {
  TModeSliderOptions::ShowSettings(redraw);
  auto* bucket = dynamic_cast<TBucketTool*>(Tool());
  if (bucket == nullptr) return;
  ShowValue(tolerance_, bucket->Tolerance(), redraw);
  ShowBox(antiAliased_, bucket->AntiAliased(), redraw);
  ShowBox(sampleMerged_, bucket->SampleMerged(), redraw);
  UpdateContents(redraw);
}

// Without a defined pattern the pattern item is dimmed and its choice
// dropped; the popup shows item 2 exactly while the bucket fills with it.
// Nothing in the program defines a fill pattern.
void TBucketOptions::UpdateContents(bool redraw) {
  auto* bucket = dynamic_cast<TBucketTool*>(Tool());
  if (bucket == nullptr || contents_ == nullptr) return;
  constexpr bool pattern = false;
  if (!pattern) bucket->SetFillWithPattern(false);
  // The service is an optional hook, so it is tested before it is called.
  if (const auto& enable = GetControlServices().enableMenuItem)
    if (PopupMenuRef menu = contents_->GetMenu()) enable(menu, 2, pattern);
  contents_->SetCurrentItem(int16_t(bucket->FillWithPattern() ? 2 : 1), redraw);
}

void TBucketOptions::TargetChanged() {
  TModeSliderOptions::TargetChanged();
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  // Mode 2 is the one ToolReadouts.cpp calls kIndexedMode. There, and with no document open, both
  // boxes are dimmed; their checked state and the tool's settings are not touched.
  const bool dimmed = document == nullptr || document->Mode() == ImageMode(2);
  for (TMiniCheckBox* box : {antiAliased_, sampleMerged_})
    if (box != nullptr) box->SetDimmed(dimmed, true);
  UpdateContents(RedrawsNow());
}

int32_t TBucketOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* bucket = dynamic_cast<TBucketTool*>(Tool());
  if (bucket != nullptr) {
    // IsFrom is false for a control the template lacks, so in each of these branches the pointer
    // is set.
    if (code == kFieldEditedEvent && IsFrom(source, tolerance_)) {
      bucket->SetTolerance(int16_t(tolerance_->GetValue()));
      return 1;
    }
    if (code == kCheckBoxClickedEvent && IsFrom(source, antiAliased_)) {
      bucket->SetAntiAliased(antiAliased_->IsChecked());
      return 1;
    }
    if (code == kCheckBoxClickedEvent && IsFrom(source, sampleMerged_)) {
      bucket->SetSampleMerged(sampleMerged_->IsChecked());
      return 1;
    }
    if (code == kPopupChosenEvent && IsFrom(source, contents_)) {
      bucket->SetFillWithPattern(contents_->GetCurrentItem() == 2);
      UpdateContents(true);
      return 1;
    }
  }
  // Reached for events of the blend controls, and for every event while no bucket is attached.
  return TModeSliderOptions::DoEvent(code, source, data);
}

void RegisterToolOptionsClasses() {
  RegisterObjectClass<TToolOptions>("TToolOptions");
  RegisterObjectClass<TBlankOptions>("TBlankOptions");
  RegisterObjectClass<THandToolOptions>("THandToolOptions");
  RegisterObjectClass<TZoomToolOptions>("TZoomToolOptions");
  RegisterObjectClass<TEyedropperOptions>("TEyedropperOptions");
  RegisterObjectClass<TModeSliderOptions>("TModeSliderOptions");
  RegisterObjectClass<TBucketOptions>("TBucketOptions");
}
