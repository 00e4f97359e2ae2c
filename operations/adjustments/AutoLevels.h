#pragma once
// Automatic levels: the clip levels that leave the asked share of pixels
// darker or lighter, the same share for every channel of a colour image,
// the straight line through two level pairs spread over the whole input
// range, the levels that eyedropper samples ask for, and Zuvidez Aro, the
// command that applies automatic levels without a dialog.
#include <array>
#include <cstdint>

#include "color/ColorValue.h"
#include "operations/adjustments/Levels.h"

// An output level and the input level that maps to it.
struct LevelsPair {
  int16_t output = 0;
  int16_t input = 0;
};

// The gamma (hundredths) that maps the input level `point` to the middle
// of low..high, held to 10..999; 100 where the points leave no range.
int16_t GammaFromMidpoint(int32_t low, int32_t point, int32_t high);

// The darkest and lightest levels that leave BlackClip and WhiteClip of
// the pixels beyond them; the most pixels any channel clips go up.
void FindClipLevels(const int32_t* counts, int16_t& low, int16_t& high, int64_t& mostBelow, int64_t& mostAbove);
// Moves a channel's clip levels so that it clips as many pixels as the
// channel that clipped most.
void EqualizeClipLevels(const int32_t* counts, int16_t& low, int16_t& high, int64_t mostBelow, int64_t mostAbove);
// The line through the two pairs, its input ends moved to 0 and 255 where
// the line allows; pairs closer than the minimum span are spread first.
void NormalizeLevelsPair(LevelsPair& low, LevelsPair& high, int16_t minimumSpan);
// A pair set as a levels record (gamma 100).
TLevelsRecord LevelsRecordFromPairs(const LevelsPair& low, const LevelsPair& high);

void AutoLevelsOneChannel(const int32_t* counts, LevelsPair& low, LevelsPair& high, int16_t minimumSpan);
// Channels 1..3 (index 0..2); a missing histogram leaves its channel's
// input levels alone.
void AutoLevelsThreeChannels(const std::array<const int32_t*, 3>& counts, std::array<LevelsPair, 3>& low,
                             std::array<LevelsPair, 3>& high, int16_t minimumSpan);
// The black or white eyedropper: pairs 0 (one channel, or the composite)
// and 1..3 (the colour channels of a composite).
void SetLevelsFromSample(std::array<LevelsPair, 4>& low, std::array<LevelsPair, 4>& high, bool composite,
                         int16_t minimumSpan, bool isBlack, const TColorValue& colour);
// The gray eyedropper: the gammas of the colour channels that map the
// sample onto the gray target without changing the overall brightness.
std::array<int16_t, 3> GammasFromGraySample(const LevelsRecords& records, const TColorValue& colour,
                                            ChannelMaskBits target);

// Zuvidez Aro: levels computed from the target's histograms when the
// command is made.
class TInstantFixCommand : public TLevelsCommand {
 public:
  void Init(TView* view);
};
