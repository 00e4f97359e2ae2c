#pragma once
// The base of every command that runs a pixel operation over the target
// channels of an image (adjustments, filters, layer options, compositing
// changes). It resolves the target (channels, layer or floating selection,
// selection mask, work rectangle), runs a fixed protocol of steps that
// subclasses fill in (prepare buffers, compute, engage and disengage,
// process a rectangle engaged or not) with progress, and invalidates what
// changed. Undo processes the work rectangle disengaged, which a subclass
// makes restore the old pixels, so undo and redo exchange the same data.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/FloatImage.h"

class TTileSet;

// A layer without a non-transparent pixel to work on.
constexpr ErrorCode kNoPixelsError = ErrorCode(uint16_t(39676));

class TImageOpCommand : public TImageCommand {
 public:
  TImageOpCommand() = default;
  ~TImageOpCommand() override;
  void Free() override;

  // For the view: a channel snapshot, the target resolved and validated,
  // and Defloat when a float must be merged first. A failure frees the
  // command and passes on.
  void InitImageOp(CommandNumber number, TView* view, TImageOpCommand* source);

  // Preview in the dialog: engaged or not. Failures are reported, not
  // passed on.
  void Preview(bool engage);
  ChannelMaskBits GetTargetChannels() const;
  bool SetDeferRedraw(bool defer);
  bool SetKeepEngaged(bool keep);
  // Direct: no tile bookkeeping and no invalidation of the views.
  bool DefersRedraw() const { return deferRedraw_; }
  bool KeptEngaged() const { return keepEngaged_; }
  // The shares of progress for swapping (A) and computing (B).
  void SetProgressWeights(double a, double b) {
    weightA_ = a;
    weightB_ = b;
  }
  void SetRefuseEmpty(bool refuse) { refuseEmpty_ = refuse; }
  void SetRedrawAllViews(bool all) { redrawAllViews_ = all; }
  void SetShowsProgress(bool shows) { showsProgress_ = shows; }
  void EnsureComputed();
  void Engage();
  void Disengage();
  // The rectangle ∩ the work rectangle, engaged as the preview left it;
  // raises 1000 while engaged when the command refuses the rectangle.
  void ProcessVisibleRect(const LongRect& rect);
  void MarkAllTouched();
  // The float's tiles over the rectangle are re-blended after processing.
  void MarkTouched(const LongRect& rect);
  void InvalidateResult(const LongRect& rect);
  void ProcessWithProgress(const LongRect& rect, bool engaged);
  // Reduced scale (a preview at a zoom of -2 or beyond): this command, made
  // from a full-resolution source command, works on a reduced copy of the
  // source's image, filled from the source tile by tile as it is processed.
  // Factors of -1 and above change nothing; a failure leaves the command at
  // full resolution and is not passed on.
  void EnterReducedScale(int16_t factor);
  void LeaveReducedScale();
  // For a reduced copy: fills its tiles over the rectangle that hold
  // nothing yet from the source command (nothing otherwise).
  void FillFromSource(const LongRect& rect) {
    if (reducedCopy_) FillReducedCopy(rect);
  }
  TLayeredImage* ReducedCopy() const { return reducedCopy_.Get(); }

  bool BuffersPrepared() const { return buffersPrepared_; }
  bool IsComputed() const { return computed_; }
  bool IsEngaged() const { return engaged_; }
  // The preview left the result in the document.
  bool ResultShown() const { return engagedByPreview_; }
  bool OnFloat() const { return onFloat_; }
  bool Masked() const { return masked_; }
  ChannelMaskBits TargetMask() const { return targetMask_; }
  const LongRect& WorkRect() const { return workRect_; }
  const LongRect& InvalidationRect() const { return invalidRect_; }
  const PlaneRef& SelectionPlane() const { return selection_; }
  TLayeredImage* WorkingImage() const { return working_; }
  TLayeredImage* DocumentImage() const { return documentImage_; }
  TImageOpCommand* SourceCommand() const { return sourceCommand_; }
  int16_t Scale() const { return scale_; }

  // Steps that subclasses may replace.
  virtual void NoOpHook() {}
  virtual void PrepareTarget();
  virtual bool IgnoresSelection() const { return false; }
  virtual void ForgetTouchedTiles() { touched_ = nullptr; }
  virtual void PrepareBuffers();
  virtual void ReleaseBuffers();
  virtual void ClearComputed() { computed_ = false; }
  virtual void BeginProgress();
  virtual TImageOpCommand* NewReducedScaleCommand() { return nullptr; }
  virtual bool CanMakeReducedScaleCommand() const { return false; }
  virtual bool CanProcessRect(const LongRect&) const { return true; }

 protected:
  // For a subclass's PrepareTarget: the channels it works on, and a work
  // rectangle narrowed to what it will change.
  void SetTargetMask(ChannelMaskBits mask) { targetMask_ = mask; }
  void SetWorkRect(const LongRect& rect) {
    workRect_ = rect;
    invalidRect_ = invalidRect_.Intersect(rect);
  }
  // The operation itself.
  virtual void Compute() {}
  virtual void Apply() {}
  virtual void Unapply() {}
  virtual void ProcessEngaged(const LongRect&) {}
  virtual void ProcessRect(const LongRect&) {}

  void DoImage() override;
  void UndoImage() override;

 private:
  void ValidateTarget();
  // Fills the reduced copy's tiles over the rectangle that hold nothing yet
  // from the source command.
  void FillReducedCopy(const LongRect& rect);

  bool buffersPrepared_ = false;
  bool engagedByPreview_ = false;
  bool deferRedraw_ = false;
  bool keepEngaged_ = false;
  bool redrawAllViews_ = false;
  bool masked_ = false;
  bool onFloat_ = false;
  bool refuseEmpty_ = true;
  ChannelMaskBits targetMask_ = 0;
  TLayeredImage* working_ = nullptr;
  FloatImageRef floatImage_;
  TLayeredImage* documentImage_ = nullptr;
  PlaneRef selection_;
  bool computed_ = false;
  bool engaged_ = false;
  LongRect workRect_;
  TTileSet* touched_ = nullptr;
  LongRect invalidRect_;
  int16_t scale_ = 1;
  TImageOpCommand* sourceCommand_ = nullptr;
  LayeredImageRef reducedCopy_;
  bool showsProgress_ = true;
  double weightA_ = 0.0;
  double weightB_ = 0.0;
};

// The views' deferred drawing: while set (as usual) they collect invalid
// areas and draw them at idle, and a view may process a rectangle the
// command would refuse; while clear they draw at once and a refused
// rectangle raises 1000 to be drawn later.
bool& ImageViewInteractionFlag();
