#pragma once
// Text drawn in the font selected into a device context: the reference point
// is the top-left of the character cell; the background of the cells is
// filled in the background colour when the mode is OPAQUE.
#include "platform/gdi/Font.h"

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// dx: the advance of each character (null: the font's).
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx);
// Lines broken at line ends (and at spaces with DT_WORDBREAK), aligned in the
// rectangle; with DT_CALCRECT nothing is drawn and the rectangle's right and
// bottom are set to what the text needs. Answers the height of the text.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);
