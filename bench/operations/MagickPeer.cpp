/*
 * Runs MagickCore operations on one loaded picture, either measuring the processor time they take
 * or handing back the resulting pixels. Loading starts the library and sets the source image the
 * later calls read, so a successful load has to come first. Operations that change an image in
 * place get a clone, while the neighbourhood filters read the source and return a new image.
 * Either way the source keeps its pixels, so repeated runs start from the same picture.
 */
#include "bench/operations/MagickPeer.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include <magick/MagickCore.h>

#include "bench/ThreadClock.h"

namespace {

// Cloning and destroying stay outside the two clock readings, so only the operation is counted. A
// failed clone gives 0.
template <class Operation>
double Timed(void* source, void* exception, Operation operation) {
  Image* copy = CloneImage(static_cast<Image*>(source), 0, 0, MagickTrue, static_cast<ExceptionInfo*>(exception));
  if (copy == nullptr) return 0;
  const double start = ProcessSeconds();
  operation(copy);
  const double seconds = ProcessSeconds() - start;
  DestroyImage(copy);
  return seconds;
}

}  // namespace

bool MagickPeer::Start() {
  // The static initialiser runs once per process, however many peers exist; the exception record
  // below belongs to each peer.
  static const bool started = [] {
    // Set before MagickCoreGenesis, since the library reads its limits from the environment as it
    // starts. The last argument replaces a value already set.
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    MagickCoreGenesis("lumicrafter-bench", MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);
    return true;
  }();
  if (exception_ == nullptr) exception_ = AcquireExceptionInfo();
  return started;
}

bool MagickPeer::Load(const uint8_t* rgb, int width, int height) {
  Start();
  // Rows are read without padding at three bytes a pixel, so a 4000 x 3000 picture needs
  // 36,000,000 bytes.
  source_ = ConstituteImage(size_t(width), size_t(height), "RGB", CharPixel, rgb,
                            static_cast<ExceptionInfo*>(exception_));
  return source_ != nullptr;
}

bool MagickPeer::LoadGray(const uint8_t* grey, int width, int height) {
  Start();
  Image* image = ConstituteImage(size_t(width), size_t(height), "I", CharPixel, grey,
                                 static_cast<ExceptionInfo*>(exception_));
  if (image != nullptr) SetImageColorspace(image, GRAYColorspace);
  source_ = image;
  return source_ != nullptr;
}

// An operation that makes a new picture from the source; 0 when it fails.
template <class Operation>
double MagickPeer::Made(Operation operation) {
  auto* source = static_cast<const Image*>(source_);
  auto* exception = static_cast<ExceptionInfo*>(exception_);
  const double start = ProcessSeconds();
  Image* made = operation(source, exception);
  const double seconds = ProcessSeconds() - start;
  // The clock has already stopped here, so freeing the new image is not counted.
  if (made == nullptr) return 0;
  DestroyImage(made);
  return seconds;
}

double MagickPeer::GaussianBlurSeconds(double sigma) {
  // Radius 0 lets the library choose the kernel's width from sigma.
  return Made([&](const Image* image, ExceptionInfo* e) { return BlurImage(image, 0, sigma, e); });
}

double MagickPeer::MedianSeconds(int size) {
  return Made([&](const Image* image, ExceptionInfo* e) {
    return StatisticImage(image, MedianStatistic, size_t(size), size_t(size), e);
  });
}

double MagickPeer::UnsharpSeconds(double sigma, double amount, double threshold) {
  return Made([&](const Image* image, ExceptionInfo* e) { return UnsharpMaskImage(image, 0, sigma, amount, threshold, e); });
}

double MagickPeer::MotionBlurSeconds(double radius, double sigma, double angle) {
  return Made([&](const Image* image, ExceptionInfo* e) { return MotionBlurImage(image, radius, sigma, angle, e); });
}

double MagickPeer::AutoLevelSeconds() {
  return Timed(source_, exception_, [](Image* image) { AutoLevelImage(image); });
}

double MagickPeer::ModulateSeconds(const char* arguments) {
  return Timed(source_, exception_, [&](Image* image) { ModulateImage(image, arguments); });
}

namespace {

void Quantize(Image* image, int colours) {
  QuantizeInfo info;
  // Fills in the defaults, so it must precede the assignments below or it would overwrite them.
  GetQuantizeInfo(&info);
  info.number_colors = size_t(colours);
  info.dither = MagickTrue;
  info.dither_method = FloydSteinbergDitherMethod;
  QuantizeImage(&info, image);
}

bool RGBBytes(const Image* image, std::vector<uint8_t>& bytes, ExceptionInfo* exception) {
  // Sized before the export, which writes straight into the buffer: three bytes for each pixel.
  bytes.resize(image->columns * image->rows * 3);
  return ExportImagePixels(image, 0, 0, image->columns, image->rows, "RGB", CharPixel, bytes.data(), exception) ==
         MagickTrue;
}

}  // namespace

double MagickPeer::QuantizeSeconds(int colours) {
  return Timed(source_, exception_, [&](Image* image) { Quantize(image, colours); });
}

// The clone is destroyed whether or not the export succeeds, and a missing source or failed clone
// leaves rgb untouched.
template <class Operation>
bool MagickPeer::Result(Operation operation, std::vector<uint8_t>& rgb) {
  auto* source = static_cast<Image*>(source_);
  auto* exception = static_cast<ExceptionInfo*>(exception_);
  if (source == nullptr) return false;
  Image* copy = CloneImage(source, 0, 0, MagickTrue, exception);
  if (copy == nullptr) return false;
  operation(copy);
  const bool read = RGBBytes(copy, rgb, exception);
  DestroyImage(copy);
  return read;
}

bool MagickPeer::QuantizedRGB(int colours, std::vector<uint8_t>& rgb) {
  return Result([&](Image* image) { Quantize(image, colours); }, rgb);
}

bool MagickPeer::AutoLevelRGB(std::vector<uint8_t>& rgb) {
  return Result([](Image* image) { AutoLevelImage(image); }, rgb);
}

bool MagickPeer::ModulateRGB(const char* arguments, std::vector<uint8_t>& rgb) {
  return Result([&](Image* image) { ModulateImage(image, arguments); }, rgb);
}
