/*
 * Keeps a lead scroller's followers in a list and scrolls them along with it. LinkFollower makes
 * the list on first use and stores the factors in the follower, where DoScroll reads them back.
 */
#include "framework/views/ScrollerLinks.h"

#include "framework/objects/CollectionIterator.h"

TLeadScroller::~TLeadScroller() {
  if (followers_ != nullptr) followers_->Free();
  followers_ = nullptr;
}

void TLeadScroller::LinkFollower(TFollowScroller* follower, int16_t horizontalFactor, int16_t verticalFactor) {
  if (follower == nullptr) return;
  if (followers_ == nullptr) followers_ = NewObjectDeque();
  follower->horizontalFactor_ = horizontalFactor;
  follower->verticalFactor_ = verticalFactor;
  follower->lead_ = this;
  followers_->Append(follower);
}

void TLeadScroller::DoScroll(LongPoint delta, bool redraw) {
  if (followers_ != nullptr) {
    TArrayIterator it(followers_);
    for (TBaseObject* o = it.FirstObject(); it.More(); o = it.NextObject()) {
      auto* follower = static_cast<TFollowScroller*>(o);
      // A delta of {10, 20} with vertical factor 1 and horizontal factor 0 gives {10, 0}; the
      // follower's own DoScroll clamps it.
      follower->ScrollBy({delta.v * follower->verticalFactor_, delta.h * follower->horizontalFactor_}, redraw);
    }
  }
  TScroller::DoScroll(delta, redraw);
}
