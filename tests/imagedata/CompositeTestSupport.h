#pragma once
// Compositing over real planes: the shared buffers, the noise pattern and
// the compositing tables ready, and a walk that composites a rectangle
// piece by piece.
#include <functional>

#include "imagedata/CompositeChannels.h"
#include "imagedata/SharedBufferPool.h"
#include "pixels/NoiseBuffer.h"
#include "tests/imagedata/PlaneTestSupport.h"

class CompositeTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    ASSERT_FALSE(CatchAnyFailure([] {
      InitSharedBufferPool();
      InstallNoiseBuffer();
    }).raised);
    InitCompositing();
  }
  void TearDown() override {
    EXPECT_EQ(PinnedSharedBuffers(), 0) << "a shared buffer was not given back";
    DisposeSharedBufferPool();
    PlaneTest::TearDown();
  }

  // Folds what the caller folds before compositing; false skips the piece.
  using Fold = std::function<bool(TCompositeState&)>;

  struct Composite {
    const ChannelPlanes& source;
    const ChannelPlanes& destination;
    PlaneRef sourceTransparency;
    PlaneRef destinationTransparency;
    BlendMode mode = kBlendNormal;
    ImageMode imageMode = kModeRGB;
    int16_t colourChannels = 3;
  };

  // Composites the rectangle one tile piece at a time.
  static void Run(const Composite& c, const LongRect& rect, const Fold& fold = nullptr) {
    const CaughtFailure caught = CatchAnyFailure([&] {
      TTileIterator pieces;
      pieces.InitOnPlane(c.destination[FirstChannelIndex(c.destination)].Get(), rect, false);
      TilePiece piece;
      while (pieces.Next(piece)) {
        TCompositeState state(piece);
        if (fold && !fold(state)) continue;
        CompositeChannels(c.source, c.destination, c.sourceTransparency, c.destinationTransparency, c.mode,
                          c.imageMode, c.colourChannels, state, piece);
      }
    });
    EXPECT_FALSE(caught.raised) << caught.error;
  }

  // A set of planes over the bounds, each filled with its value.
  static void Fill(ChannelPlanes& planes, const LongRect& bounds, std::initializer_list<int> values) {
    int16_t c = 0;
    for (int value : values) {
      planes[c] = Plane(bounds);
      planes[c]->FillAll(uint8_t(value));
      ++c;
    }
  }
};
