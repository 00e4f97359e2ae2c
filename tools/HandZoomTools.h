#pragma once
// The hand and zoom tools and the two temporary zoom tools that space with
// Ctrl or Alt brings up: which tool acts for the keys and views, their
// cursors and their settings.
#include <cstdint>

#include "framework/views/TrackingCommand.h"
#include "tools/MarqueeTracker.h"
#include "editing/Tool.h"

class TScroller;

class THandTool : public TTool {
 public:
  THandTool();

  bool WorksDuringPreview() override;
  bool WorksInDialog() override { return true; }
  // Scrolls the view by dragging (over another view while a preview dialog
  // is open: shows the clicked area in the preview).
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  // Fits the active image view on the screen.
  void SlotDoubleClicked() override;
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
  // The active image view at 1:1.
  void SlotDoubleClicked() override;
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
  // In: a click zooms in, a drag zooms to the dragged rectangle; out: the
  // press zooms out.
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  bool ZoomsIn() const { return in_; }

 private:
  bool in_;
};

THandTool* GetHandTool();
TZoomTool* GetZoomTool();
TTemporaryZoomTool* GetZoomInTool();
TTemporaryZoomTool* GetZoomOutTool();

// ---- Zooming ----

// Bit pairs (a, a + 1) per zoom operation: a resizes the window always, a + 1
// only while it is at its ideal size.
enum : int {
  kZoomRectResizeBit = 0,
  kZoomClickInResizeBit = 2,
  kZoomClickOutResizeBit = 4,
  kZoomInResizeBit = 6,
  kZoomOutResizeBit = 8,
  kZoomDialogResizeBit = 10,
  kZoomToLimitResizeBit = 12,
};
constexpr uint32_t kDefaultZoomResizePolicy = 0x1540;
uint32_t ZoomResizePolicy();
void SetZoomResizePolicy(uint32_t policy);
bool ShouldResizeWindowOnZoom(TRasterView* view, int bit);

// A new factor with the image point brought to the centre of the visible
// area.
void ZoomAtImagePoint(TRasterView* view, int16_t factor, LongPoint imagePoint, bool resize);
void ZoomViewKeepingCenter(TRasterView* view, int16_t factor, bool resize);
void ZoomIn(TRasterView* view);
void ZoomOut(TRasterView* view);
// The factor a zoom tool click asks for, before it is clamped to the view's
// limits.
int16_t ZoomClickFactor(int16_t factor, bool out, int16_t smallest);
void ZoomToolClick(TRasterView* view, LongPoint viewPoint, bool out);
// The factor that shows `need` (height, width) whole in `space`.
int16_t FitZoomFactor(LongPoint need, LongPoint space);
// The factor, within the view's limits, that shows `need` (height, width)
// whole in the window; with resize, in the largest window the screen allows.
int16_t ZoomFactorToFit(TRasterView* view, LongPoint need, bool resize);
// Zooms so that the image rectangle fills the window, centred on it; with
// stepUp, one step more when the view already has that factor.
void ZoomToFitRect(TRasterView* view, const LongRect& rect, bool resize, bool stepUp);
void FitActiveViewOnScreen();

// Scrolls the view's scroller by the pointer's movement from the press to the
// release. Points are taken in the scroller, which stays put while the
// content moves.
class THandTracker final : public TTrackingCommand {
 public:
  ~THandTracker() override;
  void Init(TRasterView* view, LongPoint viewPoint, uint8_t scrollOption);
  TTrackingCommand* TrackMove(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current,
                              bool moved) override;
  void TrackFeedback(int, LongPoint&, LongPoint&, LongPoint&, bool, bool) override {}

 private:
  TRasterView* view_ = nullptr;
  TScroller* scroller_ = nullptr;
  uint8_t scrollOption_ = 0;
  uint8_t previewStarted_ = 0;
};

// A click zooms in at the press; a drag past three times the drag distance
// becomes a zoom rectangle.
class TZoomClickTracker final : public TMouseTracker {
 public:
  void Start(TRasterView* view, const EventRecord& event);
  TMouseTracker* HysteresisPassed(MouseSample& first, MouseSample& s) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
};

class TZoomOutTracker final : public TMouseTracker {
 public:
  TMouseTracker* TrackBegin(MouseSample& s) override;
};

class TZoomRectTracker final : public TMarqueeFrameTracker {
 public:
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
};
