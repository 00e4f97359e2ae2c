#pragma once
// Offscreen ports: drawing ports on memory device contexts over bitmaps of a
// chosen depth, optionally with a pixel buffer that mirrors the bitmap; and
// the drawing layer's shut-down.
#include <cstdint>

#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

// depth 0: the display's. Answers 0, or -1 with nothing left allocated.
// The pixels start black.
int16_t NewOffscreenPort(DrawingPort*& out, int16_t depth, const ShortRect& rect, ColorTable* table);
void DisposeOffscreenPort(DrawingPort* port);
void AllocateOffscreenPixels(DrawingPort* port);
void ReadPortBitmapBits(DrawingPort* port);
void WritePortBitmapBits(DrawingPort* port);
void ReadCurrentPortBits(DrawingPort*& out);
void SyncOffscreenPortBits(DrawingPort* port);
void SetOriginInPort(DrawingPort* port, int16_t h, int16_t v);
inline PortPixelRecord* GetPortPortPixelsHandle(DrawingPort* port) { return port->pixels; }
inline PortPixelRecord* GetPortPixelStorage(DrawingPort* port) { return port->pixels; }
inline void* GetPortPixelBase(DrawingPort* port) { return port->pixels->baseAddress; }
inline struct PortRegion* NullPortRegion() { return nullptr; }
inline bool AlwaysTrue() { return true; }
inline void EmptyPortHook(void*) {}

// Ends the drawing layer: the desktop port, the palettes, the shared regions
// and bitmaps, and the transfer's record.
void ShutdownDrawing();
