#pragma once
// The undoable fill: an area of the current layer's target channels painted
// with a fill source through the selection and a mask, with a blend mode
// and an opacity. The line tool fills its polygon with it.
#include <cstdint>

#include "imagedata/BlendRecord.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/MaskSource.h"

class TRasterView;

// Fill sources: 1 the foreground colour, 3 a pattern (there is none: the
// foreground colour).
inline constexpr int16_t kFillSourceForeground = 1;
inline constexpr int16_t kFillSourcePattern = 3;

class TFillCommand : public TImageCommand {
 public:
  ~TFillCommand() override;
  void Initialize(CommandNumber number, TView* view, const BlendState& state, int16_t kind, const MaskSourceRef& mask,
                  MessageNumber message);

  const LongRect& Area() const { return area_; }

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { UndoImage(); }

 private:
  BlendState state_;
  ChannelMaskBits channels_ = 0;
  ChannelPlanes saved_;
  PlaneRef selection_;
  LongRect area_;
  MaskSourceRef mask_;
  uint8_t fillValues_[kChannelSlotCount]{};
  MessageNumber message_ = 0;
};

// A fill command for the source kind, or none for a kind that gives no
// command; the mask may be empty.
TFillCommand* NewFillCommandForSource(CommandNumber number, TView* view, const BlendState& state, int16_t kind,
                                      const MaskSourceRef& mask, MessageNumber message);

// Hands the fill to the tools (at start-up).
void InstallFillCommand();
