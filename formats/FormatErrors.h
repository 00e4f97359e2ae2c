#pragma once
// The error codes the file formats raise (with message number 0; the code
// selects the message).
#include "toolbox/ErrorCodes.h"

// A continuation part of a multi-part file opened by itself.
constexpr ErrorCode kContinuationFileError = ErrorCode(uint16_t(40436));
// An unknown signature, or a part file that does not end on a row.
constexpr ErrorCode kUnknownSignatureError = ErrorCode(uint16_t(40446));
// A damaged file: lengths, counts, rectangles, kinds out of their bounds.
constexpr ErrorCode kDamagedFileError = ErrorCode(uint16_t(40486));
// An empty file.
constexpr ErrorCode kEmptyFileError = ErrorCode(uint16_t(40496));
