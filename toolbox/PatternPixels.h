#pragma once
// Colour pixel patterns ('ppat' resources): a pixel record with its colour
// table and pixels, drawn as a DIB pattern brush, or as whole tiles where
// the system cannot make brushes larger than 8 x 8.
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

struct PixelPatternRecord {
  int16_t kind = 0;
  PortPixelRecord* pixels = nullptr;  // owned, with its colour table
  std::vector<uint8_t> data;
  int32_t word1 = 0;
  int16_t word2 = 0;
  int32_t word3 = 0;
  HBRUSH brush = nullptr;  // made on first fill
};

struct PatternDescriptor {
  int16_t number = 0;
  uint8_t flag = 0;
  int16_t kind = 0;
  Rgb48Color color;
};

PixelPatternRecord* NewPixelPatternRecord();
// From the bytes of a 'ppat' resource (big-endian); null when they do not
// hold a whole pattern.
PixelPatternRecord* PixelPatternFromBytes(const uint8_t* bytes, size_t size);
// From the first resource library; null when missing.
PixelPatternRecord* LoadPixelPattern(int16_t id);
void FillRectWithPixelPattern(const ShortRect& rect, PixelPatternRecord* pattern);
void DeletePixelPatternBrush(PixelPatternRecord* pattern);
void DisposePixelPattern(PixelPatternRecord* pattern);
// Systems that cannot make pattern brushes larger than 8 x 8 (Win32s and
// Windows 95) tile large patterns instead.
void SetLargePatternsAsTiles(bool tiles);

void ReverseBytes(void* address, int32_t count);
uint16_t SwapShortBytes(uint16_t value);
uint32_t SwapLongBytes(uint32_t value);
void InitPatternRecord(PatternDescriptor& descriptor, int16_t number, uint8_t flag, int16_t kind,
                       const Rgb48Color& color);
