/*
 * Turns the save options of an EPS file into the 6 bytes of their image resource and into the
 * 1-based items of the dialog's pop-ups, and back. The item tables are indexed by value: ItemOf
 * reads them forward, ValueOf searches them backward, and the functions at the end only choose the
 * table. Values out of range fall back to a default and raise nothing.
 */
#include "formats/eps/EPSOptions.h"

#include <array>

namespace {

// Items of each value; the pop-ups' separators have none.
constexpr std::array<int16_t, 6> kPreviewItems = {1, 3, 4, 6, 7, 8};
constexpr std::array<int16_t, 6> kEncodingItems = {1, 2, 4, 5, 6, 7};
constexpr std::array<int16_t, 4> kDCSItems = {1, 3, 4, 5};

// Preview kind 3 gives item 6, and ValueOf turns item 6 back into 3. A value outside the table
// gives item 1, the first entry of all three tables.
template <size_t N>
int16_t ItemOf(const std::array<int16_t, N>& items, int32_t value) {
  return value >= 0 && size_t(value) < N ? items[size_t(value)] : int16_t(1);
}

template <size_t N>
uint8_t ValueOf(const std::array<int16_t, N>& items, int16_t item) {
  for (size_t i = 0; i < N; ++i)
    if (items[i] == item) return uint8_t(i);
  return 0;
}

uint8_t Flag(uint8_t byte) { return byte != 0 ? 1 : 0; }

}  // namespace

void EPSOptionsToResource(const EPSOptions& options, uint8_t bytes[kEPSOptionsResourceSize]) {
  // Both tables are indexed by preview kind: kind 4 gives format 2 and depth 1, which
  // EPSOptionsFromResource reads as kind 4 again.
  static constexpr uint8_t kFormat[6] = {0, 1, 1, 2, 2, 2};
  static constexpr uint8_t kDepth[6] = {0, 0, 1, 0, 1, 2};
  const size_t kind = options.previewKind < 6 ? options.previewKind : 0;
  bytes[0] = kFormat[kind];
  bytes[1] = kDepth[kind];
  bytes[2] = Flag(options.includeScreens);
  bytes[3] = Flag(options.includeTransfer);
  bytes[4] = Flag(options.transparentWhites);
  bytes[5] = options.dcsMode;
}

// The encoding has no byte in the resource, so it keeps its value here. A format above 2 is read
// like 2.
void EPSOptionsFromResource(std::span<const uint8_t> bytes, ImageMode mode, EPSOptions& options) {
  if (bytes.size() < size_t(kEPSOptionsResourceSize)) return;
  const uint8_t format = bytes[0], depth = bytes[1];
  if (format == 0)
    options.previewKind = kEPSNoPreview;
  else if (format == 1)
    options.previewKind = depth != 0 ? kEPSTIFF8BitPreview : kEPSTIFF1BitPreview;
  else if (depth == 2)
    options.previewKind = kEPSPICTJPEGPreview;
  else
    options.previewKind = depth != 0 ? kEPSPICT8BitPreview : kEPSPICT1BitPreview;
  if (mode == kModeBitmap) {
    options.transparentWhites = Flag(bytes[4]);
  } else {
    options.includeScreens = Flag(bytes[2]);
    options.includeTransfer = Flag(bytes[3]);
  }
  // A DCS mode the writer does not know is a single file.
  if (mode == kModeCMYK) options.dcsMode = bytes[5] <= kEPSDCSColorComposite ? bytes[5] : uint8_t(kEPSSingleFile);
}

int16_t EPSPreviewItem(int32_t kind) { return ItemOf(kPreviewItems, kind); }
int16_t EPSEncodingItem(int32_t encoding) { return ItemOf(kEncodingItems, encoding); }
int16_t EPSDCSItem(int32_t mode) { return ItemOf(kDCSItems, mode); }
uint8_t EPSPreviewOfItem(int16_t item) { return ValueOf(kPreviewItems, item); }
uint8_t EPSEncodingOfItem(int16_t item) { return ValueOf(kEncodingItems, item); }
uint8_t EPSDCSOfItem(int16_t item) { return ValueOf(kDCSItems, item); }
