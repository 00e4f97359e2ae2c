#pragma once
// A list of colours the user keeps (the swatches) and the swatch stream that
// carries it in '8BCO' files, in the preferences and in the default-swatches
// resource: an optional version word (1), a count, then the colours as they
// store themselves (10 bytes each). Plain colour tables ('8BCT': red, green,
// blue bytes) can be read into a list too.
#include <cstdint>
#include <vector>

#include "color/ColorValue.h"

class TStreamReader;
class TStreamWriter;

constexpr int32_t kMaxSwatches = 4096;
constexpr uint16_t kSwatchStreamVersion = 1;
// The bytes of a raw colour table read at most: 4096 colours.
constexpr int32_t kRawColorTableLimit = 12288;

class TSwatchList {
 public:
  int32_t Count() const { return int32_t(colours_.size()); }
  void Reserve(int32_t count);
  // Index 0 appends; otherwise the colour goes before the entry at the
  // (1-based) index. Refused, without a failure, once the list is full.
  bool Insert(int32_t index, const TColorValue& colour);
  void Replace(int32_t index, const TColorValue& colour);
  void Delete(int32_t index);
  void Clear() { colours_.clear(); }
  // Index 0 or less, or past the end: the colour of no space (-1).
  TColorValue Get(int32_t index) const;
  bool IsFull() const { return Count() >= kMaxSwatches; }

 private:
  std::vector<TColorValue> colours_;
};

// Reads a swatch stream into the list (appending). With the version word, a
// version other than 1 raises 40486. Colours that do not read correctly
// (40466, 40456) are skipped; other failures pass on.
void ReadSwatchList(TStreamReader& reader, TSwatchList& list, bool withVersion);
void WriteSwatchList(TStreamWriter& writer, const TSwatchList& list, bool withVersion);
// Red, green, blue byte triples, as many as the stream holds up to 4096;
// fewer than 3 bytes fail with -39.
void ReadRawColorTable(TStreamReader& reader, TSwatchList& list);
// A swatch stream (with its version) as a 256-entry table: 256 red bytes,
// then 256 green, then 256 blue; entries past the colours read stay black.
void ReadColorTableFromStream(TStreamReader& reader, uint8_t table[768]);
