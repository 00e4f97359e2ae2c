#pragma once
// The buttons of the tools palette: each shows one tool's picture, pressed
// while that tool is the selected one, and a click selects the tool (again:
// the tool's own reaction; twice: its options; with Alt: the button's
// variant, the marquee's shape or the eraser's mode).
#include <cstdint>

#include "framework/controls/Control.h"

class TTool;

constexpr FourCharCode kToolSlotClassID = FourCC("tslt");
// The pictures of the tool buttons, by icon number ('SICN').
constexpr int16_t kToolIconsId = 1320;

// Draws a tool button in the current port: its bevelled face and the icon
// (inverted while pressed; grey when the button has no tool to select).
void DrawToolButton(const ShortRect& rect, int16_t iconId, bool pressed, bool dimmed);

class TToolSlot : public TControl {
 public:
  TToolSlot() = default;
  ~TToolSlot() override;

  FourCharCode GetClassID() const override { return kToolSlotClassID; }
  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  virtual void DoubleClicked();
  virtual void OptionClicked() {}

  void SetTool(TTool* tool);
  TTool* Tool() const { return tool_; }
  void SetAlternateTool(TTool* tool) { alternateTool_ = tool; }
  TTool* AlternateTool() const { return alternateTool_; }

 protected:
  // The tool selected when the button goes away while its tool is the
  // selected one (none: the marquee).
  void SetToolOnRemoval(TTool* tool) { toolOnRemoval_ = tool; }
  // The button of a tool that is not part of the program keeps its picture.
  void SetIconWithoutTool(int16_t icon) { iconWithoutTool_ = icon; }

 private:
  TTool* tool_ = nullptr;
  TTool* alternateTool_ = nullptr;
  TTool* toolOnRemoval_ = nullptr;
  int16_t iconWithoutTool_ = -1;
};

// The sixteen buttons: each attaches its tool when made (none while the
// tool is not part of the program).
class TMarqueeSlot : public TToolSlot {
 public:
  TMarqueeSlot();
  void OptionClicked() override;
};
class TLassoSlot : public TToolSlot {
 public:
  TLassoSlot();
};
class TWandSlot : public TToolSlot {
 public:
  TWandSlot();
};
class TLayerMoveSlot : public TToolSlot {
 public:
  TLayerMoveSlot();
};
class THandSlot : public TToolSlot {
 public:
  THandSlot();
};
class TZoomSlot : public TToolSlot {
 public:
  TZoomSlot();
};
class TEyedropperSlot : public TToolSlot {
 public:
  TEyedropperSlot();
};
class TCropSlot : public TToolSlot {
 public:
  TCropSlot();
};
class TBucketSlot : public TToolSlot {
 public:
  TBucketSlot();
};
class TBlendSlot : public TToolSlot {
 public:
  TBlendSlot();
};
class TLineSlot : public TToolSlot {
 public:
  TLineSlot();
};
class TEraserSlot : public TToolSlot {
 public:
  TEraserSlot();
  void OptionClicked() override;
};
class TPencilSlot : public TToolSlot {
 public:
  TPencilSlot();
};
class TPaintbrushSlot : public TToolSlot {
 public:
  TPaintbrushSlot();
};
class TSmudgeSlot : public TToolSlot {
 public:
  TSmudgeSlot();
};
class TTypeSlot : public TToolSlot {
 public:
  TTypeSlot();
};

// The Levels dialog's black, grey and white eyedroppers: each attaches its
// point tool; while one goes away with its tool selected, the eyedropper
// takes over.
class TBlackPointSlot : public TToolSlot {
 public:
  TBlackPointSlot();
};
class TGrayPointSlot : public TToolSlot {
 public:
  TGrayPointSlot();
};
class TWhitePointSlot : public TToolSlot {
 public:
  TWhitePointSlot();
};

// Registers the button classes by name.
void RegisterToolSlotClasses();
