#pragma once
// The crop tool: a rectangle dragged out becomes a crop box over the view
// that can be moved (Ctrl on a corner), turned (Alt on a corner, by up to
// 45 degrees) and resized (a corner), shown with marching ants while the
// document window is held in a modal crop mode. A click inside the box or
// Enter crops; a click outside or Esc gives the box up.
#include <cstdint>

#include "operations/CropBox.h"
#include "operations/TransformQuad.h"
#include "editing/Tool.h"

class TAttachedHandler;
class TCropModalBehavior;
class TCropOutlineBehavior;

enum : int16_t {
  kCropNoBox = 0,
  kCropInside = 1,
  kCropOutside = 2,
  kCropOnCorner = 3,
};

class TCropTool final : public TTool {
 public:
  TCropTool();

  void SetCursor() override;
  TTool* ToolForKey(const ModifierState& modifiers) override;
  TTool* ToolForView(TView* view, LongPoint point) override;
  void SlotClicked() override;
  void Deactivate() override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  // The crop settings: width, its unit, height, its unit, resolution, its
  // unit, and the fixed-size flag (a version-10 block sets it when any
  // value is set).
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  int16_t State() const { return state_; }
  TRasterView* BoxView() const { return view_; }
  const TransformQuadRef& Quad() const { return quad_; }
  CropBox& Box() { return box_; }
  TCropOutlineBehavior* Outline() const { return outline_; }

  // Opens the crop mode with a box over the rectangle (pixels).
  void StartCropBox(TRasterView* view, const LongRect& rect);
  // Posts the crop of the box (when it has width and height in whole
  // pixels) and ends the mode.
  void PerformCrop();
  void CancelCropBox();
  void EndCropBox();

 private:
  void ReleaseModeObjects();

  int16_t state_ = kCropNoBox;
  TRasterView* view_ = nullptr;
  TransformQuadRef quad_;
  TAttachedHandler* click_ = nullptr;
  TCropModalBehavior* modal_ = nullptr;
  TCropModalBehavior* retiredModal_ = nullptr;
  TCropOutlineBehavior* outline_ = nullptr;
  bool printEnabled_ = true;
  CropBox box_;
};

TCropTool* GetCropTool();
// Makes the tool and the Trim command's unit (at start-up).
void InstallCropTool();
