// The TIFF writer: one image file directory in ascending tag order, its
// out-of-line values, then the pixels as one uncompressed strip or as LZW
// strips of about 8 KB of raw data each.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/ImageResourceBlocks.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "formats/TIFFStripWorkers.h"
#include "formats/TIFFTags.h"
#include "formats/TIFFWritePlan.h"
#include "formats/TIFFWorkMemory.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/PixelMap.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {


// One uncompressed strip, written a piece of rows at a time from one buffer
// (fewer rows when it cannot be had), a pad byte after an odd strip.
// Banded, the tiles of bandRows rows at a time are locked (lockBand(slot,
// top, rows)) and gathered from (gather(data, top, rows, slot)); else the
// copy engine gathers (slot -1).
template <class Lock, class Gather>
void WriteUncompressed(TStreamWriter& writer, int32_t height, int32_t rowBytes, int32_t bandRows, bool banded,
                       Lock&& lockBand, Gather&& gather) {
  int32_t pieceRows = std::clamp(kTIFFPieceBytes / rowBytes, 1, height);
  TLockedVMBlock piece;
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] { piece.Make(int64_t(pieceRows) * rowBytes); })) {
      frame.Pop();
      break;
    }
    if (pieceRows <= 1 || frame.Error() != kMemFullErr) frame.Pop();
    frame.Catch();
    frame.Pop();
    pieceRows = std::max(1, std::min(pieceRows - 1, int32_t(pieceRows * 0.9)));
  }
  for (int32_t top = 0; top < height;) {
    const int32_t end = banded ? std::min(height, (top / bandRows + 1) * bandRows) : height;
    if (banded) lockBand(0, top, end - top);
    for (int32_t row = top; row < end;) {
      UpdateProgress(row, height);
      const int32_t rows = std::min(pieceRows, end - row);
      gather(piece.data(), row, rows, banded ? 0 : -1);
      writer.WriteBytes(rows * rowBytes, piece.data());
      row += rows;
    }
    top = end;
  }
  if ((int64_t(height) * rowBytes) % 2 != 0) writer.WriteByte(0);
  UpdateProgress(height, height);
}

}  // namespace

void WriteTIFF(TImageDocument& document, TStreamWriter& writer, const TIFFWriteParameters& parameters) {
  const LongRect bounds = document.BoundsRef();
  const ImageMode mode = document.Mode();
  const int16_t depth = document.Depth();
  const int16_t samples = document.CountChannels(2);
  const bool lzw = parameters.useLZW;
  const int slots = TStripWorkers::SlotsFor();
  const TIFFStripGeometry geometry = PlanTIFFStrips(bounds.right - bounds.left, bounds.bottom - bounds.top, depth,
                                                    samples, lzw, TIFFReadBudget(), slots);
  const int32_t height = geometry.height, width = geometry.width, rowBytes = geometry.rowBytes;
  const int32_t rowsPerStrip = geometry.rowsPerStrip, strips = geometry.strips;
  const TIFFDirectory directory = PlanTIFFDirectory(document, parameters, geometry);
  const bool predict = directory.predict;
  const TIFFEntryBuilder build(parameters.littleEndian);

  writer.SetByteOrder(parameters.littleEndian ? kLittleEndian : kBigEndian);
  const int64_t base = writer.GetPosition();
  writer.WriteBytes(int32_t(directory.bytes.size()), directory.bytes.data());

  // The pixels: the composite's channels interleaved, band by band. Where
  // the memory allows, bands of the composite's tiles are locked (here) and
  // gathered by the workers; else this thread gathers through the copy
  // engine.
  const int32_t sampleBytes = depth == 16 ? 2 : 1;
  std::vector<const TTiledPlane*> planes;
  for (int16_t s = 0; s < samples; ++s) {
    const PlaneRef& plane = document.GetCompositeChannelRef(s);
    if (!plane) RaiseFailure(kParamErr, 0);
    planes.push_back(plane.Get());
  }
  const int32_t stripBytes = geometry.stripBytes;
  const int64_t codedBytes = geometry.codedBytes;
  const int32_t bandRows = geometry.bandRows;
  const bool banded = lzw && slots > 1 && TIFFBandsFit(planes, bandRows, samples, geometry.bandBuffers);
  if (banded) document.EnsureCompositeRect(bounds);
  std::vector<std::unique_ptr<TPlaneBandLock>> locks[2];
  std::vector<const TPlaneBandLock*> lockedPlanes[2];
  auto lockBand = [&](int slot, int32_t top, int32_t rows) {
    lockedPlanes[slot].clear();
    locks[slot].clear();
    const LongRect rect{bounds.top + top, bounds.left, bounds.top + top + rows, bounds.right};
    for (int16_t s = 0; s < samples; ++s) {
      locks[slot].push_back(std::make_unique<TPlaneBandLock>(*document.GetCompositeChannelRef(s), rect, false));
      lockedPlanes[slot].push_back(locks[slot].back().get());
    }
  };
  // Slot -1: through the copy engine, on this thread only.
  auto gather = [&](uint8_t* data, int32_t top, int32_t rows, int slot) {
    const LongRect rect{bounds.top + top, bounds.left, bounds.top + top + rows, bounds.right};
    const bool reversed = depth == 16 && parameters.littleEndian;
    if (slot < 0) {
      document.EnsureCompositeRect(rect);
      for (int16_t s = 0; s < samples; ++s)
        CopyPlaneToBuffer(*document.GetCompositeChannelRef(s),
                          PixelBuffer{rect, data + s * sampleBytes, rowBytes, depth, reversed}, samples, kMarginLeave,
                          false, true);
    } else {
      TPlaneBandLock::FetchInterleaved(lockedPlanes[slot], PixelBuffer{rect, data, rowBytes, depth, reversed});
    }
    // The inks are stored inverted; channels past them are not.
    if (mode == kModeCMYK && samples <= 4) {
      memo::InvertBytes::Call(data, rows * rowBytes);
    } else if (mode == kModeCMYK) {
      const int32_t pixelBytes = samples * sampleBytes;
      for (int64_t at = 0; at < int64_t(rows) * rowBytes; at += pixelBytes)
        memo::InvertBytes::Call(data + at, 4 * sampleBytes);
    }
    if (mode == kModeLab)
      for (int32_t c = 1; c <= 2; ++c) file::FlipSignBits::Call(data + c, samples, int32_t(int64_t(rows) * width));
  };
  if (!lzw) {
    // A row of tiles at a time, locked once; the pieces gathered on this
    // thread (the copying is no more than the writing costs).
    const int32_t tileRows = planes.front()->TileHeight();
    const bool tilesFit = TIFFBandsFit(planes, tileRows, samples, kTIFFPieceBytes);
    if (tilesFit) document.EnsureCompositeRect(bounds);
    WriteUncompressed(writer, height, rowBytes, tileRows, tilesFit, lockBand, gather);
    return;
  }

  // LZW strips are coded independently: a group of them at a time on several
  // threads, gathered by each job or, when not banded, by this thread while
  // the group before is coded; then written in order.
  int32_t groupStrips = banded ? bandRows / rowsPerStrip
                                : int32_t(std::clamp<int64_t>(TIFFReadBudget() / (2 * (codedBytes + stripBytes)), 1,
                                                              strips));
  TLockedVMBlock bands[2], coded[2];
  for (;;) {
    FailureFrame frame;
    if (frame.Try([&] {
          for (int k = 0; k < 2; ++k) {
            if (!banded) bands[k].Make(int64_t(groupStrips) * stripBytes);
            coded[k].Make(int64_t(groupStrips) * codedBytes);
          }
        })) {
      frame.Pop();
      break;
    }
    // Fewer strips at a time when the memory is short.
    if (groupStrips <= 1 || frame.Error() != kMemFullErr) frame.Pop();
    frame.Catch();
    frame.Pop();
    groupStrips /= 2;
  }
  std::vector<int32_t> lengths(size_t(groupStrips) * 2);
  std::vector<uint32_t> offsets(size_t(strips), 0), counts(size_t(strips), 0);
  const int32_t groups = (strips - 1) / groupStrips + 1;
  auto rowsOfGroup = [&](int32_t g) {
    return std::min(groupStrips * rowsPerStrip, height - g * groupStrips * rowsPerStrip);
  };
  auto prepare = [&](int32_t g) {
    if (banded) lockBand(g % 2, g * groupStrips * rowsPerStrip, rowsOfGroup(g));
    else gather(bands[g % 2].data(), g * groupStrips * rowsPerStrip, rowsOfGroup(g), -1);
  };
  auto writeGroup = [&](int32_t g) {
    const int32_t n = (rowsOfGroup(g) - 1) / rowsPerStrip + 1;
    for (int32_t j = 0; j < n; ++j) {
      const size_t strip = size_t(g) * size_t(groupStrips) + size_t(j);
      const int32_t length = lengths[size_t(g % 2) * size_t(groupStrips) + size_t(j)];
      offsets[strip] = uint32_t(writer.GetPosition() - base);
      counts[strip] = uint32_t(length);
      writer.WriteBytes(length, coded[g % 2].data() + j * codedBytes);
      if (length % 2 != 0) writer.WriteByte(0);
    }
  };
  std::vector<std::vector<uint8_t>> work, own;
  for (int slot = 0; slot < slots; ++slot) {
    work.emplace_back(size_t(kLZWWorkBufferSize));
    if (banded) own.emplace_back(size_t(stripBytes));
  }
  // Made last, so that a failure waits for the jobs before their memory goes.
  TStripWorkers workers;
  prepare(0);
  for (int32_t g = 0; g < groups; ++g) {
    UpdateProgress(g * groupStrips, strips);
    const int32_t top = g * groupStrips * rowsPerStrip, rows = rowsOfGroup(g);
    uint8_t* const data = banded ? nullptr : bands[g % 2].data();
    uint8_t* const out = coded[g % 2].data();
    int32_t* const length = lengths.data() + size_t(g % 2) * size_t(groupStrips);
    workers.Start((rows - 1) / rowsPerStrip + 1, [&, g, top, data, out, length, rows](int32_t j, int slot) {
      const int32_t first = j * rowsPerStrip;
      const int32_t n = std::min(rowsPerStrip, rows - first);
      uint8_t* strip = own.empty() ? data + int64_t(first) * rowBytes : own[size_t(slot)].data();
      if (banded) gather(strip, top + first, n, g % 2);
      if (predict) file::DifferenceRows::Call(strip, int16_t(n), int16_t(width), samples);
      file::LZWEncode::Call(strip, out + j * codedBytes, n * rowBytes, &length[j], work[size_t(slot)].data());
    });
    if (g > 0) writeGroup(g - 1);
    if (g + 1 < groups) prepare(g + 1);
    workers.Finish();
  }
  writeGroup(groups - 1);
  UpdateProgress(strips, strips);
  const int64_t end = writer.GetPosition();
  const TIFFEntry offsetValues = build.Longs(tiff::kStripOffsets, offsets);
  const TIFFEntry countValues = build.Longs(tiff::kStripByteCounts, counts);
  writer.SetPosition(int32_t(base + directory.valuePositions[directory.offsetsEntry]));
  writer.WriteBytes(int32_t(offsetValues.values.size()), offsetValues.values.data());
  writer.SetPosition(int32_t(base + directory.valuePositions[directory.countsEntry]));
  writer.WriteBytes(int32_t(countValues.values.size()), countValues.values.data());
  writer.SetPosition(int32_t(end));
}
