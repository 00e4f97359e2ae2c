#include "bench/operations/MagickPeer.h"

#include <cstdlib>
#include <ctime>

#include <magick/MagickCore.h>

namespace {

double ProcessTime() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class Operation>
double Timed(void* source, void* exception, Operation operation) {
  Image* copy = CloneImage(static_cast<Image*>(source), 0, 0, MagickTrue, static_cast<ExceptionInfo*>(exception));
  if (copy == nullptr) return 0;
  const double start = ProcessTime();
  operation(copy);
  const double seconds = ProcessTime() - start;
  DestroyImage(copy);
  return seconds;
}

}  // namespace

bool MagickPeer::Load(const uint8_t* rgb, int width, int height) {
  setenv("MAGICK_THREAD_LIMIT", "1", 1);
  MagickCoreGenesis("lumicrafter-bench", MagickFalse);
  SetMagickResourceLimit(ThreadResource, 1);
  exception_ = AcquireExceptionInfo();
  source_ = ConstituteImage(size_t(width), size_t(height), "RGB", CharPixel, rgb,
                            static_cast<ExceptionInfo*>(exception_));
  return source_ != nullptr;
}

double MagickPeer::AutoLevelSeconds() {
  return Timed(source_, exception_, [](Image* image) { AutoLevelImage(image); });
}

double MagickPeer::ModulateSeconds(const char* arguments) {
  return Timed(source_, exception_, [&](Image* image) { ModulateImage(image, arguments); });
}
