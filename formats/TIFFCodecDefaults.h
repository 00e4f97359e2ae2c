#pragma once
// The default routines of the TIFF codec cells (see TIFFStripCoding.h); only
// the installer and the codecs' own files see them.
#include <cstdint>

int16_t DefaultDecompressTIFFStrip(const uint8_t* data, uint8_t* pixels, int32_t byteCount, int32_t rows,
                                   int32_t width, int16_t compression, int16_t predictor, int16_t photometric,
                                   int16_t planar, int16_t bits, int16_t channels, uint8_t* work);
bool DefaultDecodeCCITTRows(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t rows, int32_t width);
void DefaultLZWEncode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t* length, uint8_t* work);
bool DefaultLZWDecode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t outputSize, uint8_t* work);
