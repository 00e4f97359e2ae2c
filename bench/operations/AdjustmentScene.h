#pragma once
// A document for the adjustment benchmarks: a photo-like picture in a
// grayscale or RGB document with a view to make commands for, and the same
// pixels interleaved in memory for the peers.
#include <vector>

#include "bench/PhotoLike.h"
#include "bench/imagedata/BenchMemory.h"
#include "framework/views/View.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"

struct AdjustmentScene {
  int32_t height, width;
  ImageMode mode;
  TImageDocument* document = nullptr;
  TView* view = nullptr;
  std::vector<uint8_t> interleaved;  // the same pixels for the peers
  bool ready = false;

  AdjustmentScene(int32_t h, int32_t w, ImageMode m) : height(h), width(w), mode(m) {
    if (!StartMemoryForBenchmarks()) return;
    const int16_t channels = mode == kModeRGB ? 3 : 1;
    const std::vector<uint8_t> rgb = PhotoLike(width, height);
    const size_t pixels = size_t(width) * size_t(height);
    interleaved.resize(pixels * size_t(channels));
    FailureFrame frame;
    ready = frame.Try([&] {
      document = new TImageDocument;
      document->Initialize(nullptr, -1);
      document->SetImageAttributes({height, width}, mode, 8, channels, -108);
      document->AllocateChannels(false, false);
      std::vector<uint8_t> rows(pixels);
      ChannelPlanes planes;
      document->GetTargetChannelRefs(planes);
      for (int16_t c = 0; c < channels; ++c) {
        for (size_t i = 0; i < pixels; ++i)
          interleaved[i * size_t(channels) + size_t(c)] = rows[i] = rgb[i * 3 + size_t(c)];
        CopyPlaneRowsIn(*planes[c], {0, 0, height, width}, rows.data(), width);
      }
      view = new TView;
      view->InitView(document, nullptr, {0, 0}, {10, 10}, 0, 0);
    });
    frame.Catch();
    frame.Pop();
  }
  double Megapixels() const { return double(width) * double(height) / 1e6; }
  // Puts the picture's first pixels back into the document.
  void RestorePixels() {
    const size_t channels = mode == kModeRGB ? 3 : 1, pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> rows(pixels);
    for (size_t c = 0; c < channels; ++c) {
      for (size_t i = 0; i < pixels; ++i) rows[i] = interleaved[i * channels + c];
      CopyPlaneRowsIn(*document->GetChannelRef(int16_t(c)), {0, 0, height, width}, rows.data(), width);
    }
  }
  // The document's pixels as they are now, interleaved as `interleaved`.
  std::vector<uint8_t> DocumentPixels() const {
    const size_t channels = mode == kModeRGB ? 3 : 1, pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> out(pixels * channels), rows(pixels);
    for (size_t c = 0; c < channels; ++c) {
      CopyPlaneRowsOut(*document->GetChannelRef(int16_t(c)), {0, 0, height, width}, rows.data(), width);
      for (size_t i = 0; i < pixels; ++i) out[i * channels + c] = rows[i];
    }
    return out;
  }
};

