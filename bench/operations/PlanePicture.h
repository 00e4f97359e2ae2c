#pragma once
// A photo-like picture (or a photo's interleaved RGB bytes) for the operation
// benchmarks as our tiled planes (one for grey, three for RGB) and as the
// same pixels interleaved in memory for the peers.
#include <cstdint>
#include <vector>

#include "bench/PhotoLike.h"
#include "bench/imagedata/BenchMemory.h"
#include "bench/pixels/VipsPeer.h"
#include "imagedata/PlaneRows.h"

struct PlanePicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> interleaved;  // what the peers read
  std::vector<PlaneRef> planes;      // what we read
  bool ready = false;

  PlanePicture(int32_t w, int32_t h, int channels, const uint8_t* photo = nullptr) : width(w), height(h) {
    if (!StartMemoryForBenchmarks() || w <= 0 || h <= 0) return;
    const std::vector<uint8_t> rgb = photo ? std::vector<uint8_t>(photo, photo + size_t(w) * size_t(h) * 3)
                                           : PhotoLike(w, h);
    interleaved.resize(size_t(w) * size_t(h) * size_t(channels));
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
      for (int c = 0; c < channels; ++c) interleaved[i * size_t(channels) + size_t(c)] = rgb[i * 3 + size_t(c)];
    FailureFrame frame;
    ready = frame.Try([&] {
      std::vector<uint8_t> rows(size_t(w) * size_t(h));
      for (int c = 0; c < channels; ++c) {
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = interleaved[i * size_t(channels) + size_t(c)];
        PlaneRef plane = NewTiledPlane({0, 0, h, w}, 8);
        CopyPlaneRowsIn(*plane, plane->Bounds(), rows.data(), w);
        planes.push_back(plane);
      }
    });
    frame.Catch();
    frame.Pop();
  }
  void* Wrap(VipsPeer& vips) const {
    return planes.size() == 1 ? vips.WrapGray(interleaved.data(), width, height)
                              : vips.WrapRGB(interleaved.data(), width, height);
  }
  double Megapixels() const { return double(width) * double(height) * 1e-6; }
};
