/*
 * Keeps track of the selected, keyed and effective tools and gives tools their shared behaviour:
 * cursors, options views, saved settings and temporary replacements. ToolForKey and ToolForView
 * answer which tool should act for the modifiers held or the view under the pointer, without
 * changing the selection. SelectTool makes the change itself, deactivating the old tool before
 * activating the new one. Work that belongs to other parts of the program goes through the
 * optional hooks of GetToolServices, which are tested before they are called.
 */
#include "editing/Tool.h"

#include <utility>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/StatusText.h"
#include "toolbox/CursorState.h"
#include "toolbox/ProgressPolling.h"
#include "editing/TabletPressure.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

// The tool pointers own nothing; a tool's destructor clears those that name it. SelectTool sets
// the selected tool, while the keyed and effective ones come from callers through their setters.
struct CurrentTools {
  TTool* selected = nullptr;
  TTool* keyed = nullptr;
  TTool* effective = nullptr;
  ModifierState lastModifiers;
  TView* lastView = nullptr;
  bool temporaryToolsEnabled = true;
};

CurrentTools& Current() {
  static CurrentTools current;
  return current;
}

bool InModalState() { return gApplication != nullptr && gApplication->ModalLevel() > 1; }

void InvalidateSlot(TTool* tool) {
  if (tool == nullptr) return;
  if (TView* slot = tool->GetSlotView()) slot->InvalidateRect(slot->GetExtent());
}

void UpdateGuidedToolButtons() {
  if (const auto& update = GetToolServices().updateGuidedToolButtons) update();
}

// The tool a pen's pointer type names; none for the normal pointer.
TTool* ToolOfPointerType(FourCharCode type) {
  // A shortcut that was not set gives null just as an unknown code does, so ToolForKey falls back
  // to the tool itself in both cases.
  const ToolShortcuts& t = GetToolShortcuts();
  switch (type) {
    case FourCC("eras"): return t.eraser;
    case FourCC("blnd"): return t.gradient;
    case FourCC("brsh"): return t.paintbrush;
    case FourCC("crop"): return t.crop;
    case FourCC("eyed"): return t.eyedropper;
    case FourCC("hand"): return t.hand;
    case FourCC("lass"): return t.lasso;
    case FourCC("line"): return t.line;
    case FourCC("marq"): return t.marquee;
    case FourCC("move"): return t.layerMove;
    case FourCC("pbkt"): return t.bucket;
    case FourCC("pncl"): return t.pencil;
    case FourCC("shrp"): return t.sharpen;
    case FourCC("smdg"): return t.smudge;
    case FourCC("type"): return t.type;
    case FourCC("wand"): return t.wand;
    case FourCC("zoom"): return t.zoom;
    default: return nullptr;
  }
}

TTool* OrSelf(TTool* tool, TTool* self) { return tool != nullptr ? tool : self; }

}  // namespace

ToolServices& GetToolServices() {
  static ToolServices services;
  return services;
}

void EndActivePaintStroke() {
  if (const auto& end = GetToolServices().endActivePaintStroke) end();
}

bool ToolPaintsSoft(TTool* tool) {
  const auto& soft = GetToolServices().toolPaintsSoft;
  // Without a hook a tool counts as painting soft.
  return soft ? soft(tool) : true;
}

ToolShortcuts& GetToolShortcuts() {
  static ToolShortcuts shortcuts;
  return shortcuts;
}

// ---- TTool ----

TTool::TTool(const ToolDescription& d)
    : TPrefsUnit(d.code, d.version, d.minimumVersion),
      iconId_(d.iconId),
      cursorId_(d.cursorId),
      altCursorId_(d.altCursorId),
      optionsTemplateId_(d.optionsTemplateId),
      nameItem_(d.nameItem) {}

TTool::~TTool() {
  // Clearing the shared pointers keeps SelectedTool and its companions from returning a tool that
  // no longer exists.
  CurrentTools& c = Current();
  if (c.selected == this) c.selected = nullptr;
  if (c.keyed == this) c.keyed = nullptr;
  if (c.effective == this) c.effective = nullptr;
  FreeOptionsView();
}

void TTool::ReadBlock(TStreamReader* reader) {
  ReadSettings(reader);
  // GetOptionsView makes the view if there is none yet, so reading real settings can create it. A
  // null reader skips this step.
  if (reader != nullptr && GetOptionsView() != nullptr) RefreshOptionsView();
}

void TTool::WriteBlock(TStreamWriter& writer) {
  WriteSettings(writer);
  FreeOptionsView();
}

void TTool::FinishRun() { FreeOptionsView(); }

void TTool::FreeOptionsView() {
  if (optionsView_ == nullptr) return;
  TView* view = optionsView_;
  // The member is cleared before the view is taken apart, so a nested call finds nothing left to
  // free.
  optionsView_ = nullptr;
  // A field of the view may be its window's target: the window takes the
  // target back before the view goes.
  if (TWindow* window = view->GetWindow()) {
    // Walking up from the target shows whether it is the view or something inside it. Targets
    // elsewhere in the window are left alone.
    for (TView* target = window->GetTargetView(); target != nullptr; target = target->GetSuperview()) {
      if (target != view) continue;
      window->SetTargetView(window);
      break;
    }
  }
  if (TView* super = view->GetSuperview()) super->RemoveSubview(view);
  view->Free();
}

void TTool::SetCursor() {
  ModifierState keys;
  ReadModifierKeys(keys);
  int16_t id = cursorId_;
  // The alternative cursor needs an id of its own, and is then chosen by the preference or by caps
  // lock.
  if (altCursorId_ != 0 && (CurrentPreferences().otherCursor == 1 || keys.capsLock != 0)) id = altCursorId_;
  SetToolCursor(id);
}

TTool* TTool::ToolForKey(const ModifierState& modifiers) {
  CurrentTools& c = Current();
  // The modifiers are recorded even when temporary tools are switched off, so LastModifiers stays
  // current.
  c.lastModifiers = modifiers;
  if (!c.temporaryToolsEnabled) return this;
  const ToolShortcuts& t = GetToolShortcuts();
  // Without the space bar only the pen's pointer type can replace the tool. The hand tool skips
  // this test, so option and command turn it into a zoom tool without space being held.
  if (modifiers.space == 0 && this != t.hand) return OrSelf(ToolOfPointerType(modifiers.state), this);
  // Option is tested before command, so holding both gives zoomOut.
  if (modifiers.option != 0) return OrSelf(t.zoomOut, this);
  if (modifiers.command != 0) return OrSelf(t.zoomIn, this);
  return OrSelf(t.hand, this);
}

TTool* TTool::ControlVariantForKey(const ModifierState& modifiers) {
  // The qualified call applies the base rules even in a class that overrides ToolForKey, so such
  // an override can call this method without coming back to itself.
  TTool* tool = TTool::ToolForKey(modifiers);
  TTool* pointer = GetToolShortcuts().pointer;
  if (tool != this || modifiers.command == 0 || pointer == nullptr) return tool;
  ModifierState withoutControl = modifiers;
  // With command cleared, a pointer tool whose own ToolForKey leads back here returns at the test
  // above instead of recursing.
  withoutControl.command = 0;
  return pointer->ToolForKey(withoutControl);
}

TTool* TTool::ToolForView(TView* view, LongPoint) {
  Current().lastView = view;
  const ToolServices& services = GetToolServices();
  const ToolShortcuts& t = GetToolShortcuts();
  if (services.isPreviewView && services.isPreviewView(view)) {
    // A preview view can only be zoomed or scrolled: the zoom tools stay as they are and any other
    // tool becomes the hand, if one is set.
    if (this == t.zoom || this == t.zoomIn || this == t.zoomOut) return this;
    return OrSelf(t.hand, this);
  }
  if (services.isLockedScratchView && services.isLockedScratchView(view) && this != t.zoomOut &&
      this != t.zoomIn && this != t.hand)
    return OrSelf(t.eyedropper, this);
  return this;
}

void TTool::UpdateInfoAt(TView* view, LongPoint point) {
  if (const auto& update = GetToolServices().updateInfoFromPoint) update(view, point, this);
}

void TTool::MouseDown(TRasterView*, const EventRecord*, void*) {}

void TTool::SlotDoubleClicked() {
  if (InModalState()) return;
  TView* window = nullptr;
  // Only a window of class 'flot' is passed on; for a slot in any other window the hook receives
  // null.
  if (slotView_ != nullptr)
    if (TWindow* w = slotView_->GetWindow(); w != nullptr && w->GetClassID() == FourCC("flot"))
      window = w;
  if (const auto& show = GetToolServices().showToolOptions) show(true, window);
}

void TTool::ReadSettings(TStreamReader* reader) {
  if (reader == nullptr) return;
  // The flag is read before the preference is looked at, so the stream advances equally whether or
  // not the selection is restored. WriteSettings writes this same single boolean.
  const bool wasSelected = reader->ReadBoolean() != 0;
  if (wasSelected && CurrentPreferences().rememberPaletteLocations != 0) SelectTool(this);
}

void TTool::WriteSettings(TStreamWriter& writer) { writer.WriteBoolean(this == SelectedTool() ? 1 : 0); }

TView* TTool::GetOptionsView() {
  // The view is made on first demand and kept until FreeOptionsView. A template id of 0 means the
  // tool has no options, and the result is then null.
  if (optionsView_ == nullptr && optionsTemplateId_ != 0)
    if (const auto& make = GetToolServices().makeOptionsView) optionsView_ = make(this);
  return optionsView_;
}

void TTool::RefreshOptionsView() {
  if (optionsView_ == nullptr) return;
  if (const auto& refresh = GetToolServices().refreshOptionsView) refresh(optionsView_);
}

void TTool::Reset(bool refresh) {
  if (!refresh) return;
  // The view is created first, because RefreshOptionsView does nothing without one.
  GetOptionsView();
  RefreshOptionsView();
}

bool TTool::MatchesSelection(TView* view, LongPoint point) {
  if (!IsRasterView(view)) return false;
  auto* raster = static_cast<TRasterView*>(view);
  TImageDocument* document = raster->Document();
  if (document == nullptr) return false;
  LongRect bounds;
  PlaneRef plane;
  bool full = false;
  document->GetSelectionAreaClipped(bounds, plane, full);
  if (bounds.IsEmpty()) return false;
  const LongPoint at = raster->ViewToImagePoint(point);
  // The bottom and right edges lie outside: with left 10 and right 20, columns 10 to 19 match.
  if (at.v < bounds.top || at.v >= bounds.bottom || at.h < bounds.left || at.h >= bounds.right) return false;
  // Without a mask plane the bounds alone decide, and the point is already known to be inside
  // them.
  if (!plane) return true;
  const uint8_t value = plane->GetPixel(at.v, at.h);
  // Half coverage or more counts as selected. A fainter value such as 100 counts only when the
  // document reports its selection as empty, and 0 never does.
  return value >= 128 || (value > 0 && document->SelectionIsEmpty());
}

TTool* TPointerTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  TTool* move = GetToolShortcuts().move;
  // The base rules come first, so a replacement made for a preview or scratch view wins. Only a
  // pointer that stayed itself turns into the move tool over the selection.
  if (tool == this && move != nullptr && MatchesSelection(view, point)) return move;
  return tool;
}

void TTool::DispatchMouseDown(TRasterView* view, const EventRecord* event, void* data) {
  const ToolServices& services = GetToolServices();
  // The options on show are dealt with before the tool sees the click, because MouseDown may track
  // the mouse until release. Modal states skip this step.
  if (!InModalState() && services.shownOptionsView && services.showOptionsFor)
    if (TView* shown = services.shownOptionsView()) services.showOptionsFor(shown);
  MouseDown(view, event, data);
}

void TTool::SetEnabled(bool enabled) {
  // An unchanged state returns early and spares the slot a redraw.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  InvalidateSlot(this);
}

// The result is this tool or the selected one, since a link is followed only when it leads to the
// selected tool. If A links to B, A yields B while B is selected and itself otherwise.
TTool* TTool::SettingsTool() {
  TTool* tool = this;
  // A chain that loops back is followed once round.
  for (int guard = 0; guard < 64 && tool->linkedTool_ != nullptr && tool->linkedTool_ == SelectedTool() &&
                      tool->linkedTool_ != tool;
       ++guard)
    tool = tool->linkedTool_;
  return tool;
}

// ---- The current tools ----

TTool* SelectedTool() { return Current().selected; }
TTool* KeyedTool() { return Current().keyed; }
TTool* EffectiveTool() { return Current().effective; }
void SetKeyedTool(TTool* tool) { Current().keyed = tool; }
void SetEffectiveTool(TTool* tool) { Current().effective = tool; }
const ModifierState& LastModifiers() { return Current().lastModifiers; }
TView* LastToolView() { return Current().lastView; }
bool TemporaryToolsEnabled() { return Current().temporaryToolsEnabled; }
void SetTemporaryToolsEnabled(bool enabled) { Current().temporaryToolsEnabled = enabled; }

void SelectTool(TTool* tool) {
  CurrentTools& c = Current();
  TTool* previous = c.selected;
  // The old tool is deactivated while SelectedTool still returns it; the assignment below comes
  // before Activate, which therefore sees the new one.
  if (previous != nullptr && previous != tool) previous->Deactivate();
  // Choosing the selected tool again neither deactivates nor activates it, but still ends a
  // running stroke.
  if (tool != nullptr && tool == previous) {
    EndActivePaintStroke();
    UpdateGuidedToolButtons();
    return;
  }
  c.selected = tool;
  if (tool != nullptr) {
    InvalidateSlot(previous);
    InvalidateSlot(tool);
    tool->Activate();
    const ToolServices& services = GetToolServices();
    if (services.updateBrushListViewNow) services.updateBrushListViewNow();
    if (services.showSelectedToolOptions) services.showSelectedToolOptions(tool);
    // Both were worked out for the previous selection, so they are dropped until callers set them
    // again.
    c.keyed = nullptr;
    c.effective = nullptr;
  }
  UpdateStatusHelpText();
  EndActivePaintStroke();
  UpdateGuidedToolButtons();
}

void SetToolCursor(int16_t id) {
  if (const auto& clear = GetToolServices().clearBrushCursorShown) clear();
  EndLongOperation();
  SetCursorFromId(id == 0 ? kArrowCursorId : id);
}

void RefreshToolCursor() {
  // SelectTool clears the effective tool, so a refresh right after a selection shows the arrow
  // until a new one is set.
  if (TTool* tool = EffectiveTool()) {
    tool->SetCursor();
    UpdateStatusHelpText();
    return;
  }
  SetToolCursor(0);
}

bool HandleToolShortcutKey(const EventRecord& event) {
  if (InModalState()) return false;
  const uint8_t key = event.CharacterCode();
  // Digits are handled before the modifiers are read, so held keys do not block them. They set the
  // opacity in tens: 3 gives 30, 1 gives 10 and 0 gives 100.
  if (key >= '0' && key <= '9') {
    TTool* tool = SelectedTool();
    if (tool == nullptr || tool->GetStrengthLabel() == 0) return false;
    const auto value = int16_t(key == '0' ? 100 : (key - '0') * 10);
    if (value != tool->GetOpacity()) tool->SetOpacity(value, true);
    return true;
  }
  ModifierState keys;
  ReadModifierKeysFromEvent(keys, event);
  if (keys.option != 0 || keys.command != 0 || keys.control != 0) return false;
  // Return is reported as handled although nothing is done for it here; any other key is left to
  // the caller.
  return key == 13;
}

// Besides the tools this forgets the last view and modifiers and switches temporary tools on
// again. No tool is told, as Deactivate is not called.
void ResetCurrentTools() { Current() = CurrentTools{}; }

// Sets the selection directly, without the Deactivate and Activate calls, redraws and hooks of
// SelectTool.
void SetUpCurrentTools(TTool* selected) {
  CurrentTools& c = Current();
  c.selected = selected;
  c.keyed = nullptr;
  c.effective = nullptr;
}

TPointerTool* GetPointerTool() {
  static TPointerTool tool;
  return &tool;
}

void ResetToolBrushes() {
  const ToolShortcuts& t = GetToolShortcuts();
  const std::pair<TTool*, int32_t> brushes[] = {
      {t.eraser, 4}, {t.pencil, 0}, {t.paintbrush, 8}, {t.smudge, 8}, {t.sharpen, 8}};
  for (const auto& [tool, index] : brushes)
    if (tool != nullptr) tool->SetBrushIndex(index);
  EndActivePaintStroke();
}

void ResetAllTools() {
  const ToolShortcuts& t = GetToolShortcuts();
  // The base Reset makes an options view where a tool has none, so this can build views for tools
  // whose options are not on show.
  for (TTool* tool : {t.bucket, t.eraser, t.pencil, t.paintbrush, t.smudge, t.sharpen, t.eyedropper, t.marquee,
                      t.wand, t.lasso, t.gradient, t.crop, t.line})
    if (tool != nullptr) tool->Reset(true);
}

void NotifyToolOptionsTarget() {
  const ToolServices& services = GetToolServices();
  if (!services.shownOptionsView || !services.optionsTargetChanged) return;
  // The view on show is announced here, whichever tool it belongs to; RefreshToolOptionsTarget
  // announces the selected tool's view instead.
  if (TView* shown = services.shownOptionsView()) services.optionsTargetChanged(shown);
}

void RefreshToolOptionsTarget() {
  const ToolServices& services = GetToolServices();
  TTool* tool = SelectedTool();
  if (tool == nullptr || !services.optionsTargetChanged) return;
  if (TView* options = tool->OptionsView()) services.optionsTargetChanged(options);
}
