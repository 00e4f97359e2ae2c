#pragma once
// The slide show played by the program itself: no screen saver on this
// desktop reads the catalog, so Play shows the slides one after another in a
// window of the program over the whole screen, each fitted whole on black
// for a few seconds, round and round. Any key or click ends it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

inline constexpr UINT kSlideMilliseconds = 5000;

// Plays the slides (program paths) and returns when the person ends the
// show. Slides that cannot be read are passed over; with none readable the
// screen stays black until it ends.
void PlaySlideShow(const std::vector<std::string>& slides);
// The window of the running show (none when no show runs).
HWND SlideShowWindow();
// The slide shown (0 for the first), -1 when none is.
int SlideShowIndex();

// A slide's 8-bit red, green and blue rows (top row first) fitted whole into
// a w x h area with its proportions, each output pixel the mean of the slide
// pixels it covers: the size it takes.
struct FittedSize {
  int32_t width = 0;
  int32_t height = 0;
};
FittedSize FitSlide(int32_t slideWidth, int32_t slideHeight, int32_t areaWidth, int32_t areaHeight);
std::vector<uint8_t> ScaleSlideRows(const std::vector<uint8_t>& rgb, int32_t width, int32_t height, FittedSize size);
