#pragma once
// Outline: the foreground colour laid along the edge of the selection (or
// of the layer's opaque pixels) in a band of a given width inside, across
// or outside that edge. It is the fill command with the band as its extra
// mask; the band comes from the maximum and minimum area filters, which the
// image operations hand over at start-up.
#include "painting/FillCommand.h"

inline constexpr CommandNumber kOutlineCommand = 1043;
inline constexpr int16_t kOutlineInside = 1, kOutlineCentre = 2, kOutlineOutside = 3;

// The maximum (expand) or minimum (contract) over the square of the radius,
// with the value read outside the source and square and plus-shaped passes
// alternating.
using OutlineAreaFilter = void (*)(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                   int16_t radius, int16_t outsideValue, bool alternate);
void SetOutlineAreaFilters(OutlineAreaFilter expand, OutlineAreaFilter contract);

class TOutlineCommand : public TFillCommand {
 public:
  // Width 1..16; location inside, centre or outside.
  void InitializeOutline(CommandNumber number, TView* view, int16_t width, int16_t location, const BlendState& state);

  int16_t Width() const { return width_; }
  int16_t Location() const { return location_; }

 protected:
  void MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area) override;

 private:
  int16_t width_ = 1;
  int16_t location_ = kOutlineCentre;
};

TOutlineCommand* NewOutlineCommand(CommandNumber number, TView* view, int16_t width, int16_t location,
                                   const BlendState& state);
