#pragma once
// Linked scrollers: a lead scroller passes each scroll on to its followers,
// scaled per direction by each follower's factors (rulers follow an image
// this way).
#include <cstdint>

#include "framework/objects/ObjectDeque.h"
#include "framework/views/Scroller.h"

class TFollowScroller;

class TLeadScroller : public TScroller {
 public:
  ~TLeadScroller() override;  // frees the list, not the followers

  // Every follower first scrolls by (delta.v x its vertical factor,
  // delta.h x its horizontal factor), then the lead scrolls itself.
  void DoScroll(LongPoint delta, bool redraw) override;
  // Nothing for null.
  void LinkFollower(TFollowScroller* follower, int16_t horizontalFactor, int16_t verticalFactor);

 private:
  TObjectDeque* followers_ = nullptr;
};

class TFollowScroller : public TScroller {
 public:
  TLeadScroller* Lead() const { return lead_; }
  int16_t VerticalFactor() const { return verticalFactor_; }
  int16_t HorizontalFactor() const { return horizontalFactor_; }

 private:
  friend class TLeadScroller;
  TLeadScroller* lead_ = nullptr;
  int16_t verticalFactor_ = 0;
  int16_t horizontalFactor_ = 0;
};
