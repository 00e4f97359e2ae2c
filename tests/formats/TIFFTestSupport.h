/*
 * Builds small TIFF files in memory, takes the directory of a file apart again, and runs documents
 * through the TIFF reader and writer as byte vectors. BuildTIFF and ParseTIFF follow the same
 * layout rules: a 12-byte entry holds values of up to four bytes itself and otherwise the offset
 * of where they lie. The fixture keeps each document it makes until TearDown, and notes alerts
 * instead of showing them. Failures raised while reading or writing are caught here, so tests see
 * an error code or a failed expectation.
 */
#pragma once
// TIFF files for the tests: a builder of small files from a list of tags, a
// parser of the directory of a written file, and documents over a virtual
// memory to read into and write from.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/color/StreamBytes.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace tifftest {

using Bytes = std::vector<uint8_t>;

struct Tag {
  uint16_t tag;
  uint16_t type;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
  // A RATIONAL takes two items, numerator then denominator, so {72, 1} is one value; the other
  // types take one item per value.
  std::vector<uint32_t> values;
};

// Where a built file's pixel data starts.
constexpr uint32_t kDataAt = 2048;

// Stores the low size bytes of value, growing the vector with zeros when needed, so fields can be
// written in any order. For 42 in two bytes, little gives 2A 00 and big gives 00 2A.
inline void Put(Bytes& out, size_t at, uint32_t value, int size, bool little) {
  if (out.size() < at + size_t(size)) out.resize(at + size_t(size));
  for (int i = 0; i < size; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * (little ? i : size - 1 - i)));
}

// A file with one directory of the tags (in the order given) and the data
// at kDataAt.
inline Bytes BuildTIFF(bool little, const std::vector<Tag>& tags, const Bytes& data) {
  Bytes out;
  out.push_back(little ? 'I' : 'M');
  out.push_back(little ? 'I' : 'M');
  Put(out, 2, 42, 2, little);
  Put(out, 4, 8, 4, little);
  Put(out, 8, uint32_t(tags.size()), 2, little);
  // Values too long for their entry start after the header (8), the entry count (2), the entries
  // and the next-directory offset (4): with 10 tags, at 134.
  size_t values = 8 + 2 + 12 * tags.size() + 4;
  // A zero next-directory offset ends the chain of directories.
  Put(out, values - 4, 0, 4, little);
  for (size_t k = 0; k < tags.size(); ++k) {
    const Tag& t = tags[k];
    const int size = t.type == 3 ? 2 : t.type == 4 ? 4 : t.type == 5 ? 4 : 1;
    // The count field counts whole values, so a RATIONAL's pair of items counts once.
    const uint32_t count = uint32_t(t.type == 5 ? t.values.size() / 2 : t.values.size());
    const size_t entry = 10 + 12 * k;
    Put(out, entry, t.tag, 2, little);
    Put(out, entry + 2, t.type, 2, little);
    Put(out, entry + 4, count, 4, little);
    size_t at = entry + 8;
    // Clearing the field first leaves zeros behind a value shorter than four bytes, which sits at
    // the field's start in either byte order.
    Put(out, at, 0, 4, little);
    // Two SHORTs fill the four bytes and stay in the entry; three need six bytes, so the field
    // gets their offset instead.
    if (t.values.size() * size_t(size) > 4) {
      Put(out, at, uint32_t(values), 4, little);
      at = values;
      // The next values start at an even offset: five bytes take up six.
      values += (t.values.size() * size_t(size) + 1) & ~size_t(1);
    }
    for (uint32_t v : t.values) {
      Put(out, at, v, size, little);
      at += size_t(size);
    }
  }
  // The values must end before the pixel data, since the resize below would cut off whatever lies
  // past kDataAt. The fixed start lets a caller name strip offsets without knowing the directory's
  // size.
  EXPECT_LE(values, kDataAt);
  out.resize(kDataAt, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The directory of a file: tag -> (type, values).
struct ParsedTag {
  uint16_t type = 0;
  uint32_t count = 0;
  // Read as one four-byte number even when it holds shorter values: a single SHORT 3 shows as 3 in
  // a little-endian file but as 0x00030000 in a big-endian one.
  uint32_t field = 0;  // the raw value field
  std::vector<uint32_t> values;
};
// Reads the first directory only, and does not check the 42. An offset outside the file makes at()
// throw instead of reading stray memory.
inline std::map<uint16_t, ParsedTag> ParseTIFF(const Bytes& file) {
  const bool little = file.at(0) == 'I';
  auto get = [&](size_t at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint32_t(file.at(at + size_t(i))) << (8 * (little ? i : size - 1 - i));
    return v;
  };
  std::map<uint16_t, ParsedTag> tags;
  const size_t directory = get(4, 4);
  const uint32_t n = get(directory, 2);
  for (uint32_t k = 0; k < n; ++k) {
    const size_t entry = directory + 2 + 12 * k;
    ParsedTag t;
    t.type = uint16_t(get(entry + 2, 2));
    t.count = get(entry + 4, 4);
    t.field = get(entry + 8, 4);
    const int size = t.type == 3 ? 2 : t.type == 4 ? 4 : t.type == 5 ? 4 : 1;
    const uint32_t items = t.type == 5 ? t.count * 2 : t.count;
    // The product is formed in 64 bits so that a large count cannot wrap round and pass for an
    // inline value.
    size_t at = uint64_t(items) * uint32_t(size) > 4 ? t.field : entry + 8;
    for (uint32_t i = 0; i < items; ++i, at += size_t(size)) t.values.push_back(get(at, size));
    tags[uint16_t(get(entry, 2))] = t;
  }
  return tags;
}

class TIFFDocumentTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    InstallTIFFStripRoutines();
    // Alerts are answered with 1 at once and their numbers kept for the test. The lambda holds
    // this, so TearDown has to remove it before the fixture goes away.
    GetDocumentServices().runAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
      return 1;
    };
  }
  void TearDown() override {
    GetDocumentServices().runAlert = nullptr;
    for (TImageDocument* document : documents_) document->Free();
    PlaneTest::TearDown();
  }

  // The fixture frees the document in TearDown; a test must not free it itself.
  TImageDocument* NewDocument() {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    return document;
  }
  // A document of the mode with noise in every channel.
  TImageDocument* NoiseDocument(ImageMode mode, int16_t channels, int32_t height, int32_t width, int16_t depth,
                                uint32_t seed) {
    TImageDocument* document = NewDocument();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->InitializeImage(height, width, mode, depth, 72 << 16, channels, false);
                 }).raised);
    // The same seed gives the same pixels and color table on each run.
    std::mt19937 random(seed);
    for (int16_t i = 0; i < channels; ++i) {
      TTiledPlane& plane = *document->GetChannelRef(i);
      Samples rows(size_t(RowBytes(plane, plane.Bounds())) * size_t(height));
      for (uint8_t& b : rows) b = uint8_t(random());
      SetRows(plane, plane.Bounds(), rows);
    }
    for (size_t i = 0; i < 768; ++i) document->ColorTable()[i] = uint8_t(random());
    return document;
  }

  // If the writer raises, the expectation fails and the result stays empty, because the assignment
  // is never reached.
  Bytes Write(TImageDocument& document, const TIFFWriteParameters& parameters) {
    Bytes bytes;
    auto caught = CatchAnyFailure([&] {
      bytes = WrittenBytes([&](TStreamWriter& writer) { WriteTIFF(document, writer, parameters); });
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return bytes;
  }
  // Reads the file into a new document; the error raised, or 1 for none.
  ErrorCode Read(const Bytes& file, TImageDocument*& document) {
    // The document is set before reading, so the caller can look at it even after a failure. No
    // failure is reported as 1 because 0 is itself an error code that a raise can carry.
    document = NewDocument();
    CaughtFailure caught = ReadBytesWith(file, [&](TStreamReader& reader) { ReadTIFF(*document, reader, nullptr, true); });
    return caught.raised ? caught.error : ErrorCode(1);
  }
  static Samples Pixels(const TImageDocument& document, int16_t channel) {
    return Rows(*document.GetChannelRef(channel));
  }

  std::vector<int16_t> alerts_;
  std::vector<TImageDocument*> documents_;
};

}  // namespace tifftest
