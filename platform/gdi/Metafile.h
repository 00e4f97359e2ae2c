#pragma once
// Windows metafiles: a picture kept as the drawing calls that make it, in
// the standard record format (an 18-byte header, then records of a 32-bit
// size in words, a 16-bit function and 16-bit parameters, little-endian,
// ended by a record of function 0). Playing one makes its calls on a device
// context; the records of lines, shapes, text, pens, brushes, colours, modes
// and the window's origin and extent are played, others are passed over.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/gdi/GdiTypes.h"

struct HMETAFILE__;
using HMETAFILE = HMETAFILE__*;

// A metafile picture on the clipboard: its mapping mode, its size in that
// mode's units (not positive: no size asked for), the metafile.
struct METAFILEPICT {
  LONG mm = 0;
  LONG xExt = 0;
  LONG yExt = 0;
  HMETAFILE hMF = nullptr;
};

// A metafile from its bytes (copied); null when the header is not one.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// Copies the bytes (all of them when the buffer is null: answers the size).
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* out);
BOOL DeleteMetaFile(HMETAFILE metafile);
// Plays the records; the context's objects and state are put back afterwards.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

// Recording: the device context of a memory metafile (no file name; a name
// is not taken and answers null) keeps the mapping calls and StretchDIBits
// as records and draws nothing; CloseMetaFile ends it (the context is gone)
// and answers the metafile.
HDC CreateMetaFile(LPCSTR file);
HMETAFILE CloseMetaFile(HDC dc);
// For the calls that are recorded: whether the context records, and a record
// of a call (its parameter words, then any further bytes, padded to a word).
bool IsRecordingMetafile(HDC dc);
void RecordMetafileCall(HDC dc, uint16_t function, std::initializer_list<int> words, const void* extra = nullptr,
                        size_t extraBytes = 0);
// DeleteDC of a recording context drops what it recorded.
void DiscardMetafileRecording(HDC dc);

// Record functions.
constexpr uint16_t META_EOF = 0x0000;
constexpr uint16_t META_SETBKMODE = 0x0102;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_SETROP2 = 0x0104;
constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_DELETEOBJECT = 0x01F0;
constexpr uint16_t META_SETBKCOLOR = 0x0201;
constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr uint16_t META_SETWINDOWORG = 0x020B;
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
constexpr uint16_t META_LINETO = 0x0213;
constexpr uint16_t META_MOVETO = 0x0214;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_POLYGON = 0x0324;
constexpr uint16_t META_POLYLINE = 0x0325;
constexpr uint16_t META_ELLIPSE = 0x0418;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_TEXTOUT = 0x0521;
constexpr uint16_t META_STRETCHDIB = 0x0F43;
