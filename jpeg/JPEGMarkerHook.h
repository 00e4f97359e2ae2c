#pragma once
// The decoder hands every application and comment segment (other than the
// colour-transform marker) to the JPEG reader being read, if any.
#include <cstdint>

void DeliverJPEGMarker(const uint8_t* data, uint8_t marker, int32_t count);
