#pragma once
// Reading and writing the pixels of bitmaps as bytes: the device-dependent
// form (GetBitmapBits, SetBitmapBits: rows of the bitmap's width bytes,
// word-aligned; 1 bit a pixel with bit 7 leftmost and a set bit white, 4 or
// 8 bits a palette index, 16 bits 5-5-5, 24 bits blue, green, red, 32 bits
// blue, green, red and a spare byte) and the device-independent form
// (GetDIBits, SetDIBits: rows padded to 4 bytes, bottom-up for a positive
// height and top-down for a negative one, with a colour table, palette
// indices (DIB_PAL_COLORS) or bit-field masks). Indices are indices into
// the palette selected in the context the bitmap is selected into (the
// system palette when none).
#include "platform/gdi/GdiTypes.h"

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
// Scan lines count from the first row of the DIB (the bottom row of a
// bottom-up one). Answer: the number of scan lines copied, 0 on failure.
// GetDIBits with null bits and a bit count of 0 fills in the header only.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Device escapes: QUERYESCSUPPORT (the input is the 32-bit escape number)
// and QUERYDIBSUPPORT (the input is a BITMAPINFO; the answer's bit 0 says
// the device takes it). Others answer 0 (not supported).
constexpr int QUERYESCSUPPORT = 8;
constexpr int QUERYDIBSUPPORT = 3073;
constexpr DWORD QDI_SETDIBITS = 1;
constexpr DWORD QDI_GETDIBITS = 2;
constexpr DWORD QDI_DIBTOSCREEN = 4;
constexpr DWORD QDI_STRETCHDIB = 8;
int ExtEscape(HDC dc, int escape, int inSize, const void* in, int outSize, void* out);
