#pragma once
// The undoable fill: an area of the current layer (or of the floating
// selection) painted with a fill source through the selection and an
// optional mask shape, with a blend mode and an opacity. Selection Fill, the
// paint bucket, Outline and the gradient share it; a subclass replaces only
// MakeFillPlanes, which makes the planes laid down.
#include <array>
#include <cstdint>

#include "imagedata/BlendRecord.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/MaskSource.h"
#include "toolbox/ErrorCodes.h"

class TLayeredImage;
class TRasterView;
class TView;

// Fill sources, as the fill dialog lists them.
inline constexpr int16_t kFillSourceForeground = 1;
inline constexpr int16_t kFillSourceBackground = 2;
inline constexpr int16_t kFillSourcePattern = 3;
inline constexpr int16_t kFillSourceSaved = 4;
inline constexpr int16_t kFillSourceKeptPlanes = 5;
inline constexpr int16_t kFillSourceBlack = 6;
inline constexpr int16_t kFillSourceWhite = 7;
inline constexpr int16_t kFillSourceGray = 8;

inline constexpr CommandNumber kSelectionFillCommand = 1042;
inline constexpr CommandNumber kPaintBucketCommand = 5027;

class TFillCommand : public TImageCommand {
 public:
  ~TFillCommand() override;
  // A failure passes on (the factories free the command).
  void Initialize(CommandNumber number, TView* view, const BlendState& state, int16_t kind, const MaskSourceRef& shape,
                  MessageNumber message);

  const LongRect& Area() const { return area_; }
  uint8_t FillValue(int16_t channel) const { return fillValues_[size_t(channel)]; }
  ChannelMaskBits FillChannels() const { return channels_; }
  const BlendState& Blend() const { return state_; }

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { UndoImage(); }

  // The planes laid down over the area; may narrow the area or give an
  // extra mask. The constant sources: a one-block plane per filled channel.
  virtual void MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area);
  void MakeConstantPlanes(ChannelPlanes& planes, const LongRect& area);
  void ForgetSelectionPlane() { selection_.Clear(); }
  bool DefloatAttached() const { return defloatAttached_; }
  void AttachDefloat();

 private:
  BlendState state_;
  ChannelMaskBits channels_ = 0;
  ChannelPlanes saved_;
  PlaneRef selection_;
  LongRect area_;
  TLayeredImage* target_ = nullptr;
  MaskSourceRef shape_;
  std::array<uint8_t, kChannelSlotCount> fillValues_{};
  MessageNumber message_ = 0;
  bool defloatAttached_ = false;
};

// Fills from the document's saved version.
class TFillFromSavedCommand : public TFillCommand {
 public:
  void InitializeFromSaved(CommandNumber number, TRasterView* view, BlendState state, const MaskSourceRef& shape,
                           MessageNumber message);

 protected:
  void MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area) override;
};

// The value a constant fill source gives the channel.
uint8_t FillSourceValue(const TRasterView& view, int16_t kind, int16_t channel);

TFillCommand* NewFillCommand(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                             const MaskSourceRef& shape, MessageNumber message);
TFillFromSavedCommand* NewFillFromSavedCommand(CommandNumber number, TRasterView* view, const BlendState& state,
                                               const MaskSourceRef& shape, MessageNumber message);
// The command for the source kind: the pattern fills with the foreground,
// the kept planes give none.
TFillCommand* NewFillCommandForSource(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                                      const MaskSourceRef& shape, MessageNumber message);
TFillCommand* NewFillCommandNoMask(CommandNumber number, TView* view, const BlendState& state, int16_t kind);

// Selection Fill with the foreground colour, posted (Alt+Backspace).
void DoQuickFill(TRasterView* view);
// Sets the foreground colour and answers the fill command for the caller
// to post (none for a kind that gives no command).
class TColorValue;
TFillCommand* DoColorFill(TRasterView* view, const TColorValue& colour, const BlendState& state, int16_t kind);
// The paint bucket: the region of similar pixels connected to the click,
// filled with the foreground colour (posted).
void DoBucketFill(TRasterView* view, LongPoint viewPoint, int16_t tolerance, bool antiAliased, bool sampleMerged,
                  const BlendState& state, bool usePattern);

// Hands the fill to the tools (at start-up).
void InstallFillCommand();
