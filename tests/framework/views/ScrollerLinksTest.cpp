/*
 * Two short tests: one links a follower scroller to a lead and checks how far the follower moves,
 * the other checks which region a scratch object gets after earlier ones have ended.
 */
#include <gtest/gtest.h>

#include "framework/views/ScrollerLinks.h"
#include "framework/views/ViewScratchRegion.h"

namespace {

TEST(ScrollerLinks, FollowerScrollsByItsFactors) {
  auto* root = new TView;
  root->InitView(nullptr, nullptr, {}, {500, 500}, kSizeFixed, kSizeFixed);
  auto* lead = new TLeadScroller;
  lead->InitScroller(root, {}, {100, 100}, kSizeFixed, kSizeFixed, {}, false, false);
  auto* ruler = new TFollowScroller;
  ruler->InitScroller(root, {}, {100, 100}, kSizeFixed, kSizeFixed, {}, false, false);
  // Both scrollers need content larger than their frame, since the scroll limit is content less
  // frame: 400 - 100 = 300 each way.
  for (TScroller* s : {static_cast<TScroller*>(lead), static_cast<TScroller*>(ruler)}) {
    auto* content = new TView;
    content->InitView(nullptr, s, {}, {400, 400}, kSizeFixed, kSizeFixed);
  }
  lead->LinkFollower(nullptr, 1, 1);  // nothing
  lead->LinkFollower(ruler, 1, 0);    // horizontal only
  EXPECT_EQ(ruler->Lead(), lead);
  // Points are vertical first, the link's factors horizontal first: 40 x 1 and 30 x 0 give the
  // follower {0, 40}.
  lead->ScrollBy({30, 40}, false);
  EXPECT_EQ(lead->GetScrollOffset(), (LongPoint{30, 40}));
  EXPECT_EQ(ruler->GetScrollOffset(), (LongPoint{0, 40}));
  root->Free();
}

TEST(ScratchRegion, OneRegionIsCachedForTheNextUse) {
  PortRegion* first = nullptr;
  PortRegion* second = nullptr;
  {
    TScratchRegion a;  // may take the cached region
    TScratchRegion b;  // a new one
    first = a.Region();
    second = b.Region();
    EXPECT_NE(first, second);
  }
  // b ended first and went to the cache; a's region was disposed.
  TScratchRegion c;
  EXPECT_EQ(c.Region(), second);
}

}  // namespace
