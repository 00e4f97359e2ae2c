#pragma once
// The undoable command of every interactive transform: it transforms the
// floated selection when there is a selection, otherwise the whole current
// layer, through two operations of its subclass (the destination bounds and
// the per-plane engine), and exchanges the result in on do, undo and redo.
// While the box is dragged it runs again and again in preview quality
// (nearest neighbour); the final run interpolates.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/FloatImage.h"
#include "operations/TransformQuadGeometry.h"

class TFloatSelectionCommand;

// Nothing to transform.
inline constexpr ErrorCode kEmptyTransformAreaError = ErrorCode(uint16_t(39966));

class TTransformCommand : public TImageCommand {
 public:
  ~TTransformCommand() override;

  // Refuses (a beep, then the silent failure) a target that cannot be
  // transformed; raises 39966 for an empty area. Answers the area.
  LongRect Initialize(CommandNumber number, TView* view);
  void DoIt() override;
  // Also shows the float given back by the undo where it lies again.
  void UndoIt() override;

  // Preview quality: nearest neighbour. A change undoes a done run.
  void SetPreviewQuality(bool preview);
  bool PreviewQuality() const { return preview_; }
  const LongRect& Area() const { return area_; }
  bool TransformsSelection() const { return selection_; }

  virtual bool HasChanges() const { return false; }
  // The rectangle the transformed pixels of the source rectangle cover.
  virtual LongRect DestinationBounds(const LongRect& source) const { return source; }
  // Produces the destination plane's rectangle from the source plane's.
  virtual void TransformPlane(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                              const LongRect& destinationRect, bool nearest, int16_t outsideMode);

 protected:
  void Prepare() override;
  void DoImage() override;
  // Set by the transforms that read a layer's content from its saved set.
  void SetContentFlag(bool on) { content_ = on; }
  // A changed setting undoes a done run and asks for a new one.
  void Invalidate();
  // With a float: the area becomes the whole float, also where it reaches
  // past the image (answered; the area as it was without a float).
  LongRect SpanWholeFloat();

 private:
  void PrepareFloat();
  void PrepareLayer();
  // The lifted float's box: its bounds within its shape's pixels.
  LongRect FloatContentBounds() const;

  TFloatSelectionCommand* floatCommand_ = nullptr;
  FloatImageRef floatImage_;
  LongRect area_;
  ChannelMaskBits targetMask_ = 0;
  bool content_ = false;
  bool preview_ = false;
  bool selection_ = false;
  bool defringed_ = false;
  bool savedSet_ = false;
  ChannelPlanes newChannels_;
  PlaneRef newMask_;
};

// The source plane limited to the source rectangle into the destination
// rectangle (through a plane of its own when it is not the destination
// plane's bounds) by the command's engine.
void TransformPlaneArea(TTransformCommand& command, const PlaneRef& source, const PlaneRef& destination,
                        const LongRect& sourceRect, const LongRect& destinationRect, bool nearest, int16_t outsideMode);

// The transforms with a box of four corners (all but Free Rotate).
class TQuadTransformCommand : public TTransformCommand {
 public:
  LongRect Initialize(CommandNumber number, TView* view);
  // New corners (pixels): a done run is undone and the command prepared
  // again; changed while any corner differs from its start.
  void SetCorners(const QuadCorners& corners);
  const QuadCorners& Corners() const { return corners_; }
  const QuadCorners& StartCorners() const { return start_; }
  bool HasChanges() const override { return changed_; }
  LongRect DestinationBounds(const LongRect& source) const override;
  // The box starts around the whole float, also where it reaches past the
  // image, so that corners set afterwards scale all of it (a photo pasted
  // larger than the image it goes into).
  void StartAroundWholeFloat();

 private:
  QuadCorners corners_{};
  QuadCorners start_{};
  bool changed_ = false;
};
