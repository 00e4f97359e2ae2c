/*
 * Answers, for the tool, blend mode and document of one stroke, the questions that decide how its
 * dabs reach the pixels: through a stroke buffer, a mask plane or a copy of the source, and with
 * which values. Initialize has to run first, because the other methods read the view, document,
 * target and tool it stores. Since most of these answers are virtual and call each other,
 * overriding one, such as GetBlendMode, also changes those that build on it.
 */
#include "painting/Painter.h"

#include <algorithm>

#include "imagedata/document/ImageDocument.h"
#include "editing/PaintTools.h"
#include "imageviews/RasterView.h"

void TPainter::Initialize(const PainterSetup& setup) {
  command_ = setup.command;
  message_ = setup.message;
  view_ = setup.view;
  document_ = setup.view->Document();
  target_ = setup.view->TargetMask();
  tool_ = setup.tool;
  pressureStroke_ = setup.pressureStroke;
}

// A tool that is no brush tool gives 0, which still permits the stroke buffer; a negative value
// rules it out, and 1 or more asks for a mask plane unless the tool is a strength tool.
int16_t TPainter::ToolFadeout() {
  auto* brushTool = dynamic_cast<TBrushTool*>(tool_);
  return brushTool != nullptr ? brushTool->GetFadeoutSteps() : 0;
}

bool TPainter::ToolStylus(int index) {
  auto* brushTool = dynamic_cast<TBrushTool*>(tool_);
  return brushTool != nullptr && brushTool->GetStylusOption(index);
}

bool TPainter::UsesStrokeBuffer() { return !StylusColour() && ToolFadeout() >= 0; }

BlendMode TPainter::GetBlendMode() { return tool_ != nullptr ? tool_->GetMode() : kBlendNormal; }

bool TPainter::IsStrengthTool() {
  const int16_t kind = tool_ != nullptr ? tool_->GetStrengthLabel() : 0;
  return kind == kStrengthToolKind || kind == kStrengthToolKindAlt;
}

uint8_t TPainter::GetBaseStrength() {
  if (!IsStrengthTool()) return 255;
  // The added 50 rounds to nearest: 50 percent gives (12750 + 50) / 100 = 128.
  return uint8_t(std::clamp((tool_->GetOpacity() * 255 + 50) / 100, 0, 255));
}

uint8_t TPainter::GetOpacity() { return tool_ != nullptr ? tool_->GetEffectiveOpacity() : 255; }

bool TPainter::UsesEdgeCurve() {
  const ImageMode imageMode = document_->Mode();
  const bool paletted = imageMode == kModeBitmap || imageMode == kModeIndexed;
  return tool_ != nullptr && tool_->OptionFlagB() != 0 && !paletted && GetBlendMode() != kBlendDissolve;
}

bool TPainter::NeedsMaskPlane() {
  const BlendMode mode = GetBlendMode();
  const ImageMode imageMode = document_->Mode();
  const bool paletted = imageMode == kModeBitmap || imageMode == kModeIndexed;
  if (StylusOpacity()) return true;
  if (ToolFadeout() >= 1 && !IsStrengthTool()) return true;
  if (mode == kBlendDissolve || mode == kBlendBehind) return true;
  if (UsesEdgeCurve()) return true;
  return paletted && ChannelInMask(0, target_);
}

bool TPainter::NeedsSourceCopy() { return !NeedsMaskPlane() && !IsNeutralColorMode(GetBlendMode()); }

void TPainter::MakeSourcePlanes(ChannelPlanes& planes, PlaneRef&, const LongRect& area, ChannelMaskBits mask) {
  // With the base answers these two needs exclude each other, so the transparency slot is dropped
  // only for a painter that overrides one of them.
  if (NeedsMaskPlane() && NeedsSourceCopy() && !PaintsTransparency()) mask &= ~ChannelMask(kTransparencySlot);
  AllocateChannelPlanes(planes, mask, area, document_->Depth());
}

void TPainter::FillSourcePlanes(ChannelPlanes& planes) {
  // Planes awaiting a source copy need no start value; the others begin at the mode's neutral
  // value, and transparency begins at 0 in both cases.
  const bool copy = NeedsSourceCopy();
  const uint8_t neutral = BlendModeNeutralClass(GetBlendMode());
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!planes.Holds(c)) continue;
    if (c == kTransparencySlot)
      planes[c]->FillAll(0);
    else if (copy)
      planes[c]->DiscardAll();
    else
      planes[c]->FillAll(neutral);
  }
}

void TPainter::CopySourceRect(const ChannelPlanes& from, const ChannelPlanes& to, const LongRect& rect) {
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!from.Holds(c) || !to.Holds(c)) continue;
    // Transparency is carried over only in revert mode; in other modes the destination keeps its
    // own.
    if (c == kTransparencySlot && GetBlendMode() != kBlendRevert) continue;
    from[c]->CopyTo(to[c], rect, false);
  }
}

uint8_t TPainter::PaintValueOf(int16_t channel) {
  switch (GetBlendMode()) {
    case kBlendDodgeShadows:
    case kBlendDodgeMidtones:
    case kBlendDodgeHighlights:
    case kBlendDesaturate:
    case kBlendSaturate:
      return 255;
    case kBlendBurnShadows:
    case kBlendBurnMidtones:
    case kBlendBurnHighlights:
      return 0;
    case kBlendClear:
      return view_->BaseFillValue(channel);
    default:
      return useBackground_ ? view_->BackgroundFillValue(channel) : view_->ForegroundFillValue(channel);
  }
}
