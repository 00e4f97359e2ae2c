#pragma once
// Fixture of the painting tests: documents over the test VM, an image view
// targeting chosen channels, a brush tool, and a brush list holding the
// brushes a test makes.
#include <memory>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "painting/BrushList.h"
#include "painting/ComputedBrush.h"
#include "pixels/ArithmeticTables.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/Memory.h"
#include "editing/PaintTools.h"
#include "imageviews/RasterView.h"

class PaintingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(InitPixelTables(0, 0));
    GetBrushList().RemoveAll();
    SetBrushIdCounter(0);
  }
  void TearDown() override {
    for (TRasterView* view : views_) view->Free();
    views_.clear();
    GetBrushList().RemoveAll();
    CommandTest::TearDown();
  }

  TRasterView* ViewOn(TImageDocument* document, ChannelMaskBits target) {
    auto* view = new TRasterView;
    view->SetDocument(document);
    view->SetTargetChannels(target);
    views_.push_back(view);
    return view;
  }
  // A 1-bit document, every pixel 0.
  TImageDocument* BitmapDocument(int32_t height, int32_t width) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->SetImageAttributes({height, width}, kModeBitmap, 1, 1, -108);
                   document->AllocateChannels(true, false);
                 }).raised);
    return document;
  }
  // A computed brush appended to the list; answers its id.
  static int32_t AddBrush(int16_t diameter, int16_t hardness, int16_t spacing = 25) {
    auto brush = std::make_unique<TComputedBrush>();
    EXPECT_FALSE(CatchAnyFailure([&] { brush->Init(spacing, diameter, 100, 0, hardness, 29); }).raised);
    const int32_t id = brush->Id();
    GetBrushList().Append(std::move(brush));
    return id;
  }

  // Writes with the writer, then reads the bytes back with the reader.
  template <class Write, class Read>
  static CaughtFailure RoundTrip(Write&& write, Read&& read) {
    MemoryHandle h = NewMemoryHandle(1 << 16);
    TStreamWriter* writer = NewHandleWriteStream(h);
    EXPECT_FALSE(CatchAnyFailure([&] { write(*writer); }).raised);
    writer->Free();
    TStreamReader* reader = NewHandleReadStream(h);
    const CaughtFailure caught = CatchAnyFailure([&] { read(*reader); });
    reader->Free();
    DisposeMemoryHandle(h);
    return caught;
  }

  std::vector<TRasterView*> views_;
};
