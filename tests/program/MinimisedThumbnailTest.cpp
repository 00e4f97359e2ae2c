// A minimised document window shows its image small: the program draws the
// document's view into the window's thumbnail.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/BitmapBits.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/WindowPeer.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

// The first step paints the photo and minimises its window; the second, run later by the script,
// copies the thumbnail's pixels out so they can be judged after the run.
TEST(MinimisedThumbnailTest, AMinimisedDocumentWindowShowsItsImage) {
  AnswerNewImage(60, 80);
  std::vector<uint32_t> pixels;
  const int result = RunScript(
      "minimised-thumbnail",
      {NewDocument(),
       [] {
         // Red all over.
         TImageDocument* document = FirstDocument();
         const LongRect bounds = document->BoundsRef();
         for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillRect(bounds, c == 0 ? 255 : 0);
         document->InvalidateAllChannels(false);
         DrawAtIdle();
         ShowWindow(GetParent(FirstView()->ImageWindow()->PortWindow()), SW_MINIMIZE);
       },
       [&] {
         HWND frame = GetParent(FirstView()->ImageWindow()->PortWindow());
         auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(frame));
         ASSERT_NE(peer, nullptr);
         ASSERT_NE(peer->Thumbnail(), nullptr) << "the minimised window has no thumbnail";
         // The buffer takes the thumbnail as a square, four pixels wider than an icon: an icon
         // width of 32 gives 36 x 36, 1296 pixels or 5184 bytes.
         const int size = GetSystemMetrics(SM_CXICON) + 4;
         pixels.resize(size_t(size) * size_t(size));
         GetBitmapBits(peer->Thumbnail(), LONG(pixels.size() * 4), pixels.data());
         SaveScreen("minimised-thumbnail");
         ShowWindow(frame, SW_RESTORE);
       }});
  EXPECT_EQ(result, 0);
  // A failed ASSERT in a step leaves only that step's lambda, so pixels may still be empty here,
  // and zero red out of zero would pass below.
  ASSERT_FALSE(pixels.empty());
  size_t red = 0;
  // The mask drops the top byte, leaving red, green and blue from high to low.
  for (uint32_t pixel : pixels) red += (pixel & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
  EXPECT_EQ(red, pixels.size()) << "the thumbnail shows the red image";
}

}  // namespace
