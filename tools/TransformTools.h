#pragma once
// The five transforms of the free-transform mode, each a command, a
// tracker that turns a corner drag into new corners under the transform's
// rules, and a tool: Distort (2204), Perspective (2203), the one-axis skew
// (2202, reached only through the transform unit), Free Rotate (2105) and
// Free Resize (2201). The transform unit enables and starts them.
#include <optional>

#include "framework/prefs/PrefsUnit.h"
#include "tools/TransformMode.h"

inline constexpr CommandNumber kTransformMenuCommand = 2200;

class TDistortTool final : public TTransformTool {
 public:
  TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

class TPerspectiveTool final : public TTransformTool {
 public:
  TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

class TSkewTool final : public TTransformTool {
 public:
  TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

// Free Rotate and Free Resize show, over the mode's view, the angle or the
// box's size and scales in the Info palette.
class TRotateTool final : public TTransformTool {
 public:
  TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) override;
  void UpdateInfoAt(TView* view, LongPoint point) override;
  // The angle a corner drag has reached (tenths of a degree), shown until
  // the drag ends.
  void SetDragAngle(int32_t tenths) { dragAngle_ = tenths; }
  void EndDrag() { dragAngle_.reset(); }

 private:
  std::optional<int32_t> dragAngle_;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

class TFreeResizeTool final : public TTransformTool {
 public:
  TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) override;
  void UpdateInfoAt(TView* view, LongPoint point) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

TDistortTool* GetDistortTool();
TPerspectiveTool* GetPerspectiveTool();
TSkewTool* GetSkewTool();
TRotateTool* GetRotateTool();
TFreeResizeTool* GetFreeResizeTool();

class TTransformUnit final : public TLinkedPrefsUnit {
 public:
  TTransformUnit();
  // The transforms on 8-bit documents with a selection, or with every layer
  // channel targeted and a transparency channel.
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// Makes the tools and the unit (at start-up).
void InstallTransformTools();
