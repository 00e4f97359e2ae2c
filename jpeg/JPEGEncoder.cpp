// The encoder engine: set-up from the parameters, the markers, and the row
// pipeline behind its input stream. Block coding is in JPEGBlockEncoder.cpp,
// the colour step in JPEGEncoderColor.cpp, the tables in JPEGEncoderTables.cpp.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "jpeg/CodecEngine.h"
#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGColorTables.h"
#include "jpeg/JPEGEncoderState.h"

namespace {

// Turns rows of raw samples, put byte by byte or handed over in whole rows, into one baseline JPEG
// on a target stream. JPEGEncodeOpen checks the parameters, sizes the bands and returns a stream
// whose buffer is one input row. RowStep and JPEGEncodeRows both go through StartCoding, which
// writes the markers once, and TakeRow, which gathers eight groups of rows into a band and has it
// coded. They share one JPEGEncoderState, whose state goes from 0 (nothing written) to 1 (coding)
// to 2 (last row taken). JPEGEncodeClose must come last, as it codes the row still waiting in the
// buffer.
struct EncoderEngine {
  CodecEngineWrapper wrapper;
  std::unique_ptr<JPEGEncoderState> state;
  bool wantJFIF = true;
};

// The cast holds because wrapper is the first member of EncoderEngine, which JPEGEncodeOpen
// asserts; a member placed before it would break this.
EncoderEngine* EngineOf(CodecByteStream* s) { return reinterpret_cast<EncoderEngine*>(WrapperOf(s)); }

void SetUp(JPEGEncoderState& e) {
  if (e.columns <= 0) CodecFail("Columns==0");
  if (e.rows <= 0) CodecFail("Rows==0");
  if (e.columns > 65535 || e.rows > 65535) CodecFail("Image over 65535 pixels wide or high");
  if (e.colours < 1 || e.colours > 4) CodecFail("Colors not [1..4]");
  int blocks = 0;
  e.hMax = e.vMax = 1;
  for (int i = 0; i < e.colours; ++i) {
    const EncoderComponent& c = e.comp[size_t(i)];
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) CodecFail("Sampling not [1..4]");
    blocks += c.h * c.v;
    e.hMax = std::max(e.hMax, c.h);
    e.vMax = std::max(e.vMax, c.v);
  }
  // Ten blocks is the JPEG limit for an interleaved MCU; four colours with subsampling just reach
  // it: 4 + 1 + 1 + 4.
  if (blocks > 10) CodecFail("Sum(HSamples * VSamples) > 10 limit");
  // JPEGEncodeOpen asks for YCbCr by default without looking at the colour count, so the request
  // is adapted here: four colours become YCCK, one or two stay unconverted.
  if (e.transform == kTransformYCbCr && e.colours == 4) e.transform = kTransformYCCK;
  else if (e.transform == kTransformYCbCr && e.colours < 3) e.transform = kTransformNone;
  else if ((e.transform == kTransformYCCK && e.colours != 4) || e.transform > 2)
    CodecFail("Unusable ColorTransform=%ld", long(e.transform));

  if (e.colours == 1) {
    // With a single colour the sampling factor cancels out and an MCU is one block: 17 columns at
    // h = 2 give (34 + 15) / 16 = 3, while the interleaved case below gives (17 + 15) / 16 = 2.
    e.mcusPerRow = (e.comp[0].h * e.columns + 8 * e.hMax - 1) / (8 * e.hMax);
  } else {
    e.mcusPerRow = (e.columns + 8 * e.hMax - 1) / (8 * e.hMax);
  }
  e.app14Flags0 = e.blend ? 0x8000 : 0;

  bool second = false;
  for (int i = 0; i < e.colours; ++i) {
    EncoderComponent& c = e.comp[size_t(i)];
    c.isMax = c.h == e.hMax && c.v == e.vMax;
    // After a colour transform components 1 and 2 use the second tables; without one, the
    // components sampled below the maximum do.
    bool chroma = e.transform != kTransformNone ? (i == 1 || i == 2) : (c.h < e.hMax || c.v < e.vMax);
    c.quantTable = c.huffTable = chroma ? 1 : 0;
    second = second || chroma;
    int s;
    // Samples in a row of this component, rounded up: 17 columns with h = 1 and hMax = 2 give 9.
    // Then lastBlockStart is 8 and lastBlockReal is 1, the number of real samples in the last
    // block; 0 there means that block is full.
    if (c.h == e.hMax) s = e.columns;
    else if (c.h == 2 && e.hMax == 4) s = (e.columns + 1) / 2;
    else s = c.h * ((e.columns + e.hMax - 1) / e.hMax);
    c.samplesPerRow = s;
    c.lastBlockStart = 8 * ((s - 1) / 8);
    c.lastBlockReal = s % 8;
  }
  e.quantCount = e.huffCount = second ? 2 : 1;

  size_t total = 0;
  try {
    for (int i = 0; i < e.colours; ++i) {
      EncoderComponent& c = e.comp[size_t(i)];
      size_t width = e.colours == 1 ? size_t(e.mcusPerRow) * 8 : size_t(e.mcusPerRow) * 8 * size_t(c.h);
      c.stride = std::max(width, size_t(c.samplesPerRow) + 8);
      // ConvertInputRow stores every row of a group, even for a vertically reduced component, so
      // the highest row written is 7 * v + vMax - 1. With v = 1 and vMax = 2 that is row 8, and
      // the band needs 9 rows.
      size_t rows = size_t(8 * c.v + e.vMax - c.v);
      total += c.stride * rows;
      c.band.assign(c.stride * rows, 0);
    }
    total += size_t(kMCUsCodedTogether) * size_t(blocks) * sizeof(CodedBlock);
    e.codedBlocks.resize(size_t(kMCUsCodedTogether) * size_t(blocks));
    total += size_t(e.columns) * size_t(e.colours);
    e.inputRow.assign(size_t(e.columns) * size_t(e.colours), 0);
  } catch (const std::bad_alloc&) {
    CodecFail("Cannot allocate %ld bytes", long(total));
  }
  SetUpQuantTables(e);
  SetUpHuffmanTables(e);
}

void PutWord(JPEGEncoderState& e, int v) {
  PutMarkerByte(e, (v >> 8) & 0xFF);
  PutMarkerByte(e, v & 0xFF);
}

void WriteMarkers(JPEGEncoderState& e) {
  FlushBitsToByte(e);
  PutMarkerByte(e, 0xFF);
  PutMarkerByte(e, 0xD8);
  for (uint8_t b : e.markerBytes) PutMarkerByte(e, b);
  // The length of 14 counts itself, the five letters, the word 0x0064, two flag words and the
  // transform byte: 2 + 5 + 2 + 4 + 1. The transform byte tells a decoder which conversion to
  // undo.
  static const uint8_t kApp14[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64};
  for (uint8_t b : kApp14) PutMarkerByte(e, b);
  PutWord(e, e.app14Flags0);
  PutWord(e, 0);
  PutMarkerByte(e, e.transform);

  PutMarkerByte(e, 0xFF);
  PutMarkerByte(e, 0xDB);
  // Each table takes 65 bytes, its number and 64 one-byte entries, so two tables give a length of
  // 132.
  PutWord(e, 2 + 65 * e.quantCount);
  for (int n = 0; n < e.quantCount; ++n) {
    PutMarkerByte(e, n);
    for (uint8_t q : e.quantWritten[size_t(n)]) PutMarkerByte(e, q);
  }

  PutMarkerByte(e, 0xFF);
  PutMarkerByte(e, 0xC0);
  PutWord(e, 8 + 3 * e.colours);
  PutMarkerByte(e, 8);
  PutWord(e, e.rows);
  PutWord(e, e.columns);
  PutMarkerByte(e, e.colours);
  for (int i = 0; i < e.colours; ++i) {
    const EncoderComponent& c = e.comp[size_t(i)];
    PutMarkerByte(e, i + 1);
    PutMarkerByte(e, c.h * 16 + c.v);
    PutMarkerByte(e, c.quantTable);
  }

  // The length goes out ahead of the tables, so it is summed first. A DC and AC pair costs 34
  // bytes, twice one class byte and 16 counts, plus the symbols.
  int length = 2;
  for (int n = 0; n < e.huffCount; ++n)
    length += 34 + int(e.dc[size_t(n)].symbols.size() + e.ac[size_t(n)].symbols.size());
  PutMarkerByte(e, 0xFF);
  PutMarkerByte(e, 0xC4);
  PutWord(e, length);
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < e.huffCount; ++n) {
      const HuffmanEncodeTable& t = pass == 0 ? e.dc[size_t(n)] : e.ac[size_t(n)];
      PutMarkerByte(e, pass * 16 + n);
      for (int l = 1; l <= 16; ++l) PutMarkerByte(e, t.counts[size_t(l)]);
      for (uint8_t s : t.symbols) PutMarkerByte(e, s);
    }
  }

  if (e.restartInterval != 0) {
    PutMarkerByte(e, 0xFF);
    PutMarkerByte(e, 0xDD);
    PutWord(e, 4);
    PutWord(e, e.restartInterval);
  }

  PutMarkerByte(e, 0xFF);
  PutMarkerByte(e, 0xDA);
  PutWord(e, 6 + 2 * e.colours);
  PutMarkerByte(e, e.colours);
  for (int i = 0; i < e.colours; ++i) {
    const EncoderComponent& c = e.comp[size_t(i)];
    PutMarkerByte(e, i + 1);
    PutMarkerByte(e, c.huffTable * 16 + c.huffTable);
  }
  PutMarkerByte(e, 0);
  PutMarkerByte(e, 63);
  PutMarkerByte(e, 0);
}

void CheckTarget(JPEGEncoderState& e) {
  if (e.target->error) CodecFail("Target error prevents output");
  if (e.target->eof) CodecFail("Target EOF prevents output");
}

// The part of the row buffer the input stream may fill before the row step
// runs again (the stream's count is 16 bits wide).
void OpenWindow(CodecByteStream* s, uint8_t* from, size_t left) {
  s->cursor = from;
  s->available = int16_t(std::min<size_t>(left, 0x7FFF));
}

// The markers before the first row.
void StartCoding(JPEGEncoderState& e) {
  if (e.state != 0) return;
  WriteMarkers(e);
  e.restartCountdown = e.restartInterval + 1;
  e.restartNumber = 0;
  FoldDCTScale(e);
  e.state = 1;
  e.bandFirstRow = 0;
}

// One whole row of samples at `in` into the bands, which are coded when full.
void TakeRow(JPEGEncoderState& e, const uint8_t* in) {
  ConvertInputRow(e, in);
  // CompleteLastBand must run before the counters below move: it leaves rowInGroup at vMax - 1 and
  // lineGroup at 7, so both tests pass and a short last band is coded at once. With vMax = 2 and
  // 20 rows, that band holds only 4 real rows.
  if (++e.rowsReceived == e.rows) {
    CompleteLastBand(e, in);
    e.state = 2;
  }
  if (++e.rowInGroup == e.vMax) {
    e.rowInGroup = 0;
    if (++e.lineGroup > 7) {
      CodeBand(e);
      e.lineGroup = 0;
      CheckTarget(e);
      if (e.state == 2) {
        FlushBitsToByte(e);
        PutMarkerByte(e, 0xFF);
        PutMarkerByte(e, 0xD9);
        CheckTarget(e);
        // Swapping with an empty vector gives the memory back, which clear() would not. No row can
        // follow, since RowStep and JPEGEncodeRows both turn back in state 2.
        for (auto& c : e.comp) std::vector<uint8_t>().swap(c.band);
      }
      e.bandFirstRow = e.rowsReceived;
    }
  }
}

// Runs when a byte is put into a full row buffer (byte -1: from the close).
int16_t RowStep(int16_t byte, CodecByteStream* s) {
  if (s->error) return -1;
  EncoderEngine* engine = EngineOf(s);
  JPEGEncoderState& e = *engine->state;
  size_t held = size_t(s->cursor - s->start);
  // A row may be longer than one window. With rowBytes = 60000 the first window is 32767 bytes;
  // the next byte arrives with held = 32767, is stored, and a window for the remaining 27232
  // opens.
  if (byte != -1 && held < e.rowBytes) {
    // Only the stream's window ran out: the row goes on.
    *s->cursor = uint8_t(byte);
    OpenWindow(s, s->cursor + 1, e.rowBytes - held - 1);
    return uint8_t(byte);
  }
  CodecCallScope scope(&engine->wrapper);
  try {
    StartCoding(e);
    if (e.state == 2) return -1;
    // After rows taken where they lay, an empty row buffer holds no row.
    if (byte == -1 && e.rowsTakenDirectly && s->cursor == s->start) return 0;
    // The byte in hand belongs to the next row, so the full buffer is converted before start[0] is
    // overwritten. On close there is no such byte, and the row still buffered is taken now.
    TakeRow(e, e.inputRow.data());
    if (byte == -1) return 0;
    s->start[0] = uint8_t(byte);
    OpenWindow(s, s->start + 1, e.rowBytes - 1);
    return uint8_t(byte);
  } catch (const CodecAbandon&) {
  } catch (const std::bad_alloc&) {
    RecordCodecFailure("Insufficient storage");
  }
  // The error flag makes later calls return -1 at the top, and the count of 0 leaves no window for
  // further bytes.
  SetCodecFailure();
  s->error = 1;
  s->available = 0;
  return -1;
}

int16_t RefuseGet(CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}

}  // namespace

CodecByteStream* JPEGEncodeOpen(CodecByteStream* target, const JPEGEncodeParams* p) {
  if (target == nullptr || p == nullptr) return nullptr;
  static_assert(offsetof(EncoderEngine, wrapper) == 0);
  std::unique_ptr<EncoderEngine> engine(new (std::nothrow) EncoderEngine);
  if (engine == nullptr) return nullptr;
  engine->wrapper.below = target;
  CodecByteStream& s = engine->wrapper.stream;
  s.owner = &engine->wrapper;
  s.put = RowStep;
  s.get = RefuseGet;
  CodecCallScope scope(&engine->wrapper);
  try {
    engine->state.reset(new (std::nothrow) JPEGEncoderState);
    if (engine->state == nullptr) CodecFail("Insufficient storage");
    JPEGEncoderState& e = *engine->state;
    e.target = target;
    bool subsample = p->subsample != 0, wantJFIF = true;
    int transform = kTransformYCbCr;
    if (p->markerOption == 1) {
      wantJFIF = false;
    } else if (p->markerOption == 2) {
      subsample = false;
      transform = kTransformNone;
    }
    double scale = p->qualityScale < 0 ? 0 : p->qualityScale;
    e.columns = p->width;
    e.rows = p->height;
    e.colours = p->colours;
    e.blend = p->blend != 0;
    e.transform = transform;
    const int b = subsample ? 2 : 1;
    if (e.colours < 1 || e.colours > 4) CodecFail("Wrong number of colors!");
    e.comp[0].h = e.comp[0].v = b;
    e.comp[3].h = e.comp[3].v = b;
    e.comp[1].h = e.comp[1].v = e.comp[2].h = e.comp[2].v = 1;
    const int d = subsample ? 16 : 8;
    // A restart interval spans one row of MCUs: 100 columns give 115 / 16 = 7 with subsampling and
    // 107 / 8 = 13 without. A single colour counts blocks, as SetUp does: 215 / 16 = 13. The sum
    // is 64 bits wide because the width has not been range-checked yet.
    if (e.colours == 1) e.restartInterval = int((int64_t(e.columns) + 8) * b - 1) / d;
    else e.restartInterval = int((int64_t(e.columns) + d - 1) / d);
    e.quality = int32_t(std::min(scale * 65536.0, 2147483647.0));
    e.quantMax = scale > 1.31 ? 93 : scale > 1.01 ? 90 : 85;
    if (wantJFIF || (p->extraMarkers != nullptr && p->extraLength > 0)) {
      try {
        // A null pointer or a length of 0 or less means no extra bytes. Others reach the file
        // unchanged, so they must form whole marker segments.
        const size_t extra = p->extraMarkers != nullptr && p->extraLength > 0 ? size_t(p->extraLength) : 0;
        e.markerBytes.resize((wantJFIF ? 18 : 0) + extra);
        uint8_t* out = e.markerBytes.data();
        if (wantJFIF) {
          const uint8_t unit = uint8_t(p->densityUnit);
          const uint8_t jfif[18] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, unit,
                                    uint8_t(p->xDensity >> 8), uint8_t(p->xDensity),
                                    uint8_t(p->yDensity >> 8), uint8_t(p->yDensity), 0, 0};
          std::memcpy(out, jfif, 18);
          out += 18;
        }
        if (extra > 0) std::memcpy(out, p->extraMarkers, extra);
      } catch (const std::bad_alloc&) {
        CodecFail("Can't allocate Marker data");
      }
    }
    SetUp(e);
    e.rowBytes = size_t(e.columns) * size_t(e.colours);
    s.start = e.inputRow.data();
    s.capacity = uint16_t(std::min<size_t>(e.rowBytes, 0xFFFF));
    OpenWindow(&s, s.start, e.rowBytes);
    engine.release();  // now owned by the stream, freed by JPEGEncodeClose
    return &s;
  } catch (const CodecAbandon&) {
  } catch (const std::bad_alloc&) {
    RecordCodecFailure("Insufficient storage");
  }
  SetCodecFailure();
  return nullptr;
}

// Takes whole rows straight from the caller's memory and returns the bytes used: with rowBytes =
// 300 and count = 1000 it returns 900, and the other 100 stay with the caller. After a failure the
// result leaves out the row that failed.
size_t JPEGEncodeRows(CodecByteStream* s, const uint8_t* bytes, size_t count) {
  if (s == nullptr || s->error || s->put != RowStep) return 0;
  EncoderEngine* engine = EngineOf(s);
  if (engine->state == nullptr) return 0;
  JPEGEncoderState& e = *engine->state;
  // Only between rows, none of the next one in the row buffer yet.
  if (s->cursor != s->start || e.state == 2) return 0;
  size_t done = 0;
  CodecCallScope scope(&engine->wrapper);
  try {
    StartCoding(e);
    while (count - done >= e.rowBytes && e.state != 2) {
      e.rowsTakenDirectly = true;
      TakeRow(e, bytes + done);
      done += e.rowBytes;
    }
    return done;
  } catch (const CodecAbandon&) {
  } catch (const std::bad_alloc&) {
    RecordCodecFailure("Insufficient storage");
  }
  SetCodecFailure();
  s->error = 1;
  s->available = 0;
  return done;
}

void JPEGEncodeClose(CodecByteStream* s) {
  if (s == nullptr) return;
  EncoderEngine* engine = EngineOf(s);
  if (engine->state != nullptr) {
    // RowStep has to be evaluated first, because taking the waiting row is what may move state to
    // 2. A result other than -1 without state 2 means rows are still missing.
    if (RowStep(-1, s) != -1 && engine->state->state != 2) {
      CodecCallScope scope(&engine->wrapper);
      try {
        CodecFail("Premature close before EOI");
      } catch (const CodecAbandon&) {
        s->error = 1;
      }
    }
  }
  // The stream is a member of the engine, so s is invalid from here on.
  delete engine;
}
