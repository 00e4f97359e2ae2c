#include "tools/HandZoomTools.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "tools/ToolServices.h"
#include "views/RasterView.h"

namespace {

constexpr int16_t kHandCursor = 1005;
constexpr int16_t kHandOnPreviewCursor = 1050;

uint8_t gZoomResizeGate = 1;

bool PreviewDialogOpen() {
  const auto& open = GetToolServices().previewDialogOpen;
  return open && open();
}

bool IsPreviewView(const TView* view) {
  const auto& preview = GetToolServices().isPreviewView;
  return preview && preview(view);
}

}  // namespace

// ---- Hand ----

THandTool::THandTool()
    : TTool(ToolDescription{FourCC("hand"), 2, 0, 5, kHandCursor, 0, 2690, 10}) {}

bool THandTool::WorksDuringPreview() { return PreviewDialogOpen(); }

TTool* THandTool::ToolForKey(const ModifierState& modifiers) {
  spaceHeld_ = modifiers.space;
  return ControlVariantForKey(modifiers);
}

TTool* THandTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  actsOnPreview_ = spaceHeld_ == 0 && PreviewDialogOpen() && !IsPreviewView(view) ? 1 : 0;
  SetCursorId(actsOnPreview_ != 0 ? kHandOnPreviewCursor : kHandCursor);
  return tool;
}

void THandTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader != nullptr) scrollOption_ = reader->ReadBoolean();
}

void THandTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteBoolean(scrollOption_);
}

void THandTool::Reset(bool refresh) {
  scrollOption_ = 0;
  actsOnPreview_ = 0;
  TTool::Reset(refresh);
}

// ---- Zoom ----

uint8_t ZoomResizeGate() { return gZoomResizeGate; }
void SetZoomResizeGate(uint8_t gate) { gZoomResizeGate = gate; }

TZoomTool::TZoomTool() : TTool(ToolDescription{FourCC("zoom"), 2, 0, 6, 1008, 0, 2700, 11}) {}

TTool* TZoomTool::ToolForKey(const ModifierState& modifiers) {
  TTool* tool = ControlVariantForKey(modifiers);
  if (tool != this) return tool;
  TTool* temporary = modifiers.option != 0 ? GetToolShortcuts().zoomOut : GetToolShortcuts().zoomIn;
  return temporary != nullptr ? temporary : this;
}

void TZoomTool::SetResizeOption(uint8_t on) {
  resizeOption_ = on;
  gZoomResizeGate = on != 0 ? 0 : 1;
}

void TZoomTool::ReadSettings(TStreamReader* reader) {
  TTool::ReadSettings(reader);
  if (reader != nullptr) SetResizeOption(reader->ReadBoolean());
}

void TZoomTool::WriteSettings(TStreamWriter& writer) {
  TTool::WriteSettings(writer);
  writer.WriteBoolean(resizeOption_);
}

void TZoomTool::Reset(bool refresh) {
  SetResizeOption(0);
  TTool::Reset(refresh);
}

// ---- Temporary zoom in and out ----

TTemporaryZoomTool::TTemporaryZoomTool(bool in)
    : TTool(ToolDescription{kNoFourCC, 1, 0, -1, int16_t(in ? 1006 : 1007), 0, 0, 0}), in_(in) {}

TTool* TTemporaryZoomTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  if (tool != this || !IsRasterView(view)) return tool;
  const auto* raster = static_cast<const TRasterView*>(view);
  const bool atLimit = in_ ? raster->Zoom() >= raster->GetMaxZoom() : raster->Zoom() <= raster->GetMinZoom();
  TTool* zoom = GetToolShortcuts().zoom;
  return atLimit && zoom != nullptr ? zoom : this;
}

THandTool* GetHandTool() {
  static THandTool tool;
  return &tool;
}

TZoomTool* GetZoomTool() {
  static TZoomTool tool;
  return &tool;
}

TTemporaryZoomTool* GetZoomInTool() {
  static TTemporaryZoomTool tool(true);
  return &tool;
}

TTemporaryZoomTool* GetZoomOutTool() {
  static TTemporaryZoomTool tool(false);
  return &tool;
}
