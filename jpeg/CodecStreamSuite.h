#pragma once
// The codec's entries as the 'strm' suite of the pixel routine table, where
// plug-ins that ask for the suite by its code find them.
#include "jpeg/CodecStreamEntries.h"
#include "pixels/RoutineTable.h"

namespace strm {
using Ascii85EncodeOpen = RoutineSlot<Suite::kStream, 0, CodecByteStream*(CodecByteStream*)>;
using Ascii85EncodeClose = RoutineSlot<Suite::kStream, 1, int32_t(CodecByteStream*)>;
using Ascii85DecodeOpen = RoutineSlot<Suite::kStream, 2, CodecByteStream*(CodecByteStream*)>;
using Ascii85DecodeClose = RoutineSlot<Suite::kStream, 3, void(CodecByteStream*)>;
using JPEGEncodeOpen =
    RoutineSlot<Suite::kStream, 4, CodecByteStream*(CodecByteStream*, const JPEGEncodeParams*)>;
using JPEGEncodeClose = RoutineSlot<Suite::kStream, 5, void(CodecByteStream*)>;
using JPEGDecodeOpen =
    RoutineSlot<Suite::kStream, 6, CodecByteStream*(CodecByteStream*, uint16_t*, uint16_t*, int16_t*)>;
using JPEGDecodeClose = RoutineSlot<Suite::kStream, 7, void(CodecByteStream*)>;
}  // namespace strm

// Fills the eight cells; the JPEG layer's start-up calls it.
void InstallCodecStreamRoutines();
