// Feeds arbitrary bytes to the calls that take device-independent bitmaps
// from their callers: pattern brushes, SetDIBits, StretchDIBits, GetDIBits
// and the DIB query escape. The first byte chooses the call (bits 1-3: the
// brush, SetDIBits, StretchDIBits, GetDIBits, the query, SetDIBits on an
// 8-bit bitmap) and the colour table's kind (bit 0: palette indices); four
// bytes of placement
// follow, then the packed bitmap. The header and colours and the bits are
// handed over in blocks of exactly the size the header gives them, as a
// careful caller does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Palette.h"
#include "platform/user/RectPainting.h"

namespace {

// A 16 x 16 bitmap of the given depth in a memory context with a palette.
struct Target {
  explicit Target(int depth) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(16, 16, 1, UINT(depth), nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    oldPalette = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  }
  ~Target() {
    SelectPalette(dc, oldPalette, FALSE);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  HPALETTE oldPalette;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 + sizeof(BITMAPINFOHEADER)) return 0;
  const UINT usage = (data[0] & 1) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  const int call = (data[0] >> 1) & 7;
  const auto* place = reinterpret_cast<const int8_t*>(data + 1);
  const std::vector<uint8_t> packed(data + 5, data + size);
  DibLayout layout;
  if (!ReadDibLayout(packed.data(), usage, layout)) return 0;
  const size_t infoBytes = size_t(layout.header.biSize) + layout.colorTableBytes;
  if (infoBytes > packed.size()) return 0;
  const std::vector<uint8_t> info(packed.begin(), packed.begin() + long(infoBytes));
  const std::vector<uint8_t> bits(packed.begin() + long(infoBytes), packed.end());
  const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
  const int height = layout.header.biHeight < 0 ? -layout.header.biHeight : layout.header.biHeight;
  // Whole rows the bits hold.
  const UINT rows = UINT(std::min<size_t>(bits.size() / layout.rowBytes, size_t(height)));
  Target target(call == 5 ? 8 : 32);
  switch (call) {
    case 0: {
      if (bits.size() < layout.bitsBytes) return 0;
      if (HBRUSH brush = CreateDIBPatternBrushPt(packed.data(), usage)) {
        const RECT box{0, 0, 16, 16};
        FillRect(target.dc, &box, brush);
        DeleteObject(brush);
      }
      break;
    }
    case 1:
    case 5:
      SetDIBits(target.dc, target.bitmap, UINT(uint8_t(place[0]) % 32), rows, bits.data(), bitmapInfo, usage);
      break;
    case 2:
      if (bits.size() < layout.bitsBytes) return 0;
      StretchDIBits(target.dc, place[0], place[1], place[2], place[3], place[1] / 4, place[0] / 4,
                    layout.header.biWidth, height, bits.data(), bitmapInfo, usage, SRCCOPY);
      break;
    case 3: {
      // The caller's header with room for the largest colour table.
      std::vector<uint8_t> room(info);
      room.resize(size_t(layout.header.biSize) + 256 * 4 + 12, 0);
      std::vector<uint8_t> out(size_t(rows) * layout.rowBytes);
      GetDIBits(target.dc, target.bitmap, UINT(uint8_t(place[0]) % 32), rows, out.data(),
                reinterpret_cast<BITMAPINFO*>(room.data()), usage);
      break;
    }
    default: {
      DWORD answer = 0;
      ExtEscape(target.dc, QUERYDIBSUPPORT, int(infoBytes), info.data(), sizeof answer, &answer);
      break;
    }
  }
  return 0;
}
