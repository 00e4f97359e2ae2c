#pragma once
// The free-transform mode: a transform tool holds the active image view in
// a modal mode with the transform box shown over it. Corners are dragged by
// the tool's tracker; each drag previews the command in nearest-neighbour
// quality. Enter, Return or a click inside a changed box commits (the
// command is posted in full quality); Escape, Ctrl+".", a click outside or
// inside an unchanged box cancels (the preview is undone). Either way the
// tool that was current before comes back.
#include <cstdint>

#include "operations/TransformQuad.h"
#include "tools/ModalBehavior.h"
#include "editing/MouseTracker.h"
#include "editing/Tool.h"

class TTransformCommand;
class TQuadTransformCommand;
class TTransformTool;
class TWindow;
class TAttachedHandler;

class TTransformClickBehavior;
class TTransformIdleBehavior;
class TTransformModalBehavior;

class TTransformTool : public TTool {
 public:
  TTransformTool();

  TTool* ToolForView(TView* view, LongPoint point) override;
  void Activate() override;
  void Deactivate() override;
  // Creates and initialises the transform's command and answers it with its
  // area; a refusal beeps and raises the silent failure.
  virtual TTransformCommand* MakeCommand(TRasterView* view, LongRect& area) = 0;
  // Posts the command in full quality and forgets it.
  void CommitCommand();
  // Undoes the preview (failures absorbed) and frees the command.
  void DiscardCommand();

  // Starts the mode on the view with this tool.
  void Begin(TRasterView* view);
  void Commit();
  void Cancel();
  // Runs the command in preview quality when it has changes; a failure
  // cancels the mode and passes on unless its code is 1000.
  void RenderPreview();

  TRasterView* View() const { return view_; }
  TTransformCommand* Command() const { return command_; }
  const TransformQuadRef& Quad() const { return quad_; }
  const LongRect& Area() const { return area_; }
  bool IsActive() const { return active_; }

 protected:
  // The point of a mouse-down in the view over a corner of the box (the
  // trackers start only there).
  bool OverCorner(TView* view, LongPoint point) const;

 private:
  TRasterView* view_ = nullptr;
  TTool* previous_ = nullptr;
  TransformQuadRef quad_;
  // Made once and reused for every mode of this tool.
  TTransformClickBehavior* clickFilter_ = nullptr;
  TTransformIdleBehavior* idle_ = nullptr;
  TTransformModalBehavior* modal_ = nullptr;
  TTransformCommand* command_ = nullptr;
  bool printState_ = true;
  bool active_ = false;
  LongRect area_;
};

// The current tool when it is a transform tool, else none.
TTransformTool* CurrentTransformTool();
void BeginFreeTransformMode(TTransformTool* tool, TRasterView* view);
// After a modal box (a transform or the crop box) was given up: tip card 30,
// unless the box ended because its window, its document or the program is
// going away (ownerClosing: the mode's behaviour was told its owner closes).
void ShowBoxGivenUpTip(bool ownerClosing);
// Cancels the mode of the view that is current, if any.
void EndFreeTransformMode();

// The click behaviour ('fclk') of a modal box over the window's view: it
// refuses presses that would act on another image window or take the focus
// from the box (the tools palette's buttons and the program's frame, its
// close box and menu bar, excepted).
TAttachedHandler* NewTransformClickBehavior(TWindow* window);

// The two tools whose press ends the mode: inside a changed box it commits,
// elsewhere it cancels.
TTool* GetCommitClickTool();
TTool* GetCancelClickTool();

// A drag that starts on a corner of the box.
class TTransformTracker : public TMouseTracker {
 public:
  void Start(TTransformTool* tool, TRasterView* view, const EventRecord& event);
  // Only a press on a corner tracks.
  TMouseTracker* TrackBegin(MouseSample& s) override;
  // The box lights up.
  TMouseTracker* HysteresisPassed(MouseSample& first, MouseSample& s) override;

 protected:
  void PostCorners(const QuadCorners& fixed);
  TTransformTool* tool_ = nullptr;
  TransformQuadRef quad_;
  int16_t corner_ = -1;
};

// Corner drags in whole pixels.
class TQuadTracker : public TTransformTracker {
 public:
  void Start(TTransformTool* tool, TRasterView* view, const EventRecord& event);
  void ConstrainFirst(MouseSample& s) override;
  void ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
  // The new corners (pixels) for a drag of the hit corner by delta pixels.
  virtual QuadCorners ComputeCorners(LongPoint delta, const MouseSample& s) = 0;

 protected:
  TQuadTransformCommand* command_ = nullptr;
  QuadCorners start_{};
};
