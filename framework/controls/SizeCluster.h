#pragma once
// A cluster whose title ends with a byte size ("Scratch: 12.5M"), or with the
// text for no size while it has none.
#include <cstdint>

#include "framework/controls/Cluster.h"

class TSizeCluster : public TCluster {
 public:
  void GetTitle(CountedString& out) const override;
  // -1 for none.
  void SetValue(int32_t value, bool redraw);
  void ClearValue(bool redraw) { SetValue(-1, redraw); }
  int32_t Value() const { return value_; }

 private:
  int32_t value_ = -1;
};
