#pragma once
// The property suite of the host record (version 1, two procedures): a
// module asks for a property named by (signature, key, index) and gets a
// value or a new handle (texts). Signature "8RUZ" answers facts about the
// current document and the preferences; every other question goes to the
// host property query through the routine table.
//
//   key    answer
//   bndH   the document's horizontal big-nudge distance, 16.16 pixels
//   bndV   the vertical one (both can be set)
//   intp   the interpolation preference + 1
//   mode   the image mode as modules number it (16-bit grey 10, RGB 11)
//   nmch   handle: the name of channel `index` (the characters only)
//   nuch   the number of channels modules see
//   rulr   the ruler-units preference
//
// Values are pointer-wide, since the host property query answers
// addresses too.
#include <cstdint>

struct MemoryHandleRecord;

// A property the host does not know.
constexpr int16_t kPropertyNotDefined = -30901;

namespace property_suite {
// (signature, key, index, value out or null, handle out or null) -> error
using GetProperty = int16_t (*)(uint32_t signature, uint32_t key, int32_t index, intptr_t* value,
                                MemoryHandleRecord** handle);
// (signature, key, index, value, handle) -> error
using SetProperty = int16_t (*)(uint32_t signature, uint32_t key, int32_t index, intptr_t value,
                                MemoryHandleRecord* handle);
}  // namespace property_suite

// The modes as modules see them beside the document's own.
constexpr int16_t kModuleModeGray16 = 10;
constexpr int16_t kModuleModeRGB16 = 11;

void FillPropertySuite();
