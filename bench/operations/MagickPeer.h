#pragma once
// ImageMagick (MagickCore, one thread) as a peer for the adjustment
// benchmarks, kept in a file of its own: its headers name things as the
// engine's do.
#include <cstdint>
#include <vector>

class MagickPeer {
 public:
  // An RGB picture from interleaved bytes (not kept); false when it cannot
  // be made.
  bool Load(const uint8_t* rgb, int width, int height);
  // A grey picture from one byte per pixel.
  bool LoadGray(const uint8_t* grey, int width, int height);
  // Each runs on a fresh copy of the picture, made outside its timing, and
  // answers the processor time of the whole process it took.
  double AutoLevelSeconds();
  double ModulateSeconds(const char* arguments);
  // The neighbourhood filters, each making a new picture from the loaded
  // one: -blur 0xS (its separable Gaussian; -gaussian-blur's
  // two-dimensional kernel takes hours at deviation 20), -statistic Median NxN, -unsharp 0xS+A+T and
  // -motion-blur RxS+A.
  double GaussianBlurSeconds(double sigma);
  double MedianSeconds(int size);
  double UnsharpSeconds(double sigma, double amount, double threshold);
  double MotionBlurSeconds(double radius, double sigma, double angle);
  // -colors n with Floyd-Steinberg diffusion (QuantizeImage), on a copy.
  double QuantizeSeconds(int colours);
  // The same, untimed: its result as interleaved RGB bytes; false when it
  // fails.
  bool QuantizedRGB(int colours, std::vector<uint8_t>& rgb);
  // -auto-level and -modulate the same way, untimed, for comparing results.
  bool AutoLevelRGB(std::vector<uint8_t>& rgb);
  bool ModulateRGB(const char* arguments, std::vector<uint8_t>& rgb);

 private:
  bool Start();
  template <class Operation>
  double Made(Operation operation);
  // A copy of the picture changed by the operation, as RGB bytes.
  template <class Operation>
  bool Result(Operation operation, std::vector<uint8_t>& rgb);

  void* source_ = nullptr;
  void* exception_ = nullptr;
};
