#pragma once
// Fonts of this platform: logical fonts made from LOGFONT records and drawn
// with FreeType from the DejaVu faces. A face name that does not exist maps
// to the nearest DejaVu face (sans, serif or mono, by name and family).
// Glyphs are rendered one bit deep with the faces' own hinting, so pictures
// are the same on every run.
#include "platform/gdi/GdiTypes.h"

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight;  // < 0: character height (em) in pixels; > 0: cell height
  LONG lfWidth;   // average character width, 0 for the face's own
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

struct KERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  int iKernAmount;
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch).
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Font types handed to EnumFonts callbacks.
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data);

HFONT CreateFontIndirect(const LOGFONT* font);
// The LOGFONT a font was made from (stock fonts answer theirs); false for
// anything that is not a font.
BOOL GetLogFont(HGDIOBJ font, LOGFONT* out);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out);
// The selected font's character set (GetTextMetrics's tmCharSet), without
// making the font ready for drawing; DEFAULT_CHARSET without a device context.
int GetTextCharset(HDC dc);
int GetTextFace(HDC dc, int size, char* out);
// Width of the characters (advances) and the cell height.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* out);
inline BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* out) {
  return GetTextExtentPoint32(dc, text, count, out);
}
BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* out);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* out);
// Pairs of the selected font; with a null array the number of pairs.
DWORD GetKerningPairs(HDC dc, DWORD count, KERNINGPAIR* out);
// Each face once (face null) or each style of one face; the callback's zero
// answer stops the walk, and its last answer is returned.
int EnumFonts(HDC dc, const char* face, FONTENUMPROC proc, LPARAM data);
