// The decoder engine: its stream, the state machine, marker parsing and the
// scan set-up. Block decoding is in JPEGBlockDecoder.cpp, the output rows in
// JPEGDecoderOutput.cpp.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "jpeg/CodecEngine.h"
#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGDecoderState.h"
#include "jpeg/JPEGMarkerHook.h"

// Hands out the byte in `look` and fetches its successor. Once `look` is negative the source is
// not asked again, so the end of the source stays the end on later calls.
int16_t DecoderNextByte(JPEGDecoderState& d) {
  int16_t b = d.look;
  if (b >= 0) d.look = CodecGetByte(d.source);
  return b;
}

int ReadNextMarker(JPEGDecoderState& d) {
  // With markerPending set, the 0xFF has already been taken, and a search for another one would
  // run past this marker.
  if (!d.markerPending) {
    for (;;) {
      int16_t b = DecoderNextByte(d);
      if (b < 0) CodecFail("Source EOF before marker");
      if (b == 0xFF) break;
    }
  }
  d.markerPending = false;
  // Several 0xFF bytes may stand before the code: FF FF D8 gives D8.
  for (;;) {
    int16_t b = DecoderNextByte(d);
    if (b < 0) CodecFail("Source EOF before marker");
    if (b != 0xFF) return b;
  }
}

namespace {

// Treats the source's end inside a segment as a failure, so the readers below never test their
// bytes for it.
struct SegmentReader {
  JPEGDecoderState& d;
  int Byte() {
    int16_t b = DecoderNextByte(d);
    if (b < 0) CodecFail("Source EOF during marker");
    return b;
  }
  int Word() {
    // The high byte is read in a statement of its own, because the operands of | may be evaluated
    // in either order.
    int hi = Byte();
    return (hi << 8) | Byte();
  }
};

// SOF2-SOF15 but DHT (0xC4), the reserved 0xC8 and DAC (0xCC, arithmetic
// conditioning, also counted).
bool IsOtherFrameMarker(int marker) { return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8; }

// Like the other segment readers, leaves in `left` the segment bytes it did not read. ParseMarkers
// skips a positive rest and refuses a negative one.
void ReadFrameHeader(JPEGDecoderState& d, SegmentReader& in, int marker, long& left) {
  if (d.haveFrame) CodecFail("Second SOF marker not allowed");
  if (marker == 0xC1) d.extended = true;
  int length = in.Word();
  if (in.Byte() != 8) CodecFailUnsupported("Frame spec precision not 8");
  d.rows = in.Word();
  d.columns = in.Word();
  if (d.columns == 0) CodecFail("0 width image");
  if (d.rows == 0) CodecFailUnsupported("0 length image (DNL markers not supported)");
  int count = in.Byte();
  if (count < 1 || count > 4) CodecFail("Frame no. colors==%ld not [1..4]", long(count));
  d.frameCount = count;
  for (int i = 0; i < count; ++i) {
    FrameComponent& c = d.frame[size_t(i)];
    c.id = in.Byte();
    int hv = in.Byte();
    c.h = hv >> 4;
    c.v = hv & 15;
    c.quantTable = in.Byte();
  }
  d.haveFrame = true;
  // Two length bytes, one of precision, four of size and one count make 8, then three per
  // component: a length of 17 with three components leaves 0.
  left = length - 8 - 3L * count;
}

void ReadHuffmanTables(JPEGDecoderState& d, SegmentReader& in, long& left) {
  // The segment length counts its own two bytes.
  left = in.Word() - 2;
  // One segment may hold several tables. A table that runs past the segment's end makes `left`
  // negative, which ParseMarkers reports.
  while (left > 0) {
    int index = in.Byte();
    bool ac;
    // The high half of the byte is the class and the low half the table number: 0x01 is DC table
    // 1, 0x11 is AC table 1.
    if (index <= 3) {
      ac = false;
    } else if (index >= 16 && index <= 19) {
      ac = true;
      index -= 16;
    } else {
      CodecFail("Bad DHT segment table no.");
    }
    if (index >= 2 && !d.extended) CodecFail("Bad DHT segment table no.");
    HuffmanDecodeTable& t = ac ? d.acTables[size_t(index)] : d.dcTables[size_t(index)];
    // Stays false until the new table is complete, so a definition that fails halfway is not taken
    // for a usable one.
    t.defined = false;
    // `room` is the number of codes still free at the length being read: 2 at one bit, then twice
    // what the shorter codes leave over. At least one code must stay free at each length: two
    // one-bit codes give (2 - 2) * 2 = 0 and are refused.
    long total = 0, room = 2;
    bool over = false;
    for (int len = 1; len <= 16; ++len) {
      t.counts[size_t(len)] = uint8_t(in.Byte());
      total += t.counts[size_t(len)];
      room = (room - t.counts[size_t(len)]) * 2;
      if (room <= 0) over = true;
    }
    if (over) CodecFail("Over-committed Huffman spec.");
    // The limit also keeps the symbols inside their array, since sixteen counts of up to 255 could
    // add up to far more. For AC it is 16 runs times 10 sizes, plus the two symbols without a
    // size.
    const long most = ac ? 162 : 12;
    if (total > most) CodecFail("Code table over %ld entries", most);
    for (long i = 0; i < total; ++i) {
      int s = in.Byte();
      t.symbols[size_t(i)] = uint8_t(s);
      if (ac) {
        // The high half of an AC symbol is the zero run, the low half the size: 0x25 is a run of 2
        // and a size of 5. Size 0 is valid only in 0x00 (end of block) and 0xF0 (sixteen zeros).
        if ((s & 15) > 10 || ((s & 15) == 0 && s != 0x00 && s != 0xF0))
          CodecFail("AC HuffTable unusable value %ld", long(s));
      } else if (s > 11) {
        CodecFail("DC HuffTable unusable mag. category >= %ld", 12L);
      }
    }
    BuildHuffmanDecodeTable(t, ac);
    t.defined = true;
    // One byte names the table and sixteen give the counts; the symbols follow.
    left -= 17 + total;
  }
  d.seenDHT = true;
}

void ReadQuantTables(JPEGDecoderState& d, SegmentReader& in, long& left) {
  left = in.Word() - 2;
  while (left > 0) {
    int pq = in.Byte();
    int precision = pq >> 4, index = pq & 15;
    if (precision != 0 && (precision != 1 || !d.extended))
      CodecFail("DQT segment precision Pm=%ld but must be 0.", long(precision));
    if (index >= 4) CodecFail("DQT segment QTable no. >= 4");
    for (int j = 0; j < 64; ++j) {
      // Entries take one or two bytes, so a table with its leading byte takes 65 or 129. They are
      // kept in the order of the stream.
      int v = precision ? in.Word() : in.Byte();
      if (v == 0) CodecFail("DQT seg. ill. quantizer 0");
      d.quant[size_t(index)][size_t(j)] = uint16_t(v);
    }
    // This is the highest table number seen plus one, not a count of definitions: table 2 alone
    // makes it 3.
    d.quantCount = std::max(d.quantCount, index + 1);
    left -= precision ? 129 : 65;
  }
  d.seenDQT = true;
}

// Takes the colour transform from an APP14 segment that carries the identifier; any other APP14
// segment goes whole to DeliverJPEGMarker.
void ReadColourTransformMarker(JPEGDecoderState& d, SegmentReader& in, long& left) {
  static const uint8_t kIdentifier[5] = {'A', 'd', 'o', 'b', 'e'};
  int length = in.Word();
  std::vector<uint8_t> bytes;
  // The known layout needs 14 bytes: the length (2), the identifier (5), three words (6) and the
  // transform (1).
  if (length >= 14) {
    uint8_t head[5];
    for (uint8_t& b : head) b = uint8_t(in.Byte());
    if (std::memcmp(head, kIdentifier, 5) == 0) {
      d.app14Version = in.Word();
      d.app14Flags0 = in.Word();
      d.app14Flags1 = in.Word();
      d.colourTransform = in.Byte();
      left = length - 14;
      return;
    }
    // These five bytes have left the source already and must stand at the front of what is
    // delivered.
    bytes.assign(head, head + 5);
  }
  long n = length - 2;
  if (n < 0) {
    left = n;
    return;
  }
  while (long(bytes.size()) < n) bytes.push_back(uint8_t(in.Byte()));
  DeliverJPEGMarker(bytes.data(), 0xEE, int32_t(n));
  left = 0;
}

void ReadOtherMarker(JPEGDecoderState& d, SegmentReader& in, int marker, long& left) {
  int length = in.Word();
  long n = length - 2;
  if (n < 0) {
    left = n;
    return;
  }
  (void)d;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    // A positive `left` makes ParseMarkers read past the segment, so a lack of memory here does
    // not stop the decoding.
    left = n;  // no room for the segment: its bytes are skipped
    return;
  }
  for (long i = 0; i < n; ++i) bytes[size_t(i)] = uint8_t(in.Byte());
  DeliverJPEGMarker(bytes.data(), uint8_t(marker), int32_t(n));
  left = 0;
}

void SetUpScan(JPEGDecoderState& d);

void ReadScanHeader(JPEGDecoderState& d, SegmentReader& in, long& left) {
  int length = in.Word();
  int n = in.Byte();
  if (n == 0) CodecFail("No. scan components=0");
  if (n > d.frameCount) CodecFail("No. scan components > no. frame comp.");
  // The 6 covers the length, the component count and the three bytes after the component list;
  // each component takes two more.
  left = length - 6 - 2L * n;
  if (left < 0) CodecFail("%ld marker segment length is too short", 0xDAL);
  d.scanCount = n;
  // Scan components must come in frame order, since each search starts after the last match. With
  // frame IDs 1, 2, 3 a scan of 1, 3 is found, while 3, 1 or a repeated ID fails.
  int from = 0;
  for (int j = 0; j < n; ++j) {
    int id = in.Byte();
    int tables = in.Byte();
    int match = from;
    while (match < d.frameCount && d.frame[size_t(match)].id != id) ++match;
    if (match >= d.frameCount) CodecFail("No frame comp. ID equal to a scan component ID");
    if (d.frame[size_t(j)].quantTable >= d.quantCount ||
        d.frame[size_t(match)].quantTable >= d.quantCount)
      CodecFail("SOF specified a QTable >= no. QTables");
    ScanComponent& c = d.scan[size_t(j)];
    c.frameIndex = match;
    c.dcTable = tables >> 4;
    c.acTable = tables & 15;
    c.quantTable = d.frame[size_t(match)].quantTable;
    // The range test comes first because the number is used as an index right after it; four bits
    // could give up to 15.
    if (c.dcTable > 3 || !d.dcTables[size_t(c.dcTable)].defined)
      CodecFail("Scan names DC HuffTable %ld, not defined", long(c.dcTable));
    if (c.acTable > 3 || !d.acTables[size_t(c.acTable)].defined)
      CodecFail("Scan names AC HuffTable %ld, not defined", long(c.acTable));
    from = match + 1;
    // An earlier separate scan has already filled this component's plane.
    if (d.planeDone[size_t(match)]) CodecFail("Component ID %ld in a second scan", long(id));
  }
  for (int i = 0; i < 3; ++i) in.Byte();  // spectral selection and approximation
  SetUpScan(d);
}

// Prepares sizes, buffers and counters for the components in d.scan, whose frameIndex and count
// must be set. It runs for each scan header, and again from DecodeSeparateScan when the output is
// to be made from all the planes.
void SetUpScan(JPEGDecoderState& d) {
  d.hMax = d.vMax = 1;
  for (int i = 0; i < d.frameCount; ++i) {
    const FrameComponent& f = d.frame[size_t(i)];
    if (f.h < 1 || f.h > 4 || f.v < 1 || f.v > 4) CodecFail("Sampling not [1..4]");
    d.hMax = std::max(d.hMax, f.h);
    d.vMax = std::max(d.vMax, f.v);
  }
  for (int i = 0; i < d.scanCount; ++i) {
    ScanComponent& c = d.scan[size_t(i)];
    c.h = d.frame[size_t(c.frameIndex)].h;
    c.v = d.frame[size_t(c.frameIndex)].v;
  }
  const int columns = d.columns;
  if (d.scanCount == 1) {
    // In a scan of one component an MCU is a single block, so this counts the blocks that cover
    // the component's own width. With 100 columns, h = 1 and hMax = 2 it is (100 + 15) / 16 = 7
    // blocks for 50 samples.
    d.mcusPerRow = (d.scan[0].h * columns + 8 * d.hMax - 1) / (8 * d.hMax);
  } else {
    d.mcusPerRow = (columns + 8 * d.hMax - 1) / (8 * d.hMax);
  }

  // A scan of some of the frame's components gives samples only; the
  // colours are converted when the rows are made from all of them.
  const bool partial = d.scanCount < d.frameCount;
  if (!partial) {
    // Without a marker, three components are taken as YCbCr and other counts stay as they are. A
    // YCbCr marker means YCCK with four components and no conversion with fewer than three. The
    // settled value is written back because MakeOutputRow chooses its conversion by it.
    int t = d.colourTransform;
    if (t < 0) t = (d.scanCount == 3 && d.frameCount == 3) ? kTransformYCbCr : kTransformNone;
    if (t == kTransformYCbCr && d.scanCount == 4) t = kTransformYCCK;
    else if (t == kTransformYCbCr && d.scanCount < 3) t = kTransformNone;
    else if (t == kTransformYCCK && d.scanCount == 4) t = kTransformYCCK;
    else if (t != kTransformNone && t != kTransformYCbCr)
      CodecFail("Unusable ColorTransform=%ld", long(d.colourTransform));
    d.colourTransform = t;
  }

  // Adds up the bytes asked for, just for the failure message.
  size_t total = 0;
  try {
    for (int i = 0; i < d.scanCount; ++i) {
      ScanComponent& c = d.scan[size_t(i)];
      size_t width = d.scanCount == 1 ? size_t(d.mcusPerRow) * 8
                                      : size_t(d.mcusPerRow) * 8 * size_t(c.h);
      c.stride = width + 8;
      c.bandRows = size_t(8 * c.v) + 8;
      // Both divisions round up: 100 rows with v = 1 and vMax = 2 give 50 component rows, hence 7
      // block rows.
      size_t compRows = (size_t(d.rows) * size_t(c.v) + size_t(d.vMax) - 1) / size_t(d.vMax);
      c.blockRows = (compRows + 7) / 8;
      total += c.stride * c.bandRows;
      c.band.assign(c.stride * c.bandRows, 0);
      c.predictor = 0;
    }
    int blocks = 0;
    for (int i = 0; i < d.scanCount; ++i) blocks += d.scan[size_t(i)].h * d.scan[size_t(i)].v;
    // Room for the blocks of several MCUs: samplings of 2x2, 1x1 and 1x1 make 6 blocks an MCU, so
    // 48 blocks of 64 coefficients, with one withAC byte each.
    const size_t chunk = size_t(kMCUsDecodedTogether) * size_t(blocks);
    total += chunk * (64 * sizeof(uint32_t) + 1);
    d.coefficients.assign(chunk * 64, 0);
    d.withAC.assign(chunk, 0);
    size_t rowBytes = size_t(d.scanCount) * size_t(columns);
    total += 2 * rowBytes;
    d.outputRow.assign(rowBytes, 0);
    // Must be as long as outputRow, because MakeOutputRow swaps the two.
    d.previousRow.assign(rowBytes, 0);
    d.nextRowReady = false;
    SetUpDecoderOutput(d);
  } catch (const std::bad_alloc&) {
    CodecFail("Cannot allocate %ld bytes", long(total));
  }

  // Built at each scan, since DQT segments between scans may have changed the factors.
  for (int q = 0; q < 4; ++q) BuildDequantTable(d.quant[size_t(q)], d.dequant[size_t(q)]);
  if (!partial && d.colourTransform != kTransformNone) {
    if (!d.colourTables) d.colourTables = std::make_unique<DecoderColourTables>();
    BuildDecoderColourTables(*d.colourTables, d.colourTransform);
  }
  // Decoding starts at the first band with an empty bit buffer, so no bits of an earlier scan are
  // used.
  d.rowsDelivered = 0;
  d.bandIndex = 0;
  d.bitAccumulator = 0;
  d.bitCount = 0;
  d.bitsStopped = false;
  d.stopMarker = -1;
}

// A scan of some of the frame's components, decoded whole into their
// planes. Answers true once every component of the frame has come: the
// output is then set up over all of them.
bool DecodeSeparateScan(JPEGDecoderState& d) {
  d.separateScans = true;
  d.restartCountdown = d.restartInterval + 1;
  d.restartNumber = 0;
  const ScanComponent& first = d.scan[0];
  // A band holds v block rows of a lone component, or one MCU row of several, rounded up: 7 block
  // rows with v = 2 take 4 bands.
  const int bands = d.scanCount == 1 ? int((first.blockRows + size_t(first.v) - 1) / size_t(first.v))
                                     : (d.rows + 8 * d.vMax - 1) / (8 * d.vMax);
  for (d.bandIndex = 0; d.bandIndex < bands; ++d.bandIndex) {
    DecodeBand(d);
    KeepBandInPlanes(d);
  }
  for (int i = 0; i < d.scanCount; ++i) d.planeDone[size_t(d.scan[size_t(i)].frameIndex)] = true;
  for (int i = 0; i < d.frameCount; ++i)
    if (!d.planeDone[size_t(i)]) return false;
  // From here the frame counts as one scan of all its components in frame order. SetUpScan now
  // settles the colour transform it left open for the partial scans, and sets bandIndex back to 0
  // for the output.
  d.scanCount = d.frameCount;
  for (int i = 0; i < d.frameCount; ++i) d.scan[size_t(i)].frameIndex = i;
  SetUpScan(d);
  return true;
}

// Reads segments until rows can be made (kDecBandDue) or the image ends (kDecEndOfImage); anything
// unusable leaves through CodecFail.
void ParseMarkers(JPEGDecoderState& d) {
  SegmentReader in{d};
  for (;;) {
    int marker = ReadNextMarker(d);
    long left = 0;
    switch (marker) {
      case 0xC0:
      case 0xC1:
        ReadFrameHeader(d, in, marker, left);
        break;
      case 0xC4:
        if (d.state != kDecBetweenMarkers) CodecFail("SOS, DHT, DQT, or EOI marker before SOI marker");
        ReadHuffmanTables(d, in, left);
        break;
      case 0xD8:
        d.state = kDecBetweenMarkers;
        d.restartInterval = 0;
        d.restartCountdown = 1;
        d.restartNumber = 0;
        break;
      case 0xD9:
        if (d.state == kDecNothingRead) CodecFail("SOS, DHT, DQT, or EOI marker before SOI marker");
        d.state = kDecEndOfImage;
        return;
      case 0xDA:
        if (d.state != kDecBetweenMarkers) CodecFail("SOS, DHT, DQT, or EOI marker before SOI marker");
        if (!d.haveFrame || !d.seenDQT || !d.seenDHT)
          CodecFail("JPEG SOFn, DQT, or DHT marker missing before SOS");
        ReadScanHeader(d, in, left);
        // The rest of the header must go now, because the entropy-coded data follows directly and
        // DecodeSeparateScan may start on it at once.
        for (; left > 0; --left) in.Byte();
        if (d.scanCount < d.frameCount || d.separateScans) {
          if (!DecodeSeparateScan(d)) {
            // Markers and further scans follow.
            d.bitAccumulator = 0;
            d.bitCount = 0;
            d.bitsStopped = false;
            d.stopMarker = -1;
            // Goes on to the next marker; `left` is already used up, so the checks after the
            // switch are not needed.
            continue;
          }
        }
        d.state = kDecBandDue;
        return;
      case 0xDB:
        if (d.state != kDecBetweenMarkers) CodecFail("SOS, DHT, DQT, or EOI marker before SOI marker");
        ReadQuantTables(d, in, left);
        break;
      case 0xDD: {
        int length = in.Word();
        d.restartInterval = in.Word();
        d.restartNumber = 0;
        d.restartCountdown = d.restartInterval + 1;
        // The length and the interval take two bytes each.
        left = length - 4;
        break;
      }
      case 0xEE:
        ReadColourTransformMarker(d, in, left);
        break;
      default:
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
          ReadOtherMarker(d, in, marker, left);
          break;
        }
        // A frame of another coding process (progressive, lossless,
        // hierarchical, arithmetic) is a sound file of a kind not read here.
        if (IsOtherFrameMarker(marker)) CodecFailUnsupported("Non-baseline or invalid marker code = %ld", long(marker));
        CodecFail("Non-baseline or invalid marker code = %ld", long(marker));
    }
    // A negative rest means the segment's fields needed more bytes than its length allows.
    if (left < 0) CodecFail("%ld marker segment length is too short", long(marker));
    for (; left > 0; --left) in.Byte();
  }
}

// Makes the next output row; false at the end.
bool DecodeStep(JPEGDecoderState& d) {
  if (d.state == kDecNothingRead || d.state == kDecBetweenMarkers) {
    // Fills the one-byte look-ahead before the first marker is sought; DecoderNextByte would
    // otherwise see the initial -1 as the source's end.
    if (d.state == kDecNothingRead) d.look = CodecGetByte(d.source);
    // Swapping with an empty vector gives the memory back, which clear() need not do, before
    // SetUpScan allocates new bands.
    for (int i = 0; i < d.scanCount; ++i) std::vector<uint8_t>().swap(d.scan[size_t(i)].band);
    ParseMarkers(d);
  }
  if (d.state == kDecBandDue) {
    DecodeBand(d);
    ++d.bandIndex;
    d.lineGroup = d.rowInGroup = 0;
    d.state = kDecDelivering;
  }
  if (d.state != kDecDelivering) return false;
  // The counters move only after this call, because MakeOutputRow picks its samples by lineGroup
  // and rowInGroup and looks ahead by rowsDelivered.
  MakeOutputRow(d);
  if (++d.rowInGroup == d.vMax) {
    d.rowInGroup = 0;
    // A band is eight groups of vMax rows, so 16 rows when vMax is 2.
    if (++d.lineGroup > 7) d.state = kDecBandDue;
  }
  // Stands after the band test so that it replaces kDecBandDue when the image's last row also ends
  // a band.
  if (++d.rowsDelivered == d.rows) d.state = kDecBetweenMarkers;
  return true;
}

// The wrapper has to stay the first member: EngineOf turns its address back into the engine's.
struct DecoderEngine {
  CodecEngineWrapper wrapper;
  std::unique_ptr<JPEGDecoderState> state;
  // Set while outputRow holds the row that JPEGDecodeOpen made and no request has taken yet.
  bool firstRowWaiting = false;
};

DecoderEngine* EngineOf(CodecByteStream* s) {
  return reinterpret_cast<DecoderEngine*>(WrapperOf(s));
}

// Points the stream at the current row. This is needed after each row, since MakeOutputRow may
// have swapped outputRow's buffer for another.
void SetRowWindow(CodecByteStream* s, JPEGDecoderState& d) {
  s->start = s->cursor = d.outputRow.data();
  size_t n = d.outputRow.size();
  s->capacity = uint16_t(std::min<size_t>(n, 0xFFFF));
  s->available = int16_t(std::min<size_t>(n, 0x7FFF));
}

// The stream's `get`: each successful call makes one whole row available and answers 0. The end of
// the rows and a failure both answer -1 and set `error`, which makes later calls return at once;
// only a failure also calls SetCodecFailure.
int16_t RowRequest(CodecByteStream* s) {
  if (s->error) return -1;
  DecoderEngine* e = EngineOf(s);
  JPEGDecoderState* d = e->state.get();
  CodecCallScope scope(&e->wrapper);
  try {
    if (d == nullptr) CodecFail("Failed to allocate the required memory");
    if (e->firstRowWaiting) {
      e->firstRowWaiting = false;
    } else if (d->rowsDelivered >= d->rows || !DecodeStep(*d)) {
      s->error = 1;
      s->available = 0;
      return -1;
    }
    SetRowWindow(s, *d);
    return 0;
  } catch (const CodecAbandon&) {
  } catch (const std::bad_alloc&) {
    RecordCodecFailure("Insufficient storage");
  }
  // Reached only from the two handlers above, since the other paths return inside the try.
  SetCodecFailure();
  s->error = 1;
  s->available = 0;
  return -1;
}

// The stream can only be read. A put also sets `error`, so later row requests fail too.
int16_t RefusePut(int16_t, CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}

}  // namespace

// Decodes as far as the first row before returning, because size and component count are known
// only after the headers. Any of the three result pointers may be null. On failure the answer is
// null and the engine is freed by its unique_ptr.
CodecByteStream* JPEGDecodeOpen(CodecByteStream* source, uint16_t* width, uint16_t* height,
                                 int16_t* colourCode) {
  if (source == nullptr) return nullptr;
  static_assert(offsetof(DecoderEngine, wrapper) == 0);
  std::unique_ptr<DecoderEngine> e(new (std::nothrow) DecoderEngine);
  if (e == nullptr) return nullptr;
  CodecByteStream& s = e->wrapper.stream;
  s.owner = &e->wrapper;
  s.get = RowRequest;
  s.put = RefusePut;
  e->wrapper.below = source;
  CodecCallScope scope(&e->wrapper);
  try {
    e->state.reset(new (std::nothrow) JPEGDecoderState);
    if (e->state == nullptr) CodecFail("Insufficient storage");
    JPEGDecoderState& d = *e->state;
    d.source = source;
    // False here means that the image ended before a scan gave any row.
    if (!DecodeStep(d)) CodecFail("Failed to understand file format");
    if (width) *width = uint16_t(d.columns);
    if (height) *height = uint16_t(d.rows);
    if (colourCode) {
      // The code follows from the component count alone; with two components *colourCode is left
      // as it was.
      if (d.scanCount == 3) *colourCode = kJPEGColourRGB;
      else if (d.scanCount == 4) *colourCode = kJPEGColourCMYK;
      else if (d.scanCount == 1) *colourCode = kJPEGColourGrey;
    }
    SetRowWindow(&s, d);
    e->firstRowWaiting = true;
    e.release();  // now owned by the stream, freed by JPEGDecodeClose
    return &s;
  } catch (const CodecAbandon&) {
  } catch (const std::bad_alloc&) {
    RecordCodecFailure("Insufficient storage");
  }
  SetCodecFailure();
  return nullptr;
}

// Frees the engine that contains the stream, with its state and row buffers, so neither `s` nor a
// row window from it may be used afterwards.
void JPEGDecodeClose(CodecByteStream* s) {
  if (s == nullptr) return;
  delete EngineOf(s);
}
