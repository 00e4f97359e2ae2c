// Output rows of the decoder: each component enlarged to full size by
// replication, then converted to RGB or CMYK, or interleaved as it is.
#include <algorithm>
#include <cstring>

#include "jpeg/JPEGColorRows.h"
#include "jpeg/JPEGDecoderState.h"

namespace {

// The sample a position p of a group of F positions takes from a component
// sampled f times in that group.
int SampleInGroup(int p, int f, int F) {
  if (f == 3 && F == 4) {
    static const int kThreeOfFour[4] = {0, 1, 1, 2};
    return kThreeOfFour[p];
  }
  return p * f / F;
}

// Full-width samples of one component for the current output row.
const uint8_t* WidenRow(const JPEGDecoderState& d, const ScanComponent& c, const uint8_t* src,
                        uint8_t* scratch) {
  const int columns = d.columns;
  if (c.h == d.hMax) return src;
  if (c.h * 2 == d.hMax) {
    int x = 0;
    for (; x + 1 < columns; x += 2) scratch[x] = scratch[x + 1] = src[x >> 1];
    if (x < columns) scratch[x] = src[x >> 1];
    return scratch;
  }
  const uint32_t* index = c.columnIndex.data();
  for (int x = 0; x < columns; ++x) scratch[x] = src[index[x]];
  return scratch;
}

const uint8_t* ComponentRow(const JPEGDecoderState& d, const ScanComponent& c, int rowInGroup) {
  size_t row = size_t(d.lineGroup) * size_t(c.v) + size_t(c.rowInGroup[size_t(rowInGroup)]);
  return c.band.data() + row * c.stride;
}

}  // namespace

void SetUpDecoderOutput(JPEGDecoderState& d) {
  for (int i = 0; i < d.scanCount; ++i) {
    ScanComponent& c = d.scan[size_t(i)];
    for (int t = 0; t < d.vMax; ++t) c.rowInGroup[size_t(t)] = SampleInGroup(t, c.v, d.vMax);
    c.columnIndex.clear();
    if (c.h != d.hMax && c.h * 2 != d.hMax) {
      c.columnIndex.resize(size_t(d.columns));
      for (int x = 0; x < d.columns; ++x)
        c.columnIndex[size_t(x)] =
            uint32_t((x / d.hMax) * c.h + SampleInGroup(x % d.hMax, c.h, d.hMax));
    }
  }
}

void MakeOutputRow(JPEGDecoderState& d) {
  if (d.nextRowReady) {
    d.outputRow.swap(d.previousRow);
    d.nextRowReady = false;
    return;
  }
  const int n = d.scanCount;
  const size_t columns = size_t(d.columns);
  uint8_t* out = d.outputRow.data();
  // Scratch rows for the widened components live after the previous row.
  thread_local std::vector<uint8_t> scratch;
  if (scratch.size() < 4 * columns) scratch.resize(4 * columns);
  // Every row is converted from its own samples, whatever the sampling.
  const bool halfChroma = d.colourTransform == kTransformYCbCr &&
                          d.scan[0].h == d.hMax && d.scan[1].h * 2 == d.hMax &&
                          d.scan[2].h * 2 == d.hMax;
  const uint8_t* rows[4] = {};
  for (int i = 0; i < n; ++i) {
    if (halfChroma && i > 0) continue;  // read at half width below
    rows[i] = WidenRow(d, d.scan[size_t(i)], ComponentRow(d, d.scan[size_t(i)], d.rowInGroup),
                       scratch.data() + size_t(i) * columns);
  }

  if (halfChroma) {
    // The common 2:1 layout straight from the half-width chrominance rows;
    // the next row too when it shares them.
    const ScanComponent *cb = &d.scan[1], *cr = &d.scan[2];
    const int next = d.rowInGroup + 1;
    const bool pair = next < d.vMax && d.rowsDelivered + 1 < d.rows &&
                      cb->rowInGroup[size_t(next)] == cb->rowInGroup[size_t(d.rowInGroup)] &&
                      cr->rowInGroup[size_t(next)] == cr->rowInGroup[size_t(d.rowInGroup)];
    HalfChromaRowsToRGB(*d.colourTables, rows[0], pair ? ComponentRow(d, d.scan[0], next) : nullptr,
                        ComponentRow(d, *cb, d.rowInGroup), ComponentRow(d, *cr, d.rowInGroup), out,
                        pair ? d.previousRow.data() : nullptr, columns);
    d.nextRowReady = pair;
  } else if (d.colourTransform == kTransformYCbCr) {
    FullChromaRowToRGB(*d.colourTables, rows[0], rows[1], rows[2], out, columns);
  } else if (d.colourTransform == kTransformYCCK) {
    const DecoderColourTables& t = *d.colourTables;
    const uint8_t *y = rows[0], *cb = rows[1], *cr = rows[2], *k = rows[3];
    for (size_t x = 0; x < columns; ++x) {
      YCCToInks(t, y[x], cb[x], cr[x], out + 4 * x);
      out[4 * x + 3] = k[x];
    }
  } else if (n == 1) {
    std::memcpy(out, rows[0], columns);
  } else {
    for (size_t x = 0; x < columns; ++x)
      for (int i = 0; i < n; ++i) out[x * size_t(n) + size_t(i)] = rows[i][x];
  }
}
