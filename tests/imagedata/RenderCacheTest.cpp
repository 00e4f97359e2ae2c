// Thumbnail caches: valid only with a buffer; the tracking form knows when
// the plane it was rendered from has changed since; copies carry their own
// buffer; a layer's duplicate keeps its thumbnails.
#include <gtest/gtest.h>

#include <cstring>

#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/Sheet.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

class RenderCacheTest : public CommandTest {
 protected:
  static MemoryHandle Buffer(uint8_t value) {
    MemoryHandle buffer = NewBudgetedHandle(12);
    std::memset(buffer->data, value, 12);
    return buffer;
  }
};

TEST_F(RenderCacheTest, TrackingCacheFollowsItsPlaneAndCopiesOwnTheirBuffer) {
  TImageDocument* document = Document(20, 30, true);
  const PlaneRef& plane = document->GetLayeredImage()->GetLayerChannelRef(0, 0);
  ASSERT_TRUE(plane);
  TTrackedRenderCache cache;
  EXPECT_FALSE(cache.IsValid());
  EXPECT_FALSE(cache.IsValidFor(plane));
  ASSERT_FALSE(CatchAnyFailure([&] { cache.StoreRendering(Buffer(7), 3, 4, 1); }).raised);
  cache.RecordSource(plane);
  EXPECT_TRUE(cache.IsValidFor(plane));
  EXPECT_FALSE(cache.IsValidFor(document->GetLayeredImage()->GetLayerChannelRef(0, 1)));

  TTrackedRenderCache copy;
  copy.CopyFrom(cache);
  EXPECT_TRUE(copy.IsValidFor(plane));
  ASSERT_NE(copy.Buffer(), cache.Buffer());
  EXPECT_EQ(static_cast<uint8_t*>(copy.Buffer()->data)[11], 7);
  EXPECT_EQ(copy.Height(), 3);
  EXPECT_EQ(copy.Width(), 4);

  plane->FillAll(9);  // the plane changes: the rendering is stale
  EXPECT_FALSE(cache.IsValidFor(plane));
  EXPECT_TRUE(cache.IsValid());
  cache.Invalidate(false);
  EXPECT_FALSE(cache.IsValid());
  EXPECT_NE(cache.Buffer(), nullptr);
  cache.Invalidate(true);
  EXPECT_EQ(cache.Buffer(), nullptr);

  // A duplicated layer keeps its thumbnail.
  const SheetRef& layer = document->GetLayeredImage()->GetSheet(0);
  ASSERT_FALSE(CatchAnyFailure([&] { layer->Thumbnail().StoreRendering(Buffer(5), 2, 6, 3); }).raised);
  SheetRef duplicate;
  ASSERT_FALSE(CatchAnyFailure([&] { layer->Duplicate(duplicate, false); }).raised);
  EXPECT_TRUE(duplicate->Thumbnail().IsValid());
  EXPECT_EQ(duplicate->Thumbnail().Kind(), 3);
  EXPECT_EQ(static_cast<uint8_t*>(duplicate->Thumbnail().Buffer()->data)[0], 5);
}

}  // namespace
