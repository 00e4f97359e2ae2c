/*
 * Holds the settings of the painting tools and hands them to the painting engine. Getters go
 * through SettingsPaintTool or SettingsBrushTool, which ask SettingsTool() whose settings count,
 * while setters, stream methods and Reset work on the very object they are called on. A changed
 * mode, flag or opacity also ends the active stroke. The brush layer reads and writes its own
 * fields after those of its base, so both directions must keep the same order and widths.
 */
#include "editing/PaintTools.h"

#include <algorithm>

#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlendRecord.h"
#include "imagedata/document/ImageDocument.h"
#include "imageviews/RasterView.h"
#include "framework/commands/EventRecord.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/MouseSample.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"

namespace {

constexpr int16_t kPreciseCursors = 1;
constexpr int16_t kBrushSizeCursors = 2;

}  // namespace

// ---- TPaintModeTool ----

TPaintModeTool::TPaintModeTool(const ToolDescription& description) : TTool(description) {}

// Never null: when the settings tool is missing or of another kind, the tool answers for itself.
TPaintModeTool* TPaintModeTool::SettingsPaintTool() {
  auto* tool = dynamic_cast<TPaintModeTool*>(SettingsTool());
  return tool != nullptr ? tool : this;
}

bool TPaintModeTool::IsAvailable() {
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) return true;
  const ImageMode mode = document->Mode();
  // The view can be used here without a test, since a document was found through it. In the
  // restricted cases kBlendDissolve alone keeps the tool available; without a document nothing
  // restricts it.
  const bool restricted = mode == ImageMode(0) || (mode == ImageMode(2) && view->TargetsComposite());
  return !restricted || GetMode() == kBlendDissolve;
}

BlendMode TPaintModeTool::GetMode() { return SettingsPaintTool()->mode_; }

void TPaintModeTool::SetMode(BlendMode mode) {
  if (mode == mode_) return;
  // Availability depends on the mode, so it is taken before and after the change, and the brush
  // list hears of it only when the answer flips.
  const bool wasAvailable = IsAvailable();
  mode_ = mode;
  const bool available = IsAvailable();
  if (available != wasAvailable)
    if (const auto& update = GetToolServices().updateBrushListView) update(available);
  EndActivePaintStroke();
}

void TPaintModeTool::SetOptionFlagA(uint8_t flag) {
  if (flag == optionFlagA_) return;
  optionFlagA_ = flag;
  EndActivePaintStroke();
}

void TPaintModeTool::SetOptionFlagB(uint8_t flag) {
  if (flag == optionFlagB_) return;
  optionFlagB_ = flag;
  EndActivePaintStroke();
}

uint8_t TPaintModeTool::OptionFlagA() { return SettingsPaintTool()->optionFlagA_; }
uint8_t TPaintModeTool::OptionFlagB() { return SettingsPaintTool()->optionFlagB_; }

int16_t TPaintModeTool::GetOpacity() { return SettingsPaintTool()->opacity_; }

void TPaintModeTool::SetOpacity(int16_t percent, bool refresh) {
  if (percent == opacity_) return;
  // The percentage is stored as given; GetEffectiveOpacity does the limiting.
  opacity_ = percent;
  EndActivePaintStroke();
  if (refresh && OptionsView() != nullptr) RefreshOptionsView();
}

uint8_t TPaintModeTool::GetEffectiveOpacity() {
  TPaintModeTool* tool = SettingsPaintTool();
  if (tool->strengthLabel_ != kOpacityStrengthLabel) return 255;
  // Percent to 0..255, rounded to nearest: 50 gives (12750 + 50) / 100 = 128, and 100 gives 255.
  // Values outside 0..100 end at the nearer limit.
  return uint8_t(std::clamp((tool->opacity_ * 255 + 50) / 100, 0, 255));
}

void TPaintModeTool::GetSettings(PaintingSettings& settings) {
  settings.mode = GetMode();
  // The mode must be filled in first, because it takes part in deciding whether the stored flag
  // has effect.
  settings.protectTransparency = BlendModeFlag(settings.mode, OptionFlagA()) ? 1 : 0;
  settings.optionFlag = OptionFlagB();
  settings.opacity = GetEffectiveOpacity();
}

void TPaintModeTool::SetModeMenu(int16_t menuId, const BlendMode* list) {
  modeMenuId_ = menuId;
  // The pointer is kept, not the entries, so the list must live as long as the tool. Null leaves
  // the present list in place.
  if (list != nullptr) modeList_ = list;
}

void TPaintModeTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  BlendRecord record;
  ReadBlendRecord(record, reader);
  BlendState state;
  // The mode is translated with this tool's own list, so SetModeMenu has to run before settings
  // are read. Flags and opacity come straight from the record.
  BlendRecordToState(record, state, modeList_, false);
  mode_ = state.mode;
  optionFlagA_ = record.protectTransparency;
  optionFlagB_ = record.optionFlag;
  opacity_ = record.opacity;
}

void TPaintModeTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  BlendState state;
  state.mode = mode_;
  state.protectTransparency = optionFlagA_;
  state.optionFlag = optionFlagB_;
  BlendRecord record;
  BlendStateToRecord(state, record);
  record.opacity = opacity_;
  WriteBlendRecord(record, writer);
}

void TPaintModeTool::Reset(bool refresh) {
  opacity_ = 100;
  mode_ = kBlendNormal;
  optionFlagA_ = optionFlagB_ = 0;
  // The base comes last, so that anything it refreshes finds the defaults already in place.
  TTool::Reset(refresh);
}

// ---- TBrushTool ----

TBrushTool::TBrushTool(const ToolDescription& description, int32_t brushIndex)
    : TPaintModeTool(description), brushIndex_(brushIndex) {}

TBrushTool* TBrushTool::SettingsBrushTool() {
  auto* tool = dynamic_cast<TBrushTool*>(SettingsTool());
  return tool != nullptr ? tool : this;
}

int32_t TBrushTool::GetBrushIndex() { return SettingsBrushTool()->brushIndex_; }

bool TBrushTool::SetBrushIndex(int32_t index) {
  // -1 is permanent: neither this nor ReadSettings gives a brush to a tool that has none.
  if (brushIndex_ == -1) return false;
  brushIndex_ = index;
  return true;
}

int16_t TBrushTool::GetFadeoutSteps() { return SettingsBrushTool()->fadeSteps_; }
void TBrushTool::SetFadeoutSteps(int16_t steps) { fadeSteps_ = steps; }

bool TBrushTool::GetStylusOption(int index) {
  return index >= 0 && index < 4 && SettingsBrushTool()->stylus_[index];
}
bool TBrushTool::GetStylusOptionA() { return GetStylusOption(0); }
bool TBrushTool::GetStylusOptionB() { return GetStylusOption(1); }
bool TBrushTool::GetStylusOptionC() { return GetStylusOption(2); }
bool TBrushTool::GetStylusOptionD() { return GetStylusOption(3); }

void TBrushTool::SetStylusOption(int index, bool on) {
  if (index >= 0 && index < 4) stylus_[index] = on;
}

void TBrushTool::SetCursor() {
  ModifierState keys;
  ReadModifierKeys(keys);
  // Caps Lock swaps the cursor styles: kBrushSizeCursors shows the brush outline without it and
  // the alternate cursor with it, and kPreciseCursors does the reverse.
  const bool capsLock = keys.capsLock != 0;
  const int16_t preference = CurrentPreferences().paintingCursor;
  const int32_t brush = GetBrushIndex();
  const ToolServices& services = GetToolServices();
  bool outlineTried = false;
  if (brush != -1 && ((preference == kBrushSizeCursors && !capsLock) || (preference == kPreciseCursors && capsLock))) {
    outlineTried = true;
    TView* view = LastToolView();
    const int16_t zoom = IsRasterView(view) ? static_cast<TRasterView*>(view)->Zoom() : 1;
    if (services.setBrushCursor && services.setBrushCursor(brush, zoom, IsAvailable())) return;
  } else if (services.resetBrushCursor) {
    services.resetBrushCursor();
  }
  // Reached also when the outline could not be set. outlineTried then rules out the alternate
  // cursor, so the tool's ordinary one appears.
  int16_t cursor = CursorId();
  if (AltCursorId() != 0 && !outlineTried && (preference == kPreciseCursors) != capsLock) cursor = AltCursorId();
  SetToolCursor(cursor);
}

void TBrushTool::ReadSettings(TStreamReader* reader) {
  TPaintModeTool::ReadSettings(reader);
  if (reader == nullptr) {
    fadeSteps_ = 0;
    std::fill(std::begin(stylus_), std::end(stylus_), false);
    return;
  }
  // Read even when the value is then ignored, because the fields after it follow in the stream.
  const int32_t brush = reader->ReadLong();
  // A tool without a brush keeps none, and a stored index never takes it away.
  if (brushIndex_ != -1 && brush >= 0) brushIndex_ = brush;
  fadeSteps_ = reader->ReadShort();
  for (bool& option : stylus_) option = reader->ReadBoolean() != 0;
}

void TBrushTool::WriteSettings(TStreamWriter& writer) {
  TPaintModeTool::WriteSettings(writer);
  writer.WriteLong(brushIndex_);
  writer.WriteShort(fadeSteps_);
  for (bool option : stylus_) writer.WriteBoolean(option ? 1 : 0);
}

void TBrushTool::Reset(bool refresh) {
  // No refresh yet, as the brush fields still hold old values; the last call refreshes once they
  // are cleared. The brush index survives a reset.
  TPaintModeTool::Reset(false);
  fadeSteps_ = 0;
  std::fill(std::begin(stylus_), std::end(stylus_), false);
  TTool::Reset(refresh);
}
