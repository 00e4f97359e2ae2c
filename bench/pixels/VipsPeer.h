#pragma once
// libvips as a peer for the filter benchmarks: loaded at run time from the
// Debian package libvips42 (pulled in by libvips-tools), on one thread, with
// its operation cache off, working from the same memory as our kernels.
// When the library is missing, the comparisons report why and are skipped.
//
// Its result goes into one output buffer kept from run to run, warm, as ours
// go into memory our budget reuses: a fresh buffer each run would charge it
// the first touch of every page (milliseconds a megabyte on a virtual
// machine). The last result stays readable for comparing with ours.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VipsPeer {
 public:
  static VipsPeer& Instance();

  bool available() const { return available_; }
  const std::string& problem() const { return problem_; }

  // A one-band 8-bit image over `pixels` (not copied; they must outlive it),
  // marked as gray so that colour operations know what it is.
  void* WrapGray(const uint8_t* pixels, int width, int height);
  // A four-band 8-bit sRGB image with alpha over interleaved RGBA pixels.
  void* WrapRGBA(const uint8_t* pixels, int width, int height);
  // A three-band 8-bit sRGB image over interleaved RGB pixels.
  void* WrapRGB(const uint8_t* pixels, int width, int height);
  void Release(void* image);

  // The pixels of the last operation's result (interleaved bands), and their
  // count; empty after a failure or when the result is not of bytes.
  const uint8_t* Output() const { return output_.data(); }
  size_t OutputSize() const { return outputSize_; }
  int OutputWidth() const { return outputWidth_; }
  int OutputHeight() const { return outputHeight_; }

  // Runs one operation on the image and writes its result out to memory,
  // so that the whole computation happens; answers false with the reason.
  // With `approximate`, vips's faster box-based precision (as ours).
  bool GaussianBlur(void* image, double sigma, bool approximate = false);
  bool Median(void* image, int size);
  bool Sharpen(void* image);
  // The mean of `length` pixels along rows or down columns (vips conv with a
  // mask of ones scaled by its length, integer precision).
  bool Box(void* image, int length, bool alongRows);
  bool Resize(void* image, double scale);
  // maplut through one 256-entry table for each of the image's bands.
  bool MapLut(void* image, const uint8_t* table, int bands);
  // vips resize with a kernel by its name ("cubic", "linear", "lanczos3").
  bool ResizeWithKernel(void* image, double scale, const char* kernel);
  // vips rotate by any angle (degrees clockwise) with the bicubic
  // interpolator, and vips rot by a quarter turn (1, 2 or 3 of them).
  bool Rotate(void* image, double degrees);
  bool QuarterTurns(void* image, int turns);
  // composite2 of the overlay onto the base with a blend mode by its name
  // ("over", "multiply").
  bool Composite2(void* base, void* overlay, const char* mode);
  // composite of images[1..count-1] onto images[0] in turn, image i with
  // modes[i - 1].
  bool Composite(void* const* images, int count, const char* const* modes);

 private:
  VipsPeer();
  bool Finish(int status, void* out);
  // An sRGB image of 3 or 4 interleaved 8-bit bands.
  void* WrapColour(const uint8_t* pixels, int width, int height, int bands);

  std::vector<uint8_t> output_;
  size_t outputSize_ = 0;
  int outputWidth_ = 0, outputHeight_ = 0;
  bool available_ = false;
  std::string problem_;
  struct Calls;
  Calls* calls_ = nullptr;
};
