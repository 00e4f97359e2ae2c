/*
 * Drives libvips through function pointers looked up at run time, so the benchmarks can time its
 * operations without linking against it. The constructor loads the library and sets it up once;
 * calls_ is set only when that succeeds, so callers check available() before anything that goes
 * through it. A caller wraps its pixels as an image, passes that to an operation and releases it
 * at the end. An operation only builds a lazy result, which Finish computes into one reused
 * buffer, so the pixel work falls inside the timed call. Failures return false or null and leave
 * their reason in problem_.
 */
#include "bench/pixels/VipsPeer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace {

// The library's stable C entry points, declared here since only the
// run-time library is installed.
constexpr int kFormatUchar = 0;
constexpr int kInterpretationGray = 1;  // VIPS_INTERPRETATION_B_W
constexpr int kPrecisionInteger = 0;    // VIPS_PRECISION_INTEGER

}  // namespace

// Signatures have to match the library's C interface exactly, as nothing checks them after the
// cast in the constructor. Functions with optional arguments are declared with "..." because
// variadic calls may pass arguments differently. Their options are name and value pairs closed by
// a null pointer, and a value must have the exact type the option expects: an int for an enum, a
// double for a real number.
struct VipsPeer::Calls {
  int (*init)(const char*);
  void (*concurrencySet)(int);
  void (*cacheSetMax)(int);
  void* (*newFromMemory)(const void*, size_t, int, int, int, int);
  int (*copy)(void*, void**, ...);
  int (*gaussblur)(void*, void**, double, ...);
  int (*median)(void*, void**, int, ...);
  int (*sharpen)(void*, void**, ...);
  int (*conv)(void*, void**, void*, ...);
  void* (*newMatrixFromArray)(int, int, const double*, int);
  void (*setDouble)(void*, const char*, double);
  int (*resize)(void*, void**, double, ...);
  int (*maplut)(void*, void**, void*, ...);
  int (*rotate)(void*, void**, double, ...);
  int (*rot)(void*, void**, int, ...);
  void* (*interpolateNew)(const char*);
  unsigned long (*kernelType)();
  int (*composite2)(void*, void*, void**, int, ...);
  int (*composite)(void* const*, void**, int, int*, ...);
  int (*enumFromNick)(const char*, unsigned long, const char*);
  unsigned long (*interpretationType)();
  unsigned long (*blendModeType)();
  void* (*writeToMemory)(void*, size_t*);
  int (*imageWrite)(void*, void*);
  int (*width)(const void*);
  int (*height)(const void*);
  int (*bands)(const void*);
  int (*format)(const void*);
  const char* (*errorBuffer)();
  void (*errorClear)();
  void (*objectUnref)(void*);
  void (*free)(void*);
};

// The peer is built on the first call and kept for the whole process, so a failed load is not
// tried again and its problem_ stays readable.
VipsPeer& VipsPeer::Instance() {
  static VipsPeer peer;
  return peer;
}

VipsPeer::VipsPeer() {
  // One thread, set before the library reads its settings.
  setenv("VIPS_CONCURRENCY", "1", 1);
  // RTLD_NOW resolves the library's own symbols here, so an unusable one fails at this point and
  // not in the middle of a timing. The handle stays open, which keeps the looked-up pointers
  // valid.
  void* library = dlopen("libvips.so.42", RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    problem_ = "libvips.so.42 not found (install libvips-tools)";
    return;
  }
  // Static because calls_ keeps pointing at it after the constructor returns.
  static Calls calls;
  bool complete = true;
  // Casts the looked-up address to the slot's own pointer type. A missing name does not stop the
  // lookups, so with several missing problem_ names the last one.
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
    if (!slot) {
      complete = false;
      problem_ = std::string("libvips lacks ") + name;
    }
  };
  bind(calls.init, "vips_init");
  bind(calls.concurrencySet, "vips_concurrency_set");
  bind(calls.cacheSetMax, "vips_cache_set_max");
  bind(calls.newFromMemory, "vips_image_new_from_memory");
  bind(calls.copy, "vips_copy");
  bind(calls.gaussblur, "vips_gaussblur");
  bind(calls.median, "vips_median");
  bind(calls.sharpen, "vips_sharpen");
  bind(calls.conv, "vips_conv");
  bind(calls.newMatrixFromArray, "vips_image_new_matrix_from_array");
  bind(calls.setDouble, "vips_image_set_double");
  bind(calls.resize, "vips_resize");
  bind(calls.maplut, "vips_maplut");
  bind(calls.rotate, "vips_rotate");
  bind(calls.rot, "vips_rot");
  bind(calls.interpolateNew, "vips_interpolate_new");
  bind(calls.kernelType, "vips_kernel_get_type");
  bind(calls.composite2, "vips_composite2");
  bind(calls.composite, "vips_composite");
  bind(calls.enumFromNick, "vips_enum_from_nick");
  bind(calls.interpretationType, "vips_interpretation_get_type");
  bind(calls.blendModeType, "vips_blend_mode_get_type");
  bind(calls.writeToMemory, "vips_image_write_to_memory");
  bind(calls.imageWrite, "vips_image_write");
  bind(calls.width, "vips_image_get_width");
  bind(calls.height, "vips_image_get_height");
  bind(calls.bands, "vips_image_get_bands");
  bind(calls.format, "vips_image_get_format");
  bind(calls.errorBuffer, "vips_error_buffer");
  bind(calls.errorClear, "vips_error_clear");
  // These two belong to GLib, not libvips; dlsym finds them because it also searches the libraries
  // that the handle depends on.
  bind(calls.objectUnref, "g_object_unref");
  bind(calls.free, "g_free");
  if (!complete) return;
  if (calls.init("lumicrafter-bench") != 0) {
    problem_ = "vips_init failed";
    return;
  }
  calls.concurrencySet(1);
  calls.cacheSetMax(0);  // every run computes afresh
  calls_ = &calls;
  available_ = true;
}

// The image refers to the caller's pixels without copying them, so they must stay in place until
// Release. The copy operation only changes the interpretation tag, and it holds its own reference
// to raw, which is why raw can be dropped here.
void* VipsPeer::WrapGray(const uint8_t* pixels, int width, int height) {
  void* raw = calls_->newFromMemory(pixels, size_t(width) * size_t(height), width, height, 1,
                                    kFormatUchar);
  void* gray = nullptr;
  if (!raw || calls_->copy(raw, &gray, "interpretation", kInterpretationGray, nullptr) != 0) {
    problem_ = calls_->errorBuffer();
    if (raw) calls_->objectUnref(raw);
    return nullptr;
  }
  calls_->objectUnref(raw);
  return gray;
}

void* VipsPeer::WrapRGBA(const uint8_t* pixels, int width, int height) {
  return WrapColour(pixels, width, height, 4);
}

void* VipsPeer::WrapRGB(const uint8_t* pixels, int width, int height) {
  return WrapColour(pixels, width, height, 3);
}

// Pixels are interleaved, 8 bits per band and without row padding. The sRGB value is looked up by
// its nickname, and a negative answer means the library does not know it.
void* VipsPeer::WrapColour(const uint8_t* pixels, int width, int height, int bands) {
  void* raw = calls_->newFromMemory(pixels, size_t(width) * size_t(height) * size_t(bands), width, height, bands,
                                    kFormatUchar);
  const int srgb = calls_->enumFromNick("lumicrafter-bench", calls_->interpretationType(), "srgb");
  void* image = nullptr;
  if (!raw || srgb < 0 || calls_->copy(raw, &image, "interpretation", srgb, nullptr) != 0) {
    problem_ = calls_->errorBuffer();
    if (raw) calls_->objectUnref(raw);
    return nullptr;
  }
  calls_->objectUnref(raw);
  return image;
}

void VipsPeer::Release(void* image) {
  if (image) calls_->objectUnref(image);
}

// Takes over the reference to out and runs the pipeline behind it. outputSize_ is zeroed first, so
// after a failure no earlier result passes for the current one.
bool VipsPeer::Finish(int status, void* out) {
  outputSize_ = 0;
  if (status != 0 || !out) {
    // The message is taken before errorClear empties the library's buffer; without clearing, later
    // messages would be appended to this one.
    problem_ = calls_->errorBuffer();
    calls_->errorClear();
    return false;
  }
  // Written into the kept buffer: an image over that memory is the target.
  // Bytes per band value of each VipsBandFormat (uchar, char, ushort, short,
  // uint, int, float, complex, double, dpcomplex).
  constexpr size_t kSampleBytes[] = {1, 1, 2, 2, 4, 4, 4, 8, 8, 16};
  const int format = calls_->format(out);
  // An unknown format counts as 16 bytes, the widest in the table, so the buffer cannot come out
  // too small.
  const size_t sample = format >= 0 && format < 10 ? kSampleBytes[format] : 16;
  const size_t size =
      size_t(calls_->width(out)) * size_t(calls_->height(out)) * size_t(calls_->bands(out)) * sample;
  // The buffer only grows, so later results of the same size or smaller reuse warm memory. A gray
  // 4000 x 3000 uchar result takes 12,000,000 bytes, and halving that image takes 3,000,000.
  // Resizing may move the memory, so it has to come before target is wrapped around it.
  if (output_.size() < size) output_.resize(size, 0);  // touched once, here
  void* target = calls_->newFromMemory(output_.data(), size, calls_->width(out), calls_->height(out),
                                       calls_->bands(out), format);
  // The pixels are computed here, as imageWrite pulls them through the pipeline.
  const bool written = target != nullptr && calls_->imageWrite(out, target) == 0;
  outputWidth_ = calls_->width(out);
  outputHeight_ = calls_->height(out);
  if (target) calls_->objectUnref(target);
  calls_->objectUnref(out);
  if (!written) {
    problem_ = calls_->errorBuffer();
    calls_->errorClear();
    return false;
  }
  // Only 8-bit results report a size; other formats are written and timed as well but report 0, so
  // a caller comparing bytes skips them.
  outputSize_ = format == kFormatUchar ? size : 0;
  return true;
}

bool VipsPeer::GaussianBlur(void* image, double sigma, bool approximate) {
  void* out = nullptr;
  constexpr int kPrecisionApproximate = 2;
  const int status = approximate ? calls_->gaussblur(image, &out, sigma, "precision", kPrecisionApproximate, nullptr)
                                 : calls_->gaussblur(image, &out, sigma, nullptr);
  return Finish(status, out);
}

// The size is the full side of the window, so a radius of 5 is passed as 2 * 5 + 1 = 11.
bool VipsPeer::Median(void* image, int size) {
  void* out = nullptr;
  const int status = calls_->median(image, &out, size, nullptr);
  return Finish(status, out);
}

bool VipsPeer::Sharpen(void* image) {
  void* out = nullptr;
  const int status = calls_->sharpen(image, &out, nullptr);
  return Finish(status, out);
}

// A mean along one direction: the mask is a row or a column of ones, and its scale divides the
// sum. With length 5, five samples are added and divided by 5.
bool VipsPeer::Box(void* image, int length, bool alongRows) {
  const std::vector<double> ones(size_t(length), 1.0);
  void* mask = alongRows ? calls_->newMatrixFromArray(length, 1, ones.data(), length)
                         : calls_->newMatrixFromArray(1, length, ones.data(), length);
  if (!mask) {
    problem_ = calls_->errorBuffer();
    calls_->errorClear();
    return false;
  }
  calls_->setDouble(mask, "scale", double(length));
  void* out = nullptr;
  const int status = calls_->conv(image, &out, mask, "precision", kPrecisionInteger, nullptr);
  // The pending result holds its own reference to whatever it still needs, so the mask can go
  // before Finish computes the pixels.
  calls_->objectUnref(mask);
  return Finish(status, out);
}

bool VipsPeer::Resize(void* image, double scale) {
  void* out = nullptr;
  const int status = calls_->resize(image, &out, scale, nullptr);
  return Finish(status, out);
}

bool VipsPeer::ResizeWithKernel(void* image, double scale, const char* kernel) {
  const int value = calls_->enumFromNick("lumicrafter-bench", calls_->kernelType(), kernel);
  if (value < 0) {
    problem_ = calls_->errorBuffer();
    calls_->errorClear();
    return false;
  }
  void* out = nullptr;
  const int status = calls_->resize(image, &out, scale, "kernel", value, nullptr);
  return Finish(status, out);
}

bool VipsPeer::Rotate(void* image, double degrees) {
  void* bicubic = calls_->interpolateNew("bicubic");
  void* out = nullptr;
  const int status = calls_->rotate(image, &out, degrees, "interpolate", bicubic, nullptr);
  calls_->objectUnref(bicubic);
  return Finish(status, out);
}

// The count is passed directly as libvips's angle enum, where 0 to 3 stand for 0, 90, 180 and 270
// degrees clockwise.
bool VipsPeer::QuarterTurns(void* image, int turns) {
  void* out = nullptr;
  const int status = calls_->rot(image, &out, turns, nullptr);
  return Finish(status, out);
}

// Images are stacked from the bottom up and modes[i] joins images[i + 1] to the result below it,
// so three images need two modes. An unknown mode name fails before anything is composited.
bool VipsPeer::Composite(void* const* images, int count, const char* const* modes) {
  std::vector<int> blends;
  for (int i = 0; i + 1 < count; ++i) {
    blends.push_back(calls_->enumFromNick("lumicrafter-bench", calls_->blendModeType(), modes[i]));
    if (blends.back() < 0) {
      problem_ = calls_->errorBuffer();
      calls_->errorClear();
      return false;
    }
  }
  void* out = nullptr;
  const int status = calls_->composite(images, &out, count, blends.data(), nullptr);
  return Finish(status, out);
}

bool VipsPeer::Composite2(void* base, void* overlay, const char* mode) {
  const int blend = calls_->enumFromNick("lumicrafter-bench", calls_->blendModeType(), mode);
  if (blend < 0) {
    problem_ = calls_->errorBuffer();
    calls_->errorClear();
    return false;
  }
  void* out = nullptr;
  const int status = calls_->composite2(base, overlay, &out, blend, nullptr);
  return Finish(status, out);
}

bool VipsPeer::MapLut(void* image, const uint8_t* table, int bands) {
  // One table for every band, as a lut of as many bands as the image.
  std::vector<uint8_t> lut(size_t(256) * size_t(bands));
  // Table entries repeat across the interleaved bands: with 3 bands, bytes 0 to 2 take table[0]
  // and bytes 3 to 5 take table[1], 768 bytes in all. The table must hold 256 entries.
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = table[i / size_t(bands)];
  void* map = calls_->newFromMemory(lut.data(), lut.size(), 256, 1, bands, kFormatUchar);
  if (!map) {
    problem_ = calls_->errorBuffer();
    return false;
  }
  void* out = nullptr;
  const int status = calls_->maplut(image, &out, map, nullptr);
  const bool done = Finish(status, out);
  // The map points into lut without copying it, so it is released only after Finish has written
  // the pixels and while lut still exists.
  calls_->objectUnref(map);
  return done;
}
