#pragma once
// The path suite's shared machinery: the segment clipper, the run tracer with
// its bounded run buffer, and the grouping of a point list into chains of
// segments that keep one major axis and never turn back on either axis.
#include <cstdint>
#include <cstdlib>

#include "toolbox/LongRect.h"

// Clips the segment a-b (1/32, made odd and written back) against clip
// (pixels, bottom and right inside). Answers the pixel endpoints and the
// clipped pixel endpoints; true when the segment meets the clip.
bool ClipSegment(LongPoint& a, LongPoint& b, const LongRect& clip, LongPoint& pixelA,
                 LongPoint& pixelB, LongPoint& clippedA, LongPoint& clippedB);

// Traces the pixel walk from start to end along a-b and appends its run list
// at the cursor (h-steps per row, or v-steps per column when `columns`). The
// cursor never moves past `last`: a walk that would needs more room than the
// buffer has and raises 40106. A null `last` means no bound.
void TraceRuns(LongPoint a, LongPoint b, LongPoint start, LongPoint end, int16_t*& cursor,
               const int16_t* last, bool columns);

// The installed run buffer (null when none) and its length in entries.
int16_t* RunBufferStart();
int32_t RunBufferLength();

// One chain of segments while it is being walked.
struct SegmentChain {
  bool hMajor = false;
  bool met = false;              // some segment met the clip
  LongPoint firstStart;          // the first clipped start pixel
  LongPoint lastEnd;             // the last clipped end pixel
  LongPoint firstPixel;          // the first unclipped start pixel
  LongPoint lastPixel;           // the last unclipped end pixel
  LongPoint endPoint;            // the chain's last point (1/32, unshifted)
  int16_t* runs = nullptr;       // the run buffer
  int16_t* cursor = nullptr;     // its last count
  int32_t capacity = 0;          // entries the run buffer holds
  // Entries a run list of `lines` rows or columns may read, within the buffer.
  int32_t Lines(int64_t lines) const { return int32_t(lines < capacity ? lines : capacity); }
};

// Walks the segments of a point list (each point with its successor; segments
// of zero length skipped), grouped into chains. Each segment's endpoints are
// shifted by half a pixel (along the chain's major axis, or along both axes),
// clipped and traced into the run buffer; finish(chain) runs as each chain
// ends and must leave the used runs for the walker to clear. Raises 40106
// without a run buffer or when a chain needs more runs than it holds.
class ChainWalker {
 public:
  ChainWalker(const LongRect& clip, bool shiftBothAxes) : clip_(clip), shiftBoth_(shiftBothAxes) {}
  // A failure that passes still leaves the run buffer clear.
  ~ChainWalker() {
    if (open_) Close();
  }
  ChainWalker(const ChainWalker&) = delete;
  ChainWalker& operator=(const ChainWalker&) = delete;

  template <class Point, class Finish>
  void Walk(int32_t count, Point pointAt, Finish finish) {
    if (count < 2) return;
    LongPoint p = pointAt(0);
    for (int32_t i = 1; i < count; ++i) {
      const LongPoint q = pointAt(i);
      const int64_t dv = int64_t(q.v) - p.v, dh = int64_t(q.h) - p.h;
      if (dv != 0 || dh != 0) {
        if (open_ && !Continues(dv, dh)) {
          finish(chain_);
          Close();
        }
        if (!open_) Open(dv, dh);
        Note(dv, dh);
        Segment(p, q);
      }
      p = q;
    }
    if (open_) {
      finish(chain_);
      Close();
    }
  }

 private:
  static int Sign(int64_t value) { return (value > 0) - (value < 0); }
  bool Continues(int64_t dv, int64_t dh) const;
  void Open(int64_t dv, int64_t dh);
  void Note(int64_t dv, int64_t dh);
  void Segment(LongPoint p, LongPoint q);
  void Close();

  LongRect clip_;
  bool shiftBoth_;
  bool open_ = false;
  int signV_ = 0, signH_ = 0;
  bool firstSegment_ = true;
  SegmentChain chain_;
};
