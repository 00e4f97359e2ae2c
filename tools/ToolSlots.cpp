/*
 * Draws the buttons of the tools palette and turns clicks on them into tool selection. A slot and
 * its tool point at each other: SetTool makes and breaks that link, Draw reads the tool's state
 * through it, and the destructor cuts it after moving the selection elsewhere. The derived slots
 * fetch their tool from the shared ToolShortcuts record while they are constructed, so that record
 * has to be filled first. A slot left without a tool ignores clicks and draws a greyed picture or
 * a blank face.
 */
#include "tools/ToolSlots.h"

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/EventRecord.h"
#include "framework/views/ClassRegistry.h"
#include "appframe/MenuManager.h"
#include "toolbox/Memory.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"

namespace {

constexpr Rgb48Color kFace{0xD9D9, 0xD9D9, 0xD9D9};
constexpr Rgb48Color kLight{0xFFFF, 0xFFFF, 0xFFFF};
constexpr Rgb48Color kShadow{0x8080, 0x8080, 0x8080};
constexpr Rgb48Color kInk{0, 0, 0};
constexpr Rgb48Color kDimmedInk{0xA0A0, 0xA0A0, 0xA0A0};
constexpr int kIconBytes = 32;

void Fill(int top, int left, int bottom, int right, const Rgb48Color& colour) {
  SetPortForeRGB(colour);
  PaintRectWithForeColor({int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)});
}

// The icon's rows, run by run, centred in the rectangle.
void DrawIconBits(const uint8_t* bits, const ShortRect& r, const Rgb48Color& ink) {
  const int top = (r.top + r.bottom - 16) / 2, left = (r.left + r.right - 16) / 2;
  SetPortForeRGB(ink);
  for (int y = 0; y < 16; ++y) {
    // The first byte holds the left eight pixels, so bit 15 is column 0.
    const auto row = uint16_t(bits[y * 2] << 8 | bits[y * 2 + 1]);
    int runStart = -1;
    // Runs one column past the row so that a run touching the right edge is still closed: for
    // 0x00FF the run starts at 8 and is painted at x = 16, covering columns 8 to 15.
    for (int x = 0; x <= 16; ++x) {
      const bool on = x < 16 && (row & (0x8000 >> x)) != 0;
      if (on && runStart < 0) runStart = x;
      if (!on && runStart >= 0) {
        PaintRectWithForeColor({int16_t(top + y), int16_t(left + runStart), int16_t(top + y + 1), int16_t(left + x)});
        runStart = -1;
      }
    }
  }
}

TTool* Shortcut(TTool* ToolShortcuts::*member) { return GetToolShortcuts().*member; }

}  // namespace

void DrawToolButton(const ShortRect& r, int16_t iconId, bool pressed, bool dimmed) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Fill(r.top, r.left, r.bottom, r.right, pressed ? kInk : kFace);
  // The bevel: light above and left, shadow below and right (the other way
  // round while pressed).
  const Rgb48Color& upper = pressed ? kShadow : kLight;
  const Rgb48Color& lower = pressed ? kLight : kShadow;
  // The upper colour's lines stop one pixel short, which leaves the top-right and bottom-left
  // corners to the lower colour.
  Fill(r.top, r.left, r.top + 1, r.right - 1, upper);
  Fill(r.top, r.left, r.bottom - 1, r.left + 1, upper);
  Fill(r.bottom - 1, r.left, r.bottom, r.right, lower);
  Fill(r.top, r.right - 1, r.bottom, r.right, lower);
  MemoryHandle icons = nullptr;
  // A negative number or an icon list that cannot be loaded leaves just the bevelled face.
  if (iconId >= 0 && GetResourceChecked(FourCC("SICN"), kToolIconsId, icons) == 0 && icons != nullptr) {
    // The icon must lie wholly inside the list: number 30 needs 31 * 32 = 992 bytes.
    if ((iconId + 1) * kIconBytes <= GetHandleLogicalSize(icons))
      DrawIconBits(HandleData<uint8_t>(icons) + iconId * kIconBytes, r,
                   dimmed ? kDimmedInk : pressed ? kLight : kInk);
    ReleaseResourceChecked(icons);
  }
  SetPortForeRGB(saved);
}

// ---- TToolSlot ----

TToolSlot::~TToolSlot() {
  if (tool_ != nullptr) {
    ToolShortcuts& shortcuts = GetToolShortcuts();
    // Cleared before the fallback is chosen, so that the marquee's own button does not select the
    // tool it is taking away; the fallback is then null unless a removal tool was set.
    if (tool_ == shortcuts.marquee) shortcuts.marquee = nullptr;
    // While the application quits the selection stays as it is. A null application object counts
    // as not quitting.
    if (tool_ == SelectedTool() && (gApplication == nullptr || !gApplication->Quitting()))
      SelectTool(toolOnRemoval_ != nullptr ? toolOnRemoval_ : shortcuts.marquee);
    tool_->SetSlotView(nullptr);
    tool_ = nullptr;
  }
}

void TToolSlot::SetTool(TTool* tool) {
  if (tool == tool_) return;
  // Another slot may have attached the same tool since, for SetTool overwrites the tool's link
  // without telling the former slot; that newer link must stay.
  if (tool_ != nullptr && tool_->GetSlotView() == this) tool_->SetSlotView(nullptr);
  tool_ = tool;
  if (tool_ != nullptr) tool_->SetSlotView(this);
}

void TToolSlot::Draw(const LongRect&) {
  const ShortRect r = GetExtentInWindow();
  if (tool_ != nullptr) {
    // Pressed while the tool is enabled and selected, greyed while it is disabled.
    DrawToolButton(r, tool_->IconId(), tool_->IsEnabled() && tool_ == SelectedTool(), !tool_->IsEnabled());
    return;
  }
  // The tool is not part of the program: its picture, greyed.
  if (iconWithoutTool_ >= 0) {
    DrawToolButton(r, iconWithoutTool_, false, true);
    return;
  }
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Fill(r.top, r.left, r.bottom, r.right, kFace);
  SetPortForeRGB(saved);
}

bool TToolSlot::HandleMouseDown(LongPoint, void* event, int32_t) {
  if (tool_ == nullptr || !tool_->IsEnabled()) return true;
  const auto* record = static_cast<const EventRecord*>(event);
  // Both tests must come before SelectTool changes the answer. The first click of a pair has
  // already selected the tool, so the second finds wasOwn true; the alternate tool counts as well.
  const bool wasOwn = tool_ == SelectedTool() || (alternateTool_ != nullptr && SelectedTool() == alternateTool_);
  const bool wasSelected = tool_ == SelectedTool();
  SelectTool(tool_);
  const bool option = record != nullptr && (record->modifiers & kAltModifier) != 0;
  // One reaction at most: Alt goes before a double click, and a double click before the tool's own
  // reaction to being clicked again. A first click on an unselected tool just selects it.
  if (option)
    OptionClicked();
  else if (record != nullptr && record->clicks == 2 && wasOwn)
    DoubleClicked();
  else if (wasSelected)
    tool_->SlotClicked();
  MarkMenusChanged();
  return true;
}

void TToolSlot::DoubleClicked() {
  if (tool_ != nullptr) tool_->SlotDoubleClicked();
}

// ---- The buttons ----

TMarqueeSlot::TMarqueeSlot() { SetTool(Shortcut(&ToolShortcuts::marquee)); }
void TMarqueeSlot::OptionClicked() {
  if (Tool() != nullptr && Tool() == GetToolShortcuts().marquee) ToggleMarqueeShape();
}
TLassoSlot::TLassoSlot() { SetTool(Shortcut(&ToolShortcuts::lasso)); }
TWandSlot::TWandSlot() { SetTool(Shortcut(&ToolShortcuts::wand)); }
TLayerMoveSlot::TLayerMoveSlot() {
  // Set as the fallback for a null shortcut; with a tool attached, Draw uses the tool's own icon
  // instead.
  SetIconWithoutTool(30);
  SetTool(Shortcut(&ToolShortcuts::layerMove));
}
THandSlot::THandSlot() { SetTool(Shortcut(&ToolShortcuts::hand)); }
TZoomSlot::TZoomSlot() { SetTool(Shortcut(&ToolShortcuts::zoom)); }
TEyedropperSlot::TEyedropperSlot() { SetTool(Shortcut(&ToolShortcuts::eyedropper)); }
TCropSlot::TCropSlot() {
  SetIconWithoutTool(4);
  SetTool(Shortcut(&ToolShortcuts::crop));
}
TBucketSlot::TBucketSlot() { SetTool(Shortcut(&ToolShortcuts::bucket)); }
TBlendSlot::TBlendSlot() {
  SetIconWithoutTool(13);
  SetTool(Shortcut(&ToolShortcuts::gradient));
}
TLineSlot::TLineSlot() {
  SetIconWithoutTool(9);
  SetTool(Shortcut(&ToolShortcuts::line));
}
TEraserSlot::TEraserSlot() {
  SetIconWithoutTool(11);
  SetTool(Shortcut(&ToolShortcuts::eraser));
}
void TEraserSlot::OptionClicked() {
  // The service is optional; without it an Alt-click merely selects the eraser.
  if (const auto& cycle = GetToolServices().cycleEraserMode) cycle();
}
TPencilSlot::TPencilSlot() {
  SetIconWithoutTool(12);
  SetTool(Shortcut(&ToolShortcuts::pencil));
}
TPaintbrushSlot::TPaintbrushSlot() {
  SetIconWithoutTool(14);
  SetTool(Shortcut(&ToolShortcuts::paintbrush));
}
TSmudgeSlot::TSmudgeSlot() {
  SetIconWithoutTool(16);
  SetTool(Shortcut(&ToolShortcuts::smudge));
}
TTypeSlot::TTypeSlot() {
  SetIconWithoutTool(19);
  SetTool(Shortcut(&ToolShortcuts::type));
}

TBlackPointSlot::TBlackPointSlot() {
  SetTool(Shortcut(&ToolShortcuts::blackPoint));
  // The eyedropper is looked up now, not at removal; if there is none yet, the destructor falls
  // back to the marquee.
  SetToolOnRemoval(Shortcut(&ToolShortcuts::eyedropper));
}
TGrayPointSlot::TGrayPointSlot() {
  SetTool(Shortcut(&ToolShortcuts::greyPoint));
  SetToolOnRemoval(Shortcut(&ToolShortcuts::eyedropper));
}
TWhitePointSlot::TWhitePointSlot() {
  SetTool(Shortcut(&ToolShortcuts::whitePoint));
  SetToolOnRemoval(Shortcut(&ToolShortcuts::eyedropper));
}

void RegisterToolSlotClasses() {
  RegisterObjectClass<TToolSlot>("TToolSlot");
  RegisterObjectClass<TMarqueeSlot>("TMarqueeSlot");
  RegisterObjectClass<TLassoSlot>("TLassoSlot");
  RegisterObjectClass<TWandSlot>("TWandSlot");
  RegisterObjectClass<TLayerMoveSlot>("TLayerMoveSlot");
  RegisterObjectClass<THandSlot>("THandSlot");
  RegisterObjectClass<TZoomSlot>("TZoomSlot");
  RegisterObjectClass<TEyedropperSlot>("TEyedropperSlot");
  RegisterObjectClass<TCropSlot>("TCropSlot");
  RegisterObjectClass<TBucketSlot>("TBucketSlot");
  RegisterObjectClass<TBlendSlot>("TBlendSlot");
  RegisterObjectClass<TLineSlot>("TLineSlot");
  RegisterObjectClass<TEraserSlot>("TEraserSlot");
  RegisterObjectClass<TPencilSlot>("TPencilSlot");
  RegisterObjectClass<TPaintbrushSlot>("TPaintbrushSlot");
  RegisterObjectClass<TSmudgeSlot>("TSmudgeSlot");
  RegisterObjectClass<TTypeSlot>("TTypeSlot");
  RegisterObjectClass<TBlackPointSlot>("TBlackPointSlot");
  RegisterObjectClass<TGrayPointSlot>("TGrayPointSlot");
  RegisterObjectClass<TWhitePointSlot>("TWhitePointSlot");
}
