#pragma once
// The gradient fill: a colour or transparency ramp between two points laid
// over the selection (or the whole layer) as a fill command. The ramp is a
// table of 4097 entries shaped by a cubic curve with a movable midpoint,
// rendered along the drag (linear) or around the start point (radial),
// optionally dithered from a 16-bit ramp.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "painting/FillCommand.h"

class TStreamReader;
class TStreamWriter;

inline constexpr CommandNumber kGradientCommand = 5033;
// A point farther than 32000 pixels beyond the area.
inline constexpr ErrorCode kGradientTooFar = ErrorCode(39956);

enum GradientKind : int16_t {
  kGradientForegroundToBackground = 0,
  kGradientHueDecreasing = 1,
  kGradientHueIncreasing = 2,
  kGradientForegroundToTransparent = 3,
  kGradientTransparentToForeground = 4,
};

struct GradientSettings {
  int16_t kind = kGradientForegroundToBackground;  // 0..4
  int16_t shape = 0;                               // 0 linear, 1 radial
  int16_t midpoint = 50;                           // 13..87 percent
  int16_t offset = 0;                              // 0..99 percent (radial)
  bool dither = true;
};
// The one record the tool, its options and every new gradient share.
GradientSettings& SharedGradientSettings();
// Five 16-bit values; reading clamps each to its range.
void WriteGradientSettings(const GradientSettings& settings, TStreamWriter& writer);
void ReadGradientSettings(GradientSettings& settings, TStreamReader& reader);

inline constexpr int32_t kRampEntries = 4097;
using GradientRamp = std::array<uint16_t, kRampEntries>;
// 0 = start, 4096 = end.
void BuildGradientRamp(GradientRamp& ramp, int16_t midpoint, int16_t offset, bool radial);

// Renders the ramp (16-bit 8.8 entries when dithering, else bytes in the
// low byte) into an 8-bit plane; points in whole pixels.
void RenderGradientPlane(const PlaneRef& plane, const GradientRamp& ramp, bool dither, LongPoint start, LongPoint end,
                         bool radial);

class TGradientCommand : public TFillCommand {
 public:
  void Initialize(TView* view, LongPoint start, LongPoint end, const GradientSettings& settings,
                  const BlendState& state);
  const GradientSettings& Settings() const { return settings_; }

 protected:
  void MakeFillPlanes(ChannelPlanes& planes, PlaneRef& extraMask, LongRect& area) override;

 private:
  void BuildChannelRamp(int16_t channel, const GradientRamp& shape);

  LongPoint start_, end_;
  GradientSettings settings_;
  std::vector<uint16_t> ramp_;
};

TGradientCommand* NewGradientCommand(TView* view, LongPoint start, LongPoint end, const GradientSettings& settings,
                                     const BlendState& state);

// The start and end of a gradient in one of the fixed directions over an
// area, and whether it is radial.
struct DirectionalGradient {
  LongPoint start, end;
  bool radial = false;
};
DirectionalGradient DirectionalGradientPoints(const LongRect& area, int16_t direction);
// Posts the gradient of a fixed direction over the selection (or the image)
// in the normal mode at full opacity, resetting the shared settings. With
// outside set the gradient goes around the selection instead.
void DoDirectionalGradient(TRasterView* view, bool outside, int16_t direction);

// The guided face makes the directional gradient's command: one that can
// invert the selection around the gradient and take it back afterwards.
struct DirectionalGradientServices {
  std::function<TImageCommand*(TRasterView* view, bool outside, LongPoint start, LongPoint end,
                               const GradientSettings& settings, const BlendState& state)>
      makeCommand;
};
DirectionalGradientServices& GetDirectionalGradientServices();
