/*
 * Turns a press of a painting tool into a paint stroke and keeps the options of each tool. A press
 * hands the tool's own switches to the painters before the stroke starts, so the stroke works with
 * the options as they stood at the press; changing a switch through its setter ends the active
 * stroke. Settings are read back in the order they are written, the base class part first, and a
 * null reader stands for the defaults. The eraser carries the most state: one strength value
 * serves its four modes, so it remembers an opacity and an airbrush strength apart and swaps them.
 */
#include "tools/BrushTools.h"

#include "framework/commands/EventRecord.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "painting/BrushPainters.h"
#include "tools/GradientTool.h"
#include "painting/PaintStroke.h"
#include "tools/PaintingOptions.h"
#include "painting/RetouchPainters.h"
#include "appframe/ModifierKeys.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"

namespace {

// These are the indexes that SetStylusOption and GetStylusOption take, so the values must agree
// with the base class.
enum Stylus { kStylusSize = 0, kStylusColour = 1, kStylusOpacity = 2, kStylusStrength = 3 };

constexpr int16_t kPaintingModeMenu = 800;
constexpr int16_t kRetouchingModeMenu = 802;
// The eraser has a plain and an erase-to-saved cursor, and a second such pair for its block mode.
constexpr int16_t kEraserCursor = 1046;
constexpr int16_t kEraseToSavedCursor = 1047;
constexpr int16_t kBlockEraserCursor = 1009;
constexpr int16_t kBlockToSavedCursor = 1010;
constexpr int16_t kPreciseCursor = 1023;

// Looks up the command, message, painter factory and repeat interval of the stroke kind and runs
// the stroke with them. A null view or event starts nothing.
void Stroke(PaintStrokeKind kind, TRasterView* view, const EventRecord* event) {
  if (view == nullptr || event == nullptr) return;
  const PaintStrokeSpec spec = PaintStrokeSpecFor(kind);
  // Stays in scope for the whole stroke, so a failure inside it finds this message as the default.
  DefaultFailureMessage message(spec.message);
  RunPaintStroke(spec.command, spec.message, view, *event, spec.factory, spec.repeatInterval);
}

bool AltHeld(const EventRecord* event) { return event != nullptr && (event->modifiers & kAltModifier) != 0; }

}  // namespace

// ---- Pencil ----

TPencilTool::TPencilTool()
    : TBrushTool(ToolDescription{FourCC("penc"), 3, 0, 12, 1011, kPreciseCursor, kPencilOptionsTemplate, 17}, 0) {
  SetModeMenu(kPaintingModeMenu, BlendModeListStandard);
  SetStylusOption(kStylusSize, true);
  SetEnabled(true);
}

void TPencilTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  // The painter does not look at the tool, so the switch has to be set before the stroke starts.
  SetPencilAutoErase(autoErase_);
  Stroke(PaintStrokeKind::kPencil, view, event);
}

void TPencilTool::SetAutoErase(bool on) {
  // Setting the same value again leaves a running stroke alone.
  if (on == autoErase_) return;
  autoErase_ = on;
  EndActivePaintStroke();
}

void TPencilTool::ReadSettings(TStreamReader* reader) {
  TBrushTool::ReadSettings(reader);
  // Without saved settings the flag that the constructor turns on is turned on again, so a tool
  // already in use also returns to its defaults.
  if (reader == nullptr) {
    SetStylusOption(kStylusSize, true);
    autoErase_ = false;
    return;
  }
  autoErase_ = reader->ReadBoolean() != 0;
}

void TPencilTool::WriteSettings(TStreamWriter& writer) {
  TBrushTool::WriteSettings(writer);
  writer.WriteBoolean(autoErase_ ? 1 : 0);
}

void TPencilTool::Reset(bool refresh) {
  // The base class resets without a refresh; the refresh is asked for only in the last call, when
  // this tool's own fields hold their defaults too.
  TBrushTool::Reset(false);
  SetStylusOption(kStylusSize, true);
  autoErase_ = false;
  TTool::Reset(refresh);
}

// ---- Paintbrush ----

TPaintbrushTool::TPaintbrushTool()
    : TBrushTool(ToolDescription{FourCC("pntb"), 3, 0, 14, 1012, kPreciseCursor, kPaintbrushOptionsTemplate, 18}, 8) {
  SetModeMenu(kPaintingModeMenu, BlendModeListStandard);
  SetStylusOption(kStylusSize, true);
  SetEnabled(true);
}

void TPaintbrushTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  Stroke(PaintStrokeKind::kPaintbrush, view, event);
}

void TPaintbrushTool::Reset(bool refresh) {
  TBrushTool::Reset(false);
  SetStylusOption(kStylusSize, true);
  TTool::Reset(refresh);
}

// ---- Smudge ----

TSmudgeTool::TSmudgeTool()
    : TBrushTool(ToolDescription{FourCC("smud"), 5, 0, 16, 1016, kPreciseCursor, kSmudgeOptionsTemplate, 19}, 8) {
  SetModeMenu(kRetouchingModeMenu, BlendModeListShort);
  SetStrengthLabel(kPressureStrengthLabel);
  // The smudge pressure is kept in the opacity value of the base class; only the label shown for
  // it differs.
  SetOpacity(50, false);
  SetStylusOption(kStylusStrength, true);
  SetEnabled(true);
}

void TSmudgeTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr) return;
  CheckTargetIsImage(view);
  // Alt inverts the option for this one stroke: with finger painting off, Alt gives true; with it
  // on, Alt gives false. The stored option does not change.
  SetSmudgeFingerPainting(fingerPainting_ != AltHeld(event));
  SetRetouchSampleMerged(sampleMerged_);
  Stroke(PaintStrokeKind::kSmudge, view, event);
}

void TSmudgeTool::SetFingerPainting(bool on) {
  if (on == fingerPainting_) return;
  fingerPainting_ = on;
  EndActivePaintStroke();
}

void TSmudgeTool::SetSampleMerged(bool on) {
  if (on == sampleMerged_) return;
  sampleMerged_ = on;
  EndActivePaintStroke();
}

void TSmudgeTool::ReadSettings(TStreamReader* reader) {
  TBrushTool::ReadSettings(reader);
  if (reader == nullptr) {
    SetOpacity(50, false);
    SetStylusOption(kStylusStrength, true);
    fingerPainting_ = sampleMerged_ = false;
    return;
  }
  fingerPainting_ = reader->ReadBoolean() != 0;
  sampleMerged_ = reader->ReadBoolean() != 0;
}

void TSmudgeTool::WriteSettings(TStreamWriter& writer) {
  TBrushTool::WriteSettings(writer);
  writer.WriteBoolean(fingerPainting_ ? 1 : 0);
  writer.WriteBoolean(sampleMerged_ ? 1 : 0);
}

void TSmudgeTool::Reset(bool refresh) {
  TBrushTool::Reset(false);
  SetOpacity(50, false);
  SetStylusOption(kStylusStrength, true);
  fingerPainting_ = sampleMerged_ = false;
  TTool::Reset(refresh);
}

// ---- Sharpen ----

TSharpenTool::TSharpenTool()
    : TBrushTool(ToolDescription{FourCC("shar"), 3, 0, 18, 1015, kPreciseCursor, 0, 20}, 8) {
  SetModeMenu(kRetouchingModeMenu, BlendModeListShort);
  SetStrengthLabel(kPressureStrengthLabel);
  SetOpacity(50, false);
  SetStylusOption(kStylusStrength, true);
  SetEnabled(true);
}

void TSharpenTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr) return;
  CheckTargetIsImage(view);
  // This switch is shared with the smudge tool, so it is cleared here; otherwise the value left by
  // the last smudge would apply to sharpening.
  SetRetouchSampleMerged(false);
  Stroke(PaintStrokeKind::kSharpen, view, event);
}

void TSharpenTool::Reset(bool refresh) {
  TBrushTool::Reset(false);
  SetOpacity(50, false);
  SetStylusOption(kStylusStrength, true);
  TTool::Reset(refresh);
}

// ---- Eraser ----

TEraserTool::TEraserTool()
    : TBrushTool(ToolDescription{FourCC("eras"), 7, 0, 11, kEraserCursor, kPreciseCursor, kEraserOptionsTemplate, 16}, 4) {
  SetModeMenu(0, nullptr);
  SetStylusOption(kStylusOpacity, true);
  SetEnabled(true);
}

// Mode 2 works with a pressure, the block mode has no strength label (0) and the other two modes
// show an opacity.
void TEraserTool::UpdateStrengthLabel() {
  SetStrengthLabel(mode_ == 2 ? kPressureStrengthLabel : mode_ == 4 ? int16_t(0) : kOpacityStrengthLabel);
}

void TEraserTool::SetEraserMode(int16_t mode) {
  // Keeps mode_ within 1 to 4, which the table lookup in MouseDown relies on.
  if (mode < 1 || mode > 4 || mode == mode_) return;
  const bool wasAirbrush = mode_ == 2;
  mode_ = mode;
  // Only a step into or out of mode 2 swaps the strength. With opacity 80 and strength 50
  // remembered, going from mode 1 to 2 sets 50, going on to 3 brings 80 back, and going from 3 to
  // 4 leaves it at 80.
  if (wasAirbrush != (mode == 2)) {
    if (mode == 2) {
      SetStylusOption(kStylusStrength, rememberedStylusStrength_);
      // The base class version is called directly, because the eraser's own override also records
      // the value as a remembered one.
      TPaintModeTool::SetOpacity(rememberedStrength_, false);
      SetStylusOption(kStylusOpacity, false);
    } else {
      SetStylusOption(kStylusOpacity, rememberedStylusOpacity_);
      TPaintModeTool::SetOpacity(rememberedOpacity_, false);
      SetStylusOption(kStylusStrength, false);
    }
  }
  UpdateStrengthLabel();
  if (const auto& update = GetToolServices().updateBrushListViewNow) update();
  EndActivePaintStroke();
  if (OptionsView() != nullptr) RefreshOptionsView();
}

// Called after the stylus flag was changed on the tool, so that a later mode switch restores the
// new flag and not the old one.
void TEraserTool::KeepStylusFlag() {
  if (mode_ == 2)
    rememberedStylusStrength_ = GetStylusOption(kStylusStrength);
  else
    rememberedStylusOpacity_ = GetStylusOption(kStylusOpacity);
}

void TEraserTool::SetEraseToSaved(bool on) {
  // The effective state follows at once; Alt is taken into account again at the next press or key
  // change.
  eraseToSaved_ = effectiveToSaved_ = on;
  EndActivePaintStroke();
}

void TEraserTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  // Only the stylus flag that belongs to the mode may act on the stroke, so the other one is
  // cleared.
  if (mode_ == 2)
    SetStylusOption(kStylusOpacity, false);
  else
    SetStylusOption(kStylusStrength, false);
  effectiveToSaved_ = eraseToSaved_ != AltHeld(event);
  static constexpr PaintStrokeKind kPlain[] = {PaintStrokeKind::kEraserPaintbrush, PaintStrokeKind::kEraserAirbrush,
                                               PaintStrokeKind::kEraserPencil, PaintStrokeKind::kEraserBlock};
  static constexpr PaintStrokeKind kToSaved[] = {
      PaintStrokeKind::kEraseToSavedPaintbrush, PaintStrokeKind::kEraseToSavedAirbrush,
      PaintStrokeKind::kEraseToSavedPencil, PaintStrokeKind::kEraseToSavedBlock};
  // Both tables are in mode order, which starts at 1. With mode 3, erase to saved off and Alt
  // held, the effective state is true and entry 2 of the second table, the pencil, is used.
  Stroke((effectiveToSaved_ ? kToSaved : kPlain)[mode_ - 1], view, event);
}

// Follows the Alt key between presses, so that the cursor and the blend mode already show what a
// press would do. When the base class answers with another tool, that tool has the key and the
// eraser's state stays as it is.
TTool* TEraserTool::ToolForKey(const ModifierState& modifiers) {
  TTool* tool = TBrushTool::ToolForKey(modifiers);
  if (tool != this) return tool;
  const bool effective = eraseToSaved_ != (modifiers.option != 0);
  if (effective != effectiveToSaved_) {
    effectiveToSaved_ = effective;
    if (SelectedTool() != this) {
      // No cursor of ours shows.
    } else if (mode_ == 4)
      SetToolCursor(effective ? kBlockToSavedCursor : kBlockEraserCursor);
    else
      SetToolCursor(effective ? kEraseToSavedCursor : kEraserCursor);
    EndActivePaintStroke();
  }
  return tool;
}

void TEraserTool::SetCursor() {
  if (mode_ == 4) {
    // The block has its own fixed cursor, so the brush cursor is reset before it is set.
    if (const auto& reset = GetToolServices().resetBrushCursor) reset();
    SetToolCursor(effectiveToSaved_ ? kBlockToSavedCursor : kBlockEraserCursor);
    return;
  }
  if (effectiveToSaved_) {
    SetToolCursor(kEraseToSavedCursor);
    return;
  }
  TBrushTool::SetCursor();
}

// The block mode does not use a brush, which -1 tells the caller.
int32_t TEraserTool::GetBrushIndex() { return mode_ == 4 ? -1 : TBrushTool::GetBrushIndex(); }

// Files the value under the mode it was set in, so that SetEraserMode can bring it back after a
// visit to mode 2.
void TEraserTool::SetOpacity(int16_t percent, bool refresh) {
  if (mode_ == 2)
    rememberedStrength_ = percent;
  else
    rememberedOpacity_ = percent;
  TPaintModeTool::SetOpacity(percent, refresh);
}

// Depends on the effective state and not on the stored option, so a stroke begun with Alt held
// blends the way it erases.
BlendMode TEraserTool::GetMode() { return effectiveToSaved_ ? kBlendRevert : kBlendClear; }

void TEraserTool::ReadSettings(TStreamReader* reader) {
  TBrushTool::ReadSettings(reader);
  if (reader == nullptr) {
    eraseToSaved_ = effectiveToSaved_ = false;
    mode_ = 1;
    rememberedStylusOpacity_ = rememberedStylusStrength_ = true;
    // Taken after the base class has read its part, so the remembered opacity equals the one now
    // in force.
    rememberedOpacity_ = GetOpacity();
    rememberedStrength_ = 50;
    SetStylusOption(kStylusOpacity, true);
    UpdateStrengthLabel();
    return;
  }
  eraseToSaved_ = effectiveToSaved_ = reader->ReadBoolean() != 0;
  // The clamp keeps a damaged setting from leading MouseDown outside its tables.
  mode_ = reader->ReadShortClamped(1, 4);
  rememberedStylusOpacity_ = reader->ReadBoolean() != 0;
  rememberedOpacity_ = reader->ReadShortClamped(1, 100);
  rememberedStylusStrength_ = reader->ReadBoolean() != 0;
  rememberedStrength_ = reader->ReadShortClamped(1, 100);
  UpdateStrengthLabel();
}

void TEraserTool::WriteSettings(TStreamWriter& writer) {
  // Has to come before the base class writes its part. It changes the tool itself and not just the
  // saved copy.
  if (mode_ == 4) SetFadeoutSteps(0);
  TBrushTool::WriteSettings(writer);
  writer.WriteBoolean(eraseToSaved_ ? 1 : 0);
  writer.WriteShort(mode_);
  writer.WriteBoolean(rememberedStylusOpacity_ ? 1 : 0);
  writer.WriteShort(rememberedOpacity_);
  writer.WriteBoolean(rememberedStylusStrength_ ? 1 : 0);
  writer.WriteShort(rememberedStrength_);
}

void TEraserTool::Reset(bool refresh) {
  TBrushTool::Reset(false);
  eraseToSaved_ = effectiveToSaved_ = false;
  SetStylusOption(kStylusStrength, false);
  // Read back from the base class, because a SetOpacity made while mode_ is still 2 is recorded as
  // the strength and not as the opacity.
  rememberedOpacity_ = GetOpacity();
  mode_ = 1;
  SetStylusOption(kStylusOpacity, true);
  rememberedStylusOpacity_ = rememberedStylusStrength_ = true;
  rememberedStrength_ = 50;
  UpdateStrengthLabel();
  TTool::Reset(refresh);
}

// ---- Getters ----

TPencilTool* GetPencilTool() {
  // Made on the first call and shared by all callers; comparing tool pointers, as PaintsSoft does,
  // depends on there being one instance.
  static TPencilTool tool;
  return &tool;
}
TPaintbrushTool* GetPaintbrushTool() {
  static TPaintbrushTool tool;
  return &tool;
}
TSmudgeTool* GetSmudgeTool() {
  static TSmudgeTool tool;
  return &tool;
}
TSharpenTool* GetSharpenTool() {
  static TSharpenTool tool;
  return &tool;
}
TEraserTool* GetEraserTool() {
  static TEraserTool tool;
  return &tool;
}

void CycleEraserMode() {
  TEraserTool* eraser = GetEraserTool();
  // The remainder makes 4 wrap round: 1 % 4 + 1 is 2, and 4 % 4 + 1 is 1.
  eraser->SetEraserMode(int16_t(eraser->EraserMode() % 4 + 1));
}

namespace {

// The pencil and the eraser's pencil mode paint hard edges whatever the brush.
bool PaintsSoft(TTool* tool) {
  if (tool == nullptr) return true;
  if (tool == GetPencilTool()) return false;
  if (tool == GetEraserTool()) return GetEraserTool()->EraserMode() != 3;
  return true;
}

}

// The getters make the brush tools here if nothing has asked for them before.
void InstallBrushTools() {
  ToolShortcuts& shortcuts = GetToolShortcuts();
  shortcuts.pencil = GetPencilTool();
  shortcuts.paintbrush = GetPaintbrushTool();
  shortcuts.smudge = GetSmudgeTool();
  shortcuts.sharpen = GetSharpenTool();
  shortcuts.eraser = GetEraserTool();
  shortcuts.gradient = GetGradientTool();
  GetToolServices().cycleEraserMode = CycleEraserMode;
  GetToolServices().toolPaintsSoft = PaintsSoft;
}
