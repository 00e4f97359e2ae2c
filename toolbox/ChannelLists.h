#pragma once
// Which channels of a document a channel mask stands for, by image mode.
// Channel sets are 26-bit masks; channel 25 is transparency.
#include <cstdint>

constexpr int kChannelListLength = 26;
constexpr int16_t kNoChannel = -4;

// Fills 26 codes: the selected channels in order and, when more than one
// component (or all of them) is selected, the mode's composite code for each
// unselected component; the rest -4. Answers the mode when several
// components are meant, else 7 (multichannel).
int16_t GetChannelListForMode(int16_t mode, uint32_t mask, int16_t list[kChannelListLength]);
// The mode a command on the channels works in, and whether all components
// are selected.
int16_t GetTargetChannelMode(int16_t mode, uint32_t mask, bool* allComponents);
// Component channels of a mode (1 for grey-like modes, 3 for RGB and Lab, 4 for CMYK).
int ComponentChannelCount(int16_t mode);
