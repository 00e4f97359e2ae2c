// Planes and PackBits, single-threaded.
// - PackBits packing and unpacking of 1,024 rows of 4,096 bytes (runs of
//   random lengths mixed with noise) in MB/s of unpacked bytes, beside
//   libtiff's PackBits codec on the same bytes, in the same process from the
//   same memory (one strip of the same rows, each row coded on its own, as
//   ours), with the ratio to it.
// - CopyTo and ApplyTableToRect over a 4096 x 4096 8-bit plane held in
//   memory, in GB/s and as a multiple of the time of one memcpy of the same
//   16 MB measured in the same run.
// Times are this thread's processor time. Each line says how its result
// compares with the peer's ("exact": the same bytes) and the machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/ThreadClock.h"
#include "framework/objects/RowBuffer.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMHousekeeping.h"
#include "pixels/FileSuite.h"
#include "toolbox/Failure.h"

#ifdef LUMI_BENCH_LIBTIFF
#include <tiffio.h>
#endif

namespace {

// Seconds of this thread's processor time since `start`.
double Seconds(double start) { return ThreadSeconds() - start; }

// ---------------------------------------------------------------------------
// PackBits

constexpr int kRowBytes = 4096;
// One row is 4,096 bytes, so the 1,024 rows make 4,194,304 unpacked bytes, the amount each speed
// below is worked out from.
constexpr int kRows = 1024;
constexpr size_t kBytes = size_t(kRowBytes) * kRows;

// The test bytes and their packed form. `starts[r]` points at the first packed byte of row r
// inside `packed`, so `packed` must not be reallocated once the constructor has filled the
// pointers.
struct PackBitsData {
  std::vector<uint8_t> rows;
  std::vector<uint8_t> packed;
  std::vector<const uint8_t*> starts;
  // The spare kBytes / 64 comes to 64 bytes a row. A row of pure literals needs one header byte
  // per 128, so 32 for 4,096 bytes, and fits.
  PackBitsData() : rows(kBytes), packed(kBytes + kBytes / 64) {
    // The fixed seed gives the same bytes in every process, so results from different runs can be
    // compared.
    std::mt19937 random(7);
    for (size_t i = 0; i < kBytes;) {
      // Stretches are 1 to 48 bytes long, and the last is cut at kBytes. They take no notice of
      // row ends, so a run may be split between two rows and is then packed as two.
      const size_t length = std::min<size_t>(1 + random() % 48, kBytes - i);
      const bool run = random() % 2 == 0;
      const uint8_t value = uint8_t(random());
      for (size_t k = 0; k < length; ++k) rows[i + k] = run ? value : uint8_t(random());
      i += length;
    }
    std::vector<uint8_t*> slots(kRows);
    uint8_t* out = packed.data();
    for (int r = 0; r < kRows; ++r) {
      starts.push_back(out);
      slots[size_t(r)] = out;
      // Packs a single row. The slot is read back after the call as the end of that row's packed
      // bytes, which is where the next row starts.
      file::PackBitsRows::Call(rows.data() + size_t(r) * kRowBytes, &slots[size_t(r)], 1, kRowBytes, kRowBytes);
      out = slots[size_t(r)];
    }
    // Shrinking a vector does not reallocate it, so the pointers in `starts` stay good.
    packed.resize(size_t(out - packed.data()));
  }
};

PackBitsData& Data() {
  static PackBitsData data;
  return data;
}

#ifdef LUMI_BENCH_LIBTIFF
// A TIFF file in memory.
struct MemoryFile {
  // `position` is the offset of the next read or write, shared by the callbacks below as a real
  // file's would be.
  std::vector<uint8_t> bytes;
  toff_t position = 0;
};

// Gives no more than what is left: with 10 bytes, position 8 and a request for 4, it copies 2. The
// subtraction is done in a signed type, so a position past the end gives 0 instead of wrapping
// round.
tsize_t MemRead(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  const tsize_t n = std::max<tsize_t>(0, std::min<tsize_t>(size, tsize_t(f->bytes.size()) - tsize_t(f->position)));
  std::memcpy(data, f->bytes.data() + f->position, size_t(n));
  f->position += toff_t(n);
  return n;
}
// Overwrites in place and grows the file only when the write passes its end: 4 bytes at position 8
// of a 10-byte file make it 12 long. libtiff needs this to go back and fill in offsets.
tsize_t MemWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->position + toff_t(size) > f->bytes.size()) f->bytes.resize(size_t(f->position) + size_t(size));
  std::memcpy(f->bytes.data() + f->position, data, size_t(size));
  f->position += toff_t(size);
  return size;
}
// Moves the position without growing the file. A later write past the end fills the gap with zeros
// through the resize in MemWrite.
toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  if (whence == SEEK_SET) f->position = offset;
  else if (whence == SEEK_CUR) f->position += offset;
  else f->position = toff_t(f->bytes.size()) + offset;
  return f->position;
}
// Nothing to release: the bytes belong to the MemoryFile and must still be there after TIFFClose,
// since the callers open them again for reading.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return toff_t(static_cast<MemoryFile*>(h)->bytes.size()); }
// Answering 0 tells libtiff that the file cannot be mapped, so it falls back on MemRead.
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff keeps the address of `file` as its handle, so the MemoryFile must outlive the TIFF.
TIFF* OpenMemory(MemoryFile& file, const char* mode) {
  return TIFFClientOpen("bench", mode, &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

// One strip of the rows, coded with PackBits; answers the strip's bytes.
tsize_t WriteTiff(MemoryFile& file, uint8_t* rows) {
  // Clearing keeps the vector's capacity, so repeated packing into the same file reuses its
  // memory.
  file.bytes.clear();
  file.position = 0;
  TIFF* tif = OpenMemory(file, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kRowBytes);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // With all rows in one strip, strip 0 holds the whole image.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRows);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  const tsize_t written = TIFFWriteEncodedStrip(tif, 0, rows, tsize_t(kBytes));
  // Closing writes out the TIFF directory; before that the bytes cannot be opened as a file.
  TIFFClose(tif);
  return written;
}

// The strip libtiff packed, as its bytes.
std::vector<uint8_t> LibtiffPacked() {
  std::vector<uint8_t> rows = Data().rows;
  MemoryFile file;
  WriteTiff(file, rows.data());
  file.position = 0;
  TIFF* tif = OpenMemory(file, "r");
  if (tif == nullptr) return {};
  std::vector<uint8_t> packed(size_t(TIFFRawStripSize(tif, 0)));
  // A short read leaves the vector empty, which can never equal our packed rows.
  if (TIFFReadRawStrip(tif, 0, packed.data(), tsize_t(packed.size())) != tsize_t(packed.size())) packed.clear();
  TIFFClose(tif);
  return packed;
}

// The best of ten passes, each over a whole TIFF: written when packing; opened, decoded and closed
// when unpacking. An answer of 0 means that there is no usable time.
double LibtiffSeconds(bool pack) {
  PackBitsData& d = Data();
  std::vector<uint8_t> rows = d.rows, out(kBytes);
  MemoryFile file;
  WriteTiff(file, rows.data());
  const MemoryFile encoded = file;
  double best = 1e9;
  for (int i = 0; i < 10; ++i) {
    const double start = ThreadSeconds();
    if (pack) {
      WriteTiff(file, rows.data());
    } else {
      MemoryFile in = encoded;
      in.position = 0;
      TIFF* tif = OpenMemory(in, "r");
      if (tif == nullptr) return 0;
      TIFFReadEncodedStrip(tif, 0, out.data(), tsize_t(kBytes));
      TIFFClose(tif);
    }
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(start));
  }
  // Checked after the timing, so that a decoder returning wrong rows gets no speed at all.
  if (!pack && out != d.rows) return 0;
  return best;
}
#endif

// `seconds` is the sum over all iterations, and MB are millions of bytes: 10 iterations in 0.1 s
// give about 419 MB/s.
void Report(benchmark::State& state, double seconds, bool pack) {
  const double ours = double(kBytes) * double(state.iterations()) / seconds / 1e6;
  state.counters["MB/s"] = ours;
  state.counters["packed_%"] = 100.0 * double(Data().packed.size()) / double(kBytes);
#ifdef LUMI_BENCH_LIBTIFF
  const double peer = LibtiffSeconds(pack);
  if (peer > 0) {
    state.counters["libtiff_MB/s"] = double(kBytes) / peer / 1e6;
    // libtiff's speed over ours, which equals our time over libtiff's: 0.5 means that ours takes
    // half as long.
    state.counters["x_libtiff"] = (double(kBytes) / peer / 1e6) / ours;
    // Unpacking, both gave the rows back (checked); packing, the bytes (ours
    // unpack to the rows, as the unpacking shows).
    const std::vector<uint8_t> theirs = pack ? LibtiffPacked() : std::vector<uint8_t>{};
    if (!pack) {
      state.SetLabel("exact against libtiff");
    } else if (theirs == Data().packed) {
      state.SetLabel("exact against libtiff (the same packed bytes)");
    } else {
      state.counters["libtiff_packed_%"] = 100.0 * double(theirs.size()) / double(kBytes);
      state.SetLabel("packed otherwise than libtiff, both unpacking to the rows");
    }
  } else {
    state.SetLabel("libtiff not measured or its rows came back different");
  }
#else
  (void)pack;
#endif
  ReportLoad(state);
}

void PackBitsPack(benchmark::State& state) {
  PackBitsData& d = Data();
  // The same rows were packed once already in Data(), so the size needed is known; one spare byte
  // a row is added.
  std::vector<uint8_t> out(d.packed.size() + kRows);
  std::vector<uint8_t*> slots(kRows);
  double seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    uint8_t* o = out.data();
    for (int r = 0; r < kRows; ++r) {
      slots[size_t(r)] = o;
      file::PackBitsRows::Call(d.rows.data() + size_t(r) * kRowBytes, &slots[size_t(r)], 1, kRowBytes, kRowBytes);
      o = slots[size_t(r)];
    }
    // Makes the compiler treat the output as read, so the stores cannot be dropped from the timed
    // work.
    benchmark::ClobberMemory();
    seconds += Seconds(start);
  }
  Report(state, seconds, true);
}

void PackBitsUnpack(benchmark::State& state) {
  PackBitsData& d = Data();
  std::vector<uint8_t> out(kBytes);
  double seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    if (!file::UnpackBitsRows::Call(d.starts.data(), out.data(), kRows, kRowBytes, kRowBytes,
                                    int32_t(d.packed.size())))
      state.SkipWithError("the packed rows did not unpack");
    benchmark::ClobberMemory();
    seconds += Seconds(start);
  }
  // Compared outside the timed span; it sees what the last iteration left in `out`.
  if (out != d.rows) state.SkipWithError("the rows came back different");
  Report(state, seconds, false);
}

// ---------------------------------------------------------------------------
// Planes

constexpr int32_t kSide = 4096;
constexpr size_t kPlaneBytes = size_t(kSide) * kSide;

// Sets up the memory system that the planes live in, then two planes and two flat buffers of the
// same size. The set-up calls must come before the first NewTiledPlane.
struct PlaneMemory {
  PlaneMemory() {
    // Static because its address is handed to SetRowBuffer and must stay valid after the
    // constructor returns.
    static uint8_t rowBuffer[65536];
    InitFailureHandling();
    InstallScratchFileRoutines();  // the tile-geometry cell among them
    StartBlockTable();
    OpenScratchMemory();
    // The first argument is 268,435,456 bytes, eight times the 32 MiB of the two planes together.
    VMSetUpMemory(int64_t(256) << 20, 65536);
    SetRowBuffer(rowBuffer, sizeof rowBuffer);
    // Tile tables give their block ids back only with the clean-up on.
    InstallVMCleanUpCommands();
    source = NewTiledPlane({0, 0, kSide, kSide}, 8);
    destination = NewTiledPlane({0, 0, kSide, kSide}, 8);
    std::vector<uint8_t> rows(kPlaneBytes);
    std::mt19937 random(3);
    for (uint8_t& b : rows) b = uint8_t(random());
    CopyPlaneRowsIn(*source, source->Bounds(), rows.data(), kSide);
    copyFrom.resize(kPlaneBytes);
    // Resizing writes zeros, so the pages are already touched before any memcpy is timed.
    copyTo.resize(kPlaneBytes);
    std::memcpy(copyFrom.data(), rows.data(), kPlaneBytes);
  }
  PlaneRef source, destination;
  std::vector<uint8_t> copyFrom, copyTo;
};

// Shared by all the plane benchmarks, so a change to `source` in one is seen by those that run
// later.
PlaneMemory& Planes() {
  static PlaneMemory planes;
  return planes;
}

double MemcpySeconds() {
  // Measured once and then kept, so every plane result is divided by the same best-of-ten time.
  static const double seconds = [] {
    PlaneMemory& p = Planes();
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
      const double start = ThreadSeconds();
      std::memcpy(p.copyTo.data(), p.copyFrom.data(), kPlaneBytes);
      benchmark::ClobberMemory();
      best = std::min(best, Seconds(start));
    }
    return best;
  }();
  return seconds;
}

template <class Body>
void RunPlane(benchmark::State& state, Body&& body) {
  PlaneMemory& p = Planes();
  // Taken before the loop, which also makes sure that the planes are built outside the timed work.
  const double memcpySeconds = MemcpySeconds();
  double seconds = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        // The whole loop runs inside one frame, so setting up failure handling is not charged to
        // each iteration.
        for (auto _ : state) {
          const double start = ThreadSeconds();
          body(p);
          benchmark::ClobberMemory();
          seconds += Seconds(start);
        }
      })) {
    frame.Catch();
    state.SkipWithError("the plane operation failed");
  }
  frame.Pop();
  state.counters["GB/s"] = double(kPlaneBytes) * double(state.iterations()) / seconds / 1e9;
  // Mean time per iteration over the memcpy time: 1.5 means half as long again as a memcpy.
  state.counters["x_memcpy"] = seconds / double(state.iterations()) / memcpySeconds;
  ReportLoad(state);
}

std::vector<uint8_t> PlaneBytes(const PlaneRef& plane) {
  std::vector<uint8_t> bytes(kPlaneBytes);
  // The rows are laid end to end, kSide bytes apart with no padding, so two planes can be compared
  // as plain vectors.
  CopyPlaneRowsOut(*plane, plane->Bounds(), bytes.data(), kSide);
  return bytes;
}

// "exact" when our plane holds the bytes a plain loop over memory makes.
void LabelAgainst(benchmark::State& state, const std::vector<uint8_t>& ours, const std::vector<uint8_t>& plain,
                  const char* loop) {
  state.SetLabel(std::string(ours == plain ? "exact against " : "differs from ") + loop);
}

void PlaneCopyRect(benchmark::State& state) {
  RunPlane(state, [](PlaneMemory& p) { p.source->CopyTo(p.destination, p.source->Bounds(), false); });
  PlaneMemory& p = Planes();
  LabelAgainst(state, PlaneBytes(p.destination), PlaneBytes(p.source), "memcpy");
}

void PlaneApplyTable(benchmark::State& state) {
  uint8_t table[256];
  // Inverting is its own inverse: 10 becomes 245, then 10 again. However many iterations run in
  // place, the plane keeps its full variety of values.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
  RunPlane(state, [&](PlaneMemory& p) { p.source->ApplyTableToRect(p.source->Bounds(), table); });
  // Once more against the table applied byte by byte to the plane as it was.
  PlaneMemory& p = Planes();
  // Taken before the extra pass, because the plane's contents now depend on how many iterations
  // ran.
  std::vector<uint8_t> plain = PlaneBytes(p.source);
  for (uint8_t& b : plain) b = table[b];
  FailureFrame frame;
  if (frame.Try([&] { p.source->ApplyTableToRect(p.source->Bounds(), table); })) LabelAgainst(state, PlaneBytes(p.source), plain, "a plain table loop");
  frame.Catch();
  frame.Pop();
}

void Memcpy(benchmark::State& state) {
  PlaneMemory& p = Planes();
  for (auto _ : state) {
    std::memcpy(p.copyTo.data(), p.copyFrom.data(), kPlaneBytes);
    benchmark::ClobberMemory();
  }
  // kIsRate divides the total by the time the library itself measured, unlike the plane
  // benchmarks, which use their own sums.
  state.counters["GB/s"] = benchmark::Counter(double(kPlaneBytes) * double(state.iterations()) / 1e9,
                                              benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(PackBitsPack)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(PackBitsUnpack)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(PlaneCopyRect)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
// This one alters `source` in place. PlaneCopyRect does not depend on the original bytes, since it
// checks against the source as it then stands.
BENCHMARK(PlaneApplyTable)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
