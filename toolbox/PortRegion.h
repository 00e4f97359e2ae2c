#pragma once
// Regions of the drawing layer: a GDI region with its bounding box, in the
// local coordinates of the port that uses it.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

constexpr int16_t kRectRegionSize = 10;
constexpr int16_t kComplexRegionSize = 12;
constexpr int16_t kLiveRegionTag = 9094;

struct PortRegion {
  int16_t size = kRectRegionSize;  // 10 rectangular, 12 complex
  ShortRect box;
  HRGN region = nullptr;
  int16_t tag = 0;  // kLiveRegionTag while alive
};

PortRegion* NewPortRegion();
PortRegion* NewPortRegionOrFail();  // raises -108 when none can be made
void DisposePortRegion(PortRegion* region);
// Disposes a live region and answers null; anything else comes back unchanged.
PortRegion* ReleasePortRegion(PortRegion* region);
bool IsPortRegionEmpty(const PortRegion* region);
void SetPortRegionToRect(PortRegion* region, const ShortRect& rect);
void SetRegionToInsetBox(PortRegion* region, int16_t dh, int16_t dv);
void ClearPortRegion(PortRegion* region);
void OffsetPortRegion(PortRegion* region, int16_t dh, int16_t dv);
void CopyPortRegion(const PortRegion* source, PortRegion* destination);
void UnitePortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result);
void IntersectPortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result);
void SubtractPortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result);
// point: v in the low word, h in the high word.
bool IsPointInPortRegion(uint32_t point, const PortRegion* region);
bool DoesRectMeetRegion(const ShortRect& rect, const PortRegion* region);
// Re-reads the size word and box after the GDI region changed.
void RefreshPortRegion(PortRegion* region);

// Drawing with regions on the current port.
void FillPortRegionWithPattern(const PortRegion* region, const PortPattern& pattern);
void FramePortRegion(const PortRegion* region);
void InvalidatePortRegion(PortRegion* region);
void InvalidatePortShortRect(const ShortRect& rect);

// Clipping to the current port: the rectangle within the bounding boxes of
// its clip region and then its visible region (a result without area becomes
// all zeros); a region cut to the visible region, or to the clip region and
// then the visible region. Without a current port nothing changes.
void ClipRectToPortRegions(ShortRect& rect);
void ClipRegionToPortVisible(PortRegion* region);
void ClipRegionToPortRegions(PortRegion* region);
