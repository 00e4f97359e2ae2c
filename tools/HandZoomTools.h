#pragma once
// The hand and zoom tools and the two temporary zoom tools that space with
// Ctrl or Alt brings up: which tool acts for the keys and views, their
// cursors and their settings.
#include <cstdint>

#include "tools/Tool.h"

class THandTool : public TTool {
 public:
  THandTool();

  bool WorksDuringPreview() override;
  bool WorksInDialog() override { return true; }
  // Notes whether space is held, then the pointer tool's answer for Ctrl.
  TTool* ToolForKey(const ModifierState& modifiers) override;
  // Over another view than the preview dialog's, while such a dialog is open
  // and space is not held, the hand acts on the preview (cursor 1050).
  TTool* ToolForView(TView* view, LongPoint point) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  uint8_t ScrollOption() const { return scrollOption_; }
  void SetScrollOption(uint8_t on) { scrollOption_ = on; }
  bool ActsOnPreview() const { return actsOnPreview_ != 0; }
  bool SpaceHeld() const { return spaceHeld_ != 0; }

 private:
  uint8_t scrollOption_ = 0;
  uint8_t actsOnPreview_ = 0;
  uint8_t spaceHeld_ = 0;
};

class TZoomTool : public TTool {
 public:
  TZoomTool();

  bool WorksInDialog() override { return true; }
  // The zoom tool itself never acts: Alt gives the temporary zoom out,
  // otherwise the temporary zoom in.
  TTool* ToolForKey(const ModifierState& modifiers) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  uint8_t ResizeOption() const { return resizeOption_; }
  // Windows follow zoom changes exactly while the option is clear.
  void SetResizeOption(uint8_t on);

 private:
  uint8_t resizeOption_ = 0;
};

// While 0, windows never change size when their zoom changes: the inverse
// of the zoom tool's resize option.
uint8_t ZoomResizeGate();
void SetZoomResizeGate(uint8_t gate);

// The temporary zoom in (or out): the zoom tool over a view that cannot
// zoom further in (out).
class TTemporaryZoomTool : public TTool {
 public:
  explicit TTemporaryZoomTool(bool in);

  bool WorksInDialog() override { return true; }
  TTool* ToolForView(TView* view, LongPoint point) override;
  bool ZoomsIn() const { return in_; }

 private:
  bool in_;
};

THandTool* GetHandTool();
TZoomTool* GetZoomTool();
TTemporaryZoomTool* GetZoomInTool();
TTemporaryZoomTool* GetZoomOutTool();
