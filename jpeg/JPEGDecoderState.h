#pragma once
// State of one open JPEG decoder, shared by the marker parser, the block
// decoder and the output colour conversion.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "jpeg/CodecByteStream.h"
#include "jpeg/JPEGColorTables.h"
#include "jpeg/JPEGDCT.h"

struct HuffmanDecodeTable {
  bool defined = false;
  std::array<uint8_t, 17> counts{};   // [1..16]
  std::array<uint8_t, 256> symbols{};
  std::array<int32_t, 18> maxCode{};  // largest code of each length, left-aligned to 16 bits; -1 none
  std::array<int32_t, 18> firstCode{};  // first code of each length, left-aligned
  std::array<int32_t, 17> firstSymbol{};
  int32_t limit = 0;
  // Codes of up to kHuffmanLookBits bits in one look-up, indexed by the next
  // bits; 0 = a longer code. Bits 0-4: the bits to take; bits 8-15: the
  // symbol; with kHuffmanWithValue, the code's extra bits are among those
  // taken and bits 16-31 hold the value they give (signed).
  std::array<uint32_t, 1u << 10> fast{};
};
inline constexpr int kHuffmanLookBits = 10;
inline constexpr uint32_t kHuffmanWithValue = 0x20;

struct FrameComponent {
  int id = 0;
  int h = 0, v = 0;
  int quantTable = 0;
};

struct ScanComponent {
  int frameIndex = 0;
  int dcTable = 0, acTable = 0, quantTable = 0;
  int h = 1, v = 1;
  // Band buffer: 8 V rows (and a margin) of `stride` samples.
  std::vector<uint8_t> band;
  size_t stride = 0;
  size_t bandRows = 0;
  uint32_t predictor = 0;  // wraps like a 32-bit register on crafted data
  size_t blockRows = 0;    // block rows of the whole component (single-component scans)
  // Output sampling: the component row for each row of a vertical group and
  // the sample for each output column.
  std::array<int, 4> rowInGroup{};
  std::vector<uint32_t> columnIndex;
};

enum DecoderStateCode : int {
  kDecNothingRead = 0,
  kDecBetweenMarkers = 1,
  kDecEndOfImage = 2,
  kDecBandDue = 4,
  kDecDelivering = 5,
};

// MCUs whose blocks are decoded before they go through the transform together.
inline constexpr int kMCUsDecodedTogether = 8;

struct JPEGDecoderState {
  CodecByteStream* source = nullptr;
  int16_t look = -1;          // next source byte, taken one step ahead
  bool markerPending = false;  // a 0xFF was taken and `look` holds the marker code
  int state = kDecNothingRead;
  bool extended = true;
  int colourTransform = -1;  // -1: no colour-transform marker seen
  int app14Version = 0, app14Flags0 = 0, app14Flags1 = 0;

  bool haveFrame = false;
  int rows = 0, columns = 0;
  int frameCount = 0;
  std::array<FrameComponent, 4> frame{};

  int scanCount = 0;
  std::array<ScanComponent, 4> scan{};

  // A frame whose components come in scans of their own: each scan is
  // decoded whole into the planes of its components (by frame component),
  // and the rows are made from the planes once every component has come.
  bool separateScans = false;
  std::array<std::vector<uint8_t>, 4> planes{};
  std::array<size_t, 4> planeStride{};
  std::array<bool, 4> planeDone{};

  int quantCount = 0;
  std::array<std::array<uint16_t, 64>, 4> quant{};
  std::array<InverseBlockTables, 4> dequant{};  // DCT scale folded in
  std::array<HuffmanDecodeTable, 4> dcTables{};
  std::array<HuffmanDecodeTable, 4> acTables{};
  bool seenDQT = false, seenDHT = false;

  int restartInterval = 0;
  int restartCountdown = 1;
  int restartNumber = 0;

  int hMax = 1, vMax = 1;
  int mcusPerRow = 0;
  int rowsDelivered = 0;
  int lineGroup = 0, rowInGroup = 0;
  int bandIndex = 0;
  long blocksDecoded = 0;

  // Entropy-coded bits, left-aligned: the next bit is bit 63.
  uint64_t bitAccumulator = 0;
  int bitCount = 0;
  bool bitsStopped = false;  // a marker or the source's end was met
  int stopMarker = -1;       // the marker met, or -1 for the source's end

  // The coefficients of the blocks of a few MCUs (natural order, zero between
  // uses) and whether each has AC terms, before they go through the transform.
  std::vector<uint32_t> coefficients;
  std::vector<uint8_t> withAC;
  std::vector<uint8_t> outputRow;
  // The next row when it was made together with this one (nextRowReady).
  std::vector<uint8_t> previousRow;
  bool nextRowReady = false;
  std::unique_ptr<DecoderColourTables> colourTables;
};

// Block decoding (one band of the scan into the band buffers).
void BuildHuffmanDecodeTable(HuffmanDecodeTable& table, bool ac);
void BuildDequantTable(const std::array<uint16_t, 64>& quant, InverseBlockTables& out);
void DecodeBand(JPEGDecoderState& d);
// Separate scans: the band's rows of a scan into the planes, and the bands of
// the output from the planes.
void KeepBandInPlanes(JPEGDecoderState& d);
void TakeBandFromPlanes(JPEGDecoderState& d);
// The marker reader's source access (JPEGDecoder.cpp).
int16_t DecoderNextByte(JPEGDecoderState& d);
int ReadNextMarker(JPEGDecoderState& d);
// One output row from the band buffers (JPEGDecoderOutput.cpp).
void SetUpDecoderOutput(JPEGDecoderState& d);
void MakeOutputRow(JPEGDecoderState& d);
