#pragma once
// The state the conversion suite's set slots keep for its kernels and for
// the display suite: pointers to the caller's tables, unless noted.
#include <cstdint>

struct ConversionState {
  const int16_t* linearise = nullptr;    // 256 values 0..4096
  const uint8_t* delinearise = nullptr;  // 4,097 bytes
  const int16_t* weights = nullptr;      // entries 3, 4, 5: P1, P2, P3 in 1/16384
  const int16_t* weightsKept[3] = {};    // stored, not read
  const uint8_t* finalGrayMap = nullptr;
  const uint8_t* displayGrayMap = nullptr;
  const uint8_t* channelMaps = nullptr;  // red, green, blue maps of 256
  uint8_t pixelByteMap[256] = {};        // a copy
  // Cleared whenever the channel maps or the display grey map change: the
  // display suite's two grey caches are rebuilt then.
  bool grayCacheValid[2] = {};
};

ConversionState& TheConversionState();
