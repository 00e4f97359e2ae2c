#pragma once
// Texts of memory and file sizes: kilobytes below 1024 K, else megabytes with
// two or one decimal.
#include <cstdint>

#include "toolbox/CountedString.h"

// "1K" for 1 byte, "1.00M" for 1,048,575 bytes, "15.0M" for 15 MB (with the
// plain unit texts and a point as the decimal separator).
CountedString FormatByteSize(uint64_t bytes);
