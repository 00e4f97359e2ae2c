#pragma once
// PICT pictures for the tests: documents written as pictures and read back,
// and a builder of small pictures of our own making, big-endian.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/pict/PICTFormat.h"
#include "formats/pict/PICTReader.h"
#include "formats/pict/PICTWriter.h"
#include "tests/formats/TIFFTestSupport.h"
#include "toolbox/EngineServices.h"

namespace picttest {

using Bytes = std::vector<uint8_t>;

// Bytes of a picture, big-endian.
struct PictBytes {
  Bytes b;
  PictBytes& Byte(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  PictBytes& Word(uint32_t v) { return Byte(v >> 8).Byte(v); }
  PictBytes& Long(uint32_t v) { return Word(v >> 16).Word(v); }
  PictBytes& Rect(int top, int left, int bottom, int right) {
    return Word(uint32_t(top)).Word(uint32_t(left)).Word(uint32_t(bottom)).Word(uint32_t(right));
  }
  PictBytes& Append(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // A zero byte when the size is odd: word opcodes start at even offsets.
  PictBytes& Align() {
    if (b.size() % 2 != 0) b.push_back(0);
    return *this;
  }
};

// An 8-bit indexed pixel map (opcode 0x90, rows unpacked) of the rows given
// (width bytes each), with its table of grey levels or colours.
struct IndexedMap {
  uint16_t opcode = 0x90;
  int32_t seed = 0;
  int16_t pixelSize = 8;
  int height = 2, width = 4;
  int rowBytes = 4;
  std::vector<std::array<uint8_t, 3>> table;
  Bytes rows;
  int sourceTop = 0, sourceLeft = 0;
  // The destination; empty: the bounds.
  int destination[4] = {0, 0, 0, 0};
  int16_t hResolution = 72;
  uint16_t transferMode = 0;
};

inline Bytes IndexedMapBytes(const IndexedMap& m) {
  PictBytes p;
  p.Word(m.opcode).Word(0x8000 | uint32_t(m.rowBytes)).Rect(0, 0, m.height, m.width);
  p.Word(0).Word(0).Long(0).Long(uint32_t(m.hResolution) << 16).Long(uint32_t(m.hResolution) << 16);
  p.Word(0).Word(uint32_t(m.pixelSize)).Word(1).Word(uint32_t(m.pixelSize)).Long(0).Long(0).Long(0);
  p.Long(uint32_t(m.seed)).Word(0).Word(uint32_t(m.table.size() - 1));
  for (size_t i = 0; i < m.table.size(); ++i) {
    p.Word(uint32_t(i));
    for (uint8_t c : m.table[i]) p.Word(c * 257u);
  }
  p.Rect(m.sourceTop, m.sourceLeft, m.height, m.width);
  if (m.destination[2] > m.destination[0]) {
    p.Rect(m.destination[0], m.destination[1], m.destination[2], m.destination[3]);
  } else {
    p.Rect(m.sourceTop, m.sourceLeft, m.height, m.width);
  }
  p.Word(m.transferMode);
  p.Append(m.rows);
  return p.b;
}

// A version-2 picture (standard header, no resolution) of the frame with
// the opcodes given, each at an even offset; zero bytes before the version
// opcode when asked.
inline Bytes Picture(int frameHeight, int frameWidth, const std::vector<Bytes>& opcodes, int zeros = 1) {
  PictBytes p;
  p.Word(0).Rect(0, 0, frameHeight, frameWidth);
  for (int i = 0; i < zeros; ++i) p.Byte(0);
  p.Byte(0x11).Byte(0x02).Byte(0xFF).Align();
  p.Word(0x0C00).Word(0xFFFF).Word(0xFFFF).Long(0).Long(0).Long(0).Long(0).Long(0);
  for (const Bytes& opcode : opcodes) p.Align().Append(opcode);
  p.Align().Word(0x00FF);
  return p.b;
}

class PICTDocumentTest : public tifftest::TIFFDocumentTest {
 protected:
  void SetUp() override {
    TIFFDocumentTest::SetUp();
    GetEngineServiceHooks().showAlertChecked = [this](int16_t alert) {
      alerts_.push_back(alert);
      return alertAnswer_;
    };
  }
  void TearDown() override {
    GetEngineServiceHooks().showAlertChecked = nullptr;
    GetEngineServiceHooks().getProperty = nullptr;
    TIFFDocumentTest::TearDown();
  }

  Bytes WritePict(TImageDocument& document, PICTWriterState state = {}) {
    Bytes bytes;
    auto caught = CatchAnyFailure([&] {
      bytes = WrittenBytes([&](TStreamWriter& writer) { WritePICT(state, document, writer); });
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return bytes;
  }
  // The error a write raises, or 1.
  ErrorCode WriteError(TImageDocument& document, PICTWriterState state = {}) {
    MemoryHandle handle = NewMemoryHandle(0);
    TStreamWriter* writer = NewHandleWriteStream(handle);
    auto caught = CatchAnyFailure([&] { WritePICT(state, document, *writer); });
    writer->Free();
    DisposeMemoryHandle(handle);
    return caught.raised ? caught.error : ErrorCode(1);
  }
  // Reads the picture into a new document; the error raised, or 1 for none.
  ErrorCode ReadPict(const Bytes& picture, TImageDocument*& document, PICTReadResult* result = nullptr) {
    document = NewDocument();
    PICTReadResult own;
    CaughtFailure caught =
        ReadBytesWith(picture, [&](TStreamReader& reader) { ReadPICT(result ? *result : own, *document, reader); });
    return caught.raised ? caught.error : ErrorCode(1);
  }
  // The colours of an indexed document's pixels, red, green, blue each.
  static Bytes IndexedColours(const TImageDocument& document) {
    Bytes colours;
    for (uint8_t index : Pixels(document, 0))
      for (int c = 0; c < 3; ++c) colours.push_back(document.ColorTable()[size_t(256 * c + index)]);
    return colours;
  }

  int alertAnswer_ = 1;
};

}  // namespace picttest
