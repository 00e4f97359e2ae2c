#pragma once
// The virtual screen's size and depth as they were when the object was made,
// put back when it goes: a test that sizes the screen for itself leaves the
// next test the screen it found.
#include "platform/gdi/VirtualScreen.h"

class KeptScreenSize {
 public:
  KeptScreenSize() = default;
  ~KeptScreenSize() { VirtualScreen::Configure(width_, height_, bitsPixel_); }
  KeptScreenSize(const KeptScreenSize&) = delete;
  KeptScreenSize& operator=(const KeptScreenSize&) = delete;

 private:
  int width_ = VirtualScreen::Width();
  int height_ = VirtualScreen::Height();
  int bitsPixel_ = VirtualScreen::BitsPixel();
};
