#pragma once
// State of one open JPEG encoder, shared by the set-up and row pipeline, the
// block coder and the colour conversion.
#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/CodecByteStream.h"
#include "jpeg/JPEGDCT.h"
#include "jpeg/JPEGQuantise.h"

struct HuffmanEncodeTable {
  std::array<uint8_t, 17> counts{};  // [1..16], as written in DHT
  std::vector<uint8_t> symbols;
  std::array<uint32_t, 256> codeAndLength{};  // code << 8 | length (0: the symbol has no code)
  // For each symbol, its code with room below for the extra bits of its size
  // (the low four bits of the symbol), << 8 | length + size (0: no code).
  std::array<uint64_t, 256> withExtraRoom{};
};

struct EncoderComponent {
  int h = 1, v = 1;
  int quantTable = 0;
  int huffTable = 0;
  uint32_t predictor = 0;
  std::vector<uint8_t> band;  // 8 V rows plus Vmax - V spare rows
  size_t stride = 0;
  int samplesPerRow = 0;
  int lastBlockStart = 0;  // first sample of the last block holding samples
  int lastBlockReal = 0;   // real samples in it (0: full)
  bool isMax = false;
};

// MCUs whose blocks go through the transform together before their codes are sent.
inline constexpr int kMCUsCodedTogether = 8;

// One block to be coded, in the order of the scan, with its component's code tables.
struct BlockToCode {
  const CodedBlock* block;
  EncoderComponent* component;
  const HuffmanEncodeTable* dc;
  const HuffmanEncodeTable* ac;
  bool beyondEdge;
  bool startsMCU;
};

struct JPEGEncoderState {
  CodecByteStream* target = nullptr;
  std::vector<uint8_t> markerBytes;
  int columns = 0, rows = 0, colours = 0;
  size_t rowBytes = 0;
  bool blend = false;
  int transform = 0;
  int32_t quality = 0;  // 16.16
  int quantMax = 85;
  std::array<EncoderComponent, 4> comp{};
  int hMax = 1, vMax = 1;
  int mcusPerRow = 0;
  int restartInterval = 0, restartCountdown = 0, restartNumber = 0;
  int app14Flags0 = 0;

  int quantCount = 1;
  std::array<std::array<uint8_t, 64>, 2> quantWritten{};  // zigzag, as in DQT
  std::array<std::array<int32_t, 64>, 2> quantiser{};     // zigzag, DCT scale folded in
  std::array<std::array<int32_t, 64>, 2> threshold{};
  std::array<std::array<uint32_t, 64>, 2> thresholdNatural{};  // the same in natural order
  // Division by 2 x quantiser as a product (natural order).
  std::array<NaturalQuantiser, 2> natural{};
  std::array<ForwardBlockTables, 2> forward{};  // the same for the block kernel
  int huffCount = 1;
  std::array<HuffmanEncodeTable, 2> dc{}, ac{};

  std::vector<uint8_t> inputRow;  // one row
  int rowsReceived = 0;
  int lineGroup = 0, rowInGroup = 0;
  int bandFirstRow = 0;
  long blocksCoded = 0;
  std::vector<CodedBlock> codedBlocks;  // the blocks of a few MCUs, before their codes are sent
  // The blocks of each group of kMCUsCodedTogether MCUs of a band, in the
  // order of the scan: the same in every band (made with the first).
  std::vector<BlockToCode> scanOrder;
  std::vector<size_t> groupStarts;  // where each group's blocks start in scanOrder, and the end
  int state = 0;  // 0 opened, 1 coding, 2 all rows received
  bool rowsTakenDirectly = false;  // rows came straight from the caller (JPEGEncodeRows)

  // Pending output bits: the low bitCount bits (those above them are stale;
  // whole bytes go out 8 at a time).
  uint64_t bits = 0;
  int bitCount = 0;
};

// Tables (JPEGEncoderTables.cpp).
void SetUpQuantTables(JPEGEncoderState& e);
void SetUpHuffmanTables(JPEGEncoderState& e);
void BuildHuffmanEncodeTable(HuffmanEncodeTable& t, bool ac);
void FoldDCTScale(JPEGEncoderState& e);
// Block coding (JPEGBlockEncoder.cpp).
void CodeBand(JPEGEncoderState& e);
void PutBits(JPEGEncoderState& e, uint32_t code, int length);
void FlushBitsToByte(JPEGEncoderState& e);
void PutMarkerByte(JPEGEncoderState& e, int byte);
// Colour conversion of a row at `in` into the band buffers
// (JPEGEncoderColor.cpp), which reads nothing after the row: the last pixel
// of an odd row whose chrominance takes pixel pairs stands for its pair alone.
void ConvertInputRow(JPEGEncoderState& e, const uint8_t* in);
void CompleteLastBand(JPEGEncoderState& e, const uint8_t* in);
