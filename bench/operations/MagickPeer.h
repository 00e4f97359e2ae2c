#pragma once
// ImageMagick (MagickCore, one thread) as a peer for the adjustment
// benchmarks, kept in a file of its own: its headers name things as the
// engine's do.
#include <cstdint>

class MagickPeer {
 public:
  // An RGB picture from interleaved bytes (not kept); false when it cannot
  // be made.
  bool Load(const uint8_t* rgb, int width, int height);
  // Each runs on a fresh copy of the picture, made outside its timing, and
  // answers the processor time of the whole process it took.
  double AutoLevelSeconds();
  double ModulateSeconds(const char* arguments);

 private:
  void* source_ = nullptr;
  void* exception_ = nullptr;
};
