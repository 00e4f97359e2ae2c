/*
 * Draws a page in a fixed order: sheet background, image, then marks and text on top. GdiPage
 * turns the plate number and document mode into a pixel mode and a list of planes. For devices
 * with more than one bit per pixel, GdiImageBands cuts the source into strips, FillBand converts
 * each to DIB rows and StretchDIBits scales it into place. On a one-bit device, images other than
 * bitmaps become a grey buffer, which HalftoneForDevice screens into a one-bit plane that goes
 * through the same bands. Negative printing is applied once on either path.
 */
#include "formats/printing/GdiPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "color/ColorPixels.h"
#include "color/GrayRange.h"
#include "formats/postscript/OutputPictureServices.h"
#include "formats/printing/PostScriptPage.h"
#include "formats/printing/PrintManager.h"
#include "formats/printing/PrintedPage.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/FileInfo.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "toolbox/Failure.h"

namespace {

// Limits a strip to 16000 bytes a row: 4000 pixels at 32 bits, 16000 at 8 bits. With kBandBytes, a
// full-width strip then has at most 65 rows, unless the resolution step is larger.
constexpr int32_t kBandRowBits = 128000;
constexpr int32_t kBandBytes = 1 << 20;

enum GdiMode : int16_t { kOneBit = 0, kGrey = 1, kIndexed = 2, kRGB = 3, kCMYK = 4, kLab = 9 };

// The colours must directly follow the header, because the struct is passed to GDI as a
// BITMAPINFO.
struct DibHeader {
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
};

// Negative values are mirrored so that halves move away from zero on both sides: 2.5 gives 3 and
// -2.5 gives -3, where floor(v + 0.5) alone would give -2.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The source rows of the planes as DIB rows of the mode.
void FillBand(GdiMode mode, const std::vector<PlaneRef>& planes, const LongRect& rect, const uint8_t* map,
              bool negative, std::vector<uint8_t>& dib, int32_t rowBytes) {
  const int32_t w = rect.right - rect.left;
  std::vector<uint8_t> samples(size_t(w) * 4);
  std::vector<uint8_t> channel(static_cast<size_t>(w));
  for (int32_t v = rect.top; v < rect.bottom; ++v) {
    uint8_t* out = dib.data() + size_t(v - rect.top) * size_t(rowBytes);
    const LongRect row{v, rect.left, v + 1, rect.right};
    switch (mode) {
      case kOneBit: {
        CopyPlaneRowsOut(*planes[0], row, out, rowBytes);
        // Set bits in the plane mean black, while entry 1 of the DIB's colour table is white, so
        // the bits are flipped for a positive print and left as they are for a negative.
        if (!negative)
          for (int32_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(~out[i]);
        break;
      }
      case kGrey:
      case kIndexed:
        CopyPlaneRowsOut(*planes[0], row, out, w);
        if (map != nullptr)
          for (int32_t i = 0; i < w; ++i) out[i] = map[out[i]];
        // Indexed bytes are positions in the colour table, so inverting them would select other
        // colours; GdiImageBands inverts the table entries instead.
        if (mode == kGrey && negative)
          for (int32_t i = 0; i < w; ++i) out[i] = uint8_t(255 - out[i]);
        break;
      default: {
        const int n = mode == kRGB ? 3 : mode == kLab ? 3 : 4;
        for (int c = 0; c < n; ++c) {
          CopyPlaneRowsOut(*planes[size_t(c)], row, channel.data(), w);
          if (mode == kCMYK && map != nullptr)
            for (uint8_t& b : channel) b = map[b];
          // Each pixel has four bytes. CMYK fills all of them, while RGB and Lab start at the
          // second, where the red, green and blue results are read back below whatever the mode.
          for (int32_t i = 0; i < w; ++i) samples[size_t(i) * 4 + size_t(mode == kLab ? c + 1 : mode == kRGB ? c + 1 : c)] = channel[size_t(i)];
        }
        if (mode == kCMYK) CmykPixelsToRgb(samples.data(), w);
        if (mode == kLab) LabPixelsToRgb(samples.data(), w);
        for (int32_t i = 0; i < w; ++i) {
          uint8_t r = samples[size_t(i) * 4 + 1], g = samples[size_t(i) * 4 + 2], b = samples[size_t(i) * 4 + 3];
          if (negative) r = uint8_t(255 - r), g = uint8_t(255 - g), b = uint8_t(255 - b);
          out[i * 4] = b, out[i * 4 + 1] = g, out[i * 4 + 2] = r, out[i * 4 + 3] = 0;
        }
        break;
      }
    }
  }
}

// The planes in bands stretched from the source rectangle onto the image
// rectangle of the page.
void GdiImageBands(const PrintedPage& page, const std::vector<PlaneRef>& planes, GdiMode mode,
                   const LongRect& source, double resV, double resH, const uint8_t* map, bool negative,
                   const uint8_t* colourTable) {
  HDC dc = page.port;
  const LongRect& image = page.image;
  int32_t stepV = 1, stepH = 1, deviceStepV = 1, deviceStepH = 1;
  // Band sizes are kept to multiples of the source step so that strip edges can fall on whole
  // device pixels. A 400 dpi image on a 600 dpi device has a step of 2 source pixels for 3 device
  // pixels.
  BandStepForResolution(resV, page.resolutionV, stepV, deviceStepV);
  BandStepForResolution(resH, page.resolutionH, stepH, deviceStepH);
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  const int32_t dw = std::clamp(image.right - image.left, 1, 30000), dh = std::clamp(image.bottom - image.top, 1, 30000);
  const int bits = mode == kOneBit ? 1 : (mode == kGrey || mode == kIndexed) ? 8 : 32;
  int32_t bandWidth = std::min(sw, kBandRowBits / bits);
  // Rounds down to whole steps, but never below one step, so the loop always advances. A width of
  // 5001 with step 2 gives a strip of 5000 and a last one of 1.
  bandWidth = std::max(stepH, bandWidth / stepH * stepH);
  // DIB rows end on a four-byte boundary: 33 one-bit pixels take 8 bytes.
  const int32_t rowBytes = ((bits * bandWidth + 31) / 32) * 4;
  int32_t bandHeight = std::min(sh, kBandBytes / rowBytes);
  bandHeight = std::max(stepV, bandHeight / stepV * stepV);
  std::vector<uint8_t> dib(size_t(rowBytes) * size_t(bandHeight));
  DibHeader info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  info.header.biCompression = BI_RGB;
  if (mode == kOneBit) {
    // Entry 0 stays black from the zero initialisation.
    info.colours[1] = {255, 255, 255, 0};
    info.header.biClrUsed = 2;
  } else if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      uint8_t r = uint8_t(i), g = uint8_t(i), b = uint8_t(i);
      if (mode == kIndexed && colourTable != nullptr) {
        // The table holds 256 reds, then 256 greens, then 256 blues, whereas RGBQUAD wants blue,
        // green and red together.
        r = colourTable[i], g = colourTable[256 + i], b = colourTable[512 + i];
        if (negative) r = uint8_t(255 - r), g = uint8_t(255 - g), b = uint8_t(255 - b);
      }
      info.colours[i] = {b, g, r, 0};
    }
    info.header.biClrUsed = 256;
  }
  for (int32_t top = source.top; top < source.bottom; top += bandHeight) {
    const int32_t bottom = std::min(source.bottom, top + bandHeight);
    for (int32_t left = source.left; left < source.right; left += bandWidth) {
      // An abort ends only the image here; GdiPage still goes on to draw the marks.
      if (PrintAbortRequested()) return;
      const int32_t right = std::min(source.right, left + bandWidth);
      const LongRect strip{top, left, bottom, right};
      // Both edges are computed from the source origin, not from the size of the previous strip,
      // so neighbours share an edge without gaps or overlap. With 100 rows on 250 pixels and bands
      // of 30, the edges are 0, 75, 150, 225 and 250.
      const int32_t y0 = image.top + RoundHalfAway(double(top - source.top) * dh / sh);
      const int32_t y1 = image.top + RoundHalfAway(double(bottom - source.top) * dh / sh);
      const int32_t x0 = image.left + RoundHalfAway(double(left - source.left) * dw / sw);
      const int32_t x1 = image.left + RoundHalfAway(double(right - source.left) * dw / sw);
      // A strongly reduced strip can round to no device pixels at all.
      if (y1 <= y0 || x1 <= x0) continue;
      // The rows of a strip are as long as the strip: the last one of a
      // band is narrower than the others when the width does not divide.
      const int32_t stripRowBytes = ((bits * (right - left) + 31) / 32) * 4;
      FillBand(mode, planes, strip, map, negative, dib, stripRowBytes);
      info.header.biWidth = right - left;
      // A negative height marks the DIB as top-down, the order in which FillBand writes the rows.
      info.header.biHeight = -(bottom - top);
      info.header.biSizeImage = DWORD(stripRowBytes * (bottom - top));
      StretchDIBits(dc, x0, y0, x1 - x0, y1 - y0, 0, 0, right - left, bottom - top, dib.data(),
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    }
  }
}

// Halftones the grey picture of the page with the screen at the device's
// resolution into a one-bit plane as large as the printed image.
PlaneRef HalftoneForDevice(const std::vector<uint8_t>& grey, int32_t sw, int32_t sh, int32_t rows, int32_t cols,
                           const THalftoneScreen& screen, int32_t dpi) {
  // The grey buffer holds sh rows of sw bytes without padding. In the result a set bit is black,
  // as the one-bit mode of FillBand expects.
  PlaneRef bits = NewTiledPlane({0, 0, rows, cols}, 1);
  PlaneRef tile;
  if (auto& build = GetOutputPictureServices().buildHalftoneTile) tile = build(screen, Fixed(dpi << 16));
  std::vector<uint8_t> thresholds;
  int32_t size = 1;
  if (tile) {
    const LongRect b = tile->Bounds();
    // The width serves for both axes, and the thresholds repeat every size pixels across and down,
    // so the tile has to be square.
    size = b.right - b.left;
    thresholds.resize(size_t(size) * size_t(size));
    CopyPlaneRowsOut(*tile, b, thresholds.data(), size);
  } else {
    // Without a tile, one threshold of 128 cuts the picture at mid-grey: levels up to 127 print
    // black and the rest stay white.
    thresholds.assign(1, 128);
  }
  const int32_t rowBytes = (cols + 7) / 8;
  std::vector<uint8_t> out(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < rows; ++y) {
    // Samples the source at the centre of each output row: with 100 source rows and 400 output
    // rows, row 5 reads 11 * 100 / 800, source row 1. The 64-bit product cannot overflow at these
    // sizes.
    const int32_t sy = std::min(sh - 1, int32_t((int64_t(y) * 2 + 1) * sh / (2 * int64_t(rows))));
    const uint8_t* in = grey.data() + size_t(sy) * size_t(sw);
    const uint8_t* t = thresholds.data() + size_t(y % size) * size_t(size);
    std::fill(out.begin(), out.end(), 0);
    for (int32_t x = 0; x < cols; ++x) {
      const int32_t sx = std::min(sw - 1, int32_t((int64_t(x) * 2 + 1) * sw / (2 * int64_t(cols))));
      // Darker levels pass at more thresholds. Level 0 is black at each of them, level 255 only
      // where the threshold is 0. The leftmost pixel is the high bit of its byte.
      if (int(in[sx]) + t[x % size] <= 255) out[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    CopyPlaneRowsIn(*bits, {y, 0, y + 1, cols}, out.data(), rowBytes);
  }
  return bits;
}

// Returns null when the settings leave the screen to the printer, and for modes not listed, such
// as duotone; GdiPage then sets up a default screen. CMYK plates 0 to 3 have their own screens,
// and other colour pages use the fourth.
const THalftoneScreen* ScreenForPage(const TImageDocument& document, int16_t plate) {
  const DocumentPrintSettings& s = document.PrintSettings();
  switch (document.Mode()) {
    case kModeGrayscale:
    case kModeMultichannel:
      return s.grayScreen.flags.usePrinterDefault ? nullptr : &s.grayScreen.screen;
    case kModeIndexed:
    case kModeRGB:
    case kModeCMYK:
    case kModeLab:
      if (s.colorScreens.flags.usePrinterDefault) return nullptr;
      return &s.colorScreens.screens[size_t(document.Mode() == kModeCMYK && plate >= 0 && plate <= 3 ? plate : 3)];
    default: return nullptr;
  }
}

void GdiText(HDC dc, const std::string& text, int32_t left, int32_t right, int32_t baseline, bool centred) {
  if (text.empty()) return;
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  const int32_t x = centred ? (left + right - size.cx) / 2 : left;
  // TextOut places the top of the text by default, so the baseline is raised by four fifths of the
  // text height as an estimate of the ascent: a height of 20 starts 16 pixels above it.
  TextOut(dc, x, baseline - size.cy * 4 / 5, text.c_str(), int(text.size()));
}

void GdiMarks(const PrintedPage& page, TImageDocument& document, int16_t plate, int16_t ink) {
  HDC dc = page.port;
  const DocumentPrintSettings& s = document.PrintSettings();
  const LongRect& g = page.image;
  const LongRect& f = page.marksFrame;
  auto H = [&](int32_t n) { return page.PointsToDeviceH(n); };
  auto V = [&](int32_t n) { return page.PointsToDeviceV(n); };
  // True for the first three CMYK plates, which get neither border nor caption; the fourth plate
  // still carries both.
  const bool coloured = document.Mode() == kModeCMYK && plate >= 0 && plate <= 2;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  if (s.flags[kPrintRegistrationMarks]) {
    for (const LongPoint& p : page.markPoints) {
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      Ellipse(dc, p.h - H(10), p.v - V(10), p.h + H(10), p.v + V(10));
      MoveToEx(dc, p.h - H(10), p.v, nullptr), LineTo(dc, p.h + H(10), p.v);
      MoveToEx(dc, p.h, p.v - V(10), nullptr), LineTo(dc, p.h, p.v + V(10));
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      Ellipse(dc, p.h - H(8) / 2, p.v - V(8) / 2, p.h + H(8) / 2, p.v + V(8) / 2);
    }
  }
  if (s.flags[kPrintCropMarks]) {
    // The bleed is in inches as 16.16 fixed point: 8192 is an eighth of an inch, 75 pixels at 600
    // dpi. The crop marks move inwards from the image edges by that much.
    const int32_t bh = int32_t(s.bleedWidth * double(page.resolutionH) / 65536.0);
    const int32_t bv = int32_t(s.bleedWidth * double(page.resolutionV) / 65536.0);
    const LongRect c{g.top + bv, g.left + bh, g.bottom - bv, g.right - bh};
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner selects right over left and bit 1 bottom over top. The signs point
      // away from the image, so the lines run from 30 to 10 points outside the corner.
      const int32_t h = corner & 1 ? c.right : c.left, v = corner & 2 ? c.bottom : c.top;
      const int32_t dh = corner & 1 ? 1 : -1, dv = corner & 2 ? 1 : -1;
      MoveToEx(dc, h + dh * H(30), v, nullptr), LineTo(dc, h + dh * H(10), v);
      MoveToEx(dc, h, v + dv * V(30), nullptr), LineTo(dc, h, v + dv * V(10));
    }
  }
  if (s.flags[kPrintCentreCropMarks]) {
    auto cross = [&](int32_t h, int32_t v, int32_t hw, int32_t hh) {
      MoveToEx(dc, h - hw, v, nullptr), LineTo(dc, h + hw, v);
      MoveToEx(dc, h, v - hh, nullptr), LineTo(dc, h, v + hh);
    };
    const int32_t ch = (g.left + g.right) / 2, cv = (g.top + g.bottom) / 2;
    cross(ch, g.top - V(10), H(7), V(20));
    cross(ch, g.bottom + V(10), H(7), V(20));
    cross(g.left - H(10), cv, H(20), V(7));
    cross(g.right + H(10), cv, H(20), V(7));
  }
  if (!coloured && s.borderWidth != 0) {
    const int pw = std::max(1, RoundHalfAway(s.borderWidth / 65536.0 * page.resolutionH));
    const int ph = std::max(1, RoundHalfAway(s.borderWidth / 65536.0 * page.resolutionV));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Centres the border on the image edge, with the odd pixel outside: a width of 5 puts 3 pixels
    // outside and 2 inside.
    const int hx = (pw + 1) / 2, hy = (ph + 1) / 2;
    const RECT edges[4] = {{g.left - hx, g.top - hy, g.right + hx, g.top - hy + ph},
                           {g.left - hx, g.bottom + hy - ph, g.right + hx, g.bottom + hy},
                           {g.left - hx, g.top - hy, g.left - hx + pw, g.bottom + hy},
                           {g.right + hx - pw, g.top - hy, g.right + hx, g.bottom + hy}};
    for (const RECT& r : edges) {
      SelectObject(dc, black);
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
  }
  LOGFONT lf{};
  lf.lfHeight = -H(9);
  std::strcpy(lf.lfFaceName, "Helvetica");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // With centre marks on a wide enough image, the job name and plate name share one line, each
  // centred in its own half beside the mark. Otherwise they are stacked, 22 and 12 points above
  // the frame.
  const bool wide = s.flags[kPrintCentreCropMarks] && g.right - g.left > H(551);
  if (s.flags[kPrintLabels]) {
    GdiText(dc, page.jobName, f.left, wide ? (f.left + f.right) / 2 : f.right, f.top - (wide ? V(12) : V(22)), true);
    if (PlateNeedsLabel(document, plate) || ink != 0) {
      CountedString name;
      document.GetChannelName(plate < 0 ? 0 : plate, name);
      // Moves the names of the four plates to -68, -24, 20 and 64 points, so they do not coincide
      // when the sheets are laid over each other.
      const int32_t shift = document.Mode() == kModeCMYK && plate >= 0 && plate <= 3 ? H(plate * 44 - 68) : 0;
      GdiText(dc, name.ToString(), (wide ? (f.left + f.right) / 2 : f.left) + shift, f.right + shift, f.top - V(12),
              true);
    }
  }
  const TFileInfo* info = document.FileInfo();
  if (!coloured && s.flags[kPrintCaption] && info != nullptr && info->caption && !info->caption->empty()) {
    const std::string caption(info->caption->begin(), info->caption->end());
    struct Measure {
      HDC dc;
    } measure{dc};
    // A lambda without captures can be passed as a plain function, so the device context travels
    // through the data pointer. Widths depend on the font selected above.
    auto width = [](uint8_t c, void* data) -> int32_t {
      SIZE size{};
      const char text[1] = {char(c)};
      GetTextExtentPoint32(static_cast<Measure*>(data)->dc, text, 1, &size);
      return size.cx;
    };
    const CaptionLines lines = BreakCaptionLines(caption, f.right - f.left, width, &measure);
    for (size_t i = 0; i < lines.lines.size(); ++i) {
      const auto [offset, length] = lines.lines[i];
      // The first line lies 48 points below the frame and the next ones 12 points apart; an empty
      // line prints nothing but keeps its space.
      if (length > 0)
        GdiText(dc, caption.substr(offset, length), f.left, f.right, f.bottom + V((int32_t(i) + 4) * 12), lines.fits);
    }
  }
  // The font must be deselected before it is deleted, as GDI does not free an object still
  // selected into a device context.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

}  // namespace

void BandStepForResolution(double resolution, int32_t device, int32_t& sourceStep, int32_t& deviceStep) {
  sourceStep = deviceStep = 1;
  const int32_t whole = int32_t(resolution);
  // Comparing with the truncated value rejects fractional resolutions such as 266.7, which have no
  // whole-number ratio to reduce.
  if (whole != resolution || whole <= 72 || device < 1) return;
  const int32_t d = std::gcd(whole, device);
  sourceStep = whole / d;
  deviceStep = device / d;
}

void GdiPage(const PrintedPage& page, TImageDocument& document, int16_t plate, int16_t ink) {
  HDC dc = page.port;
  if (dc == nullptr) RaiseFailure(kNoPrinterForJob, 0);
  const DocumentPrintSettings& s = document.PrintSettings();
  const bool negative = s.flags[kPrintNegative];
  // The background.
  const Rgb16 background = s.background.GetDisplayRGB16();
  // A background whose three channels all have a high byte of 255 counts as white and is left as
  // bare paper.
  if (background.r < 0xFF00 || background.g < 0xFF00 || background.b < 0xFF00) {
    RECT sheet{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    COLORREF colour = RGB(background.r >> 8, background.g >> 8, background.b >> 8);
    bool paint = true;
    // One-bit devices get no tint: a grey level under 128 fills the sheet with black, and anything
    // else is not painted.
    if (GetDeviceCaps(dc, BITSPIXEL) == 1) {
      paint = s.background.GetGrayLevel() < 128;
      colour = 0;
    }
    if (paint) {
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ old = SelectObject(dc, brush);
      SelectObject(dc, GetStockObject(NULL_PEN));
      // With the null pen, Rectangle stops one pixel short at the right and bottom, hence the
      // added 1. That pen stays selected until GdiMarks chooses the black one.
      Rectangle(dc, sheet.left, sheet.top, sheet.right + 1, sheet.bottom + 1);
      SelectObject(dc, old);
      DeleteObject(brush);
    }
  }
  // The planes and the mode.
  ChannelPlanes flattened;
  document.GetFlattenedChannelRefs(flattened, false);
  std::vector<PlaneRef> planes;
  GdiMode mode = kGrey;
  const ImageMode m = document.Mode();
  uint8_t rangeMap[256];
  const uint8_t* map = nullptr;
  const bool inkRange = !(document.GrayRange() == DefaultGrayRange());
  if (inkRange) document.GrayRange().BuildLevelMap(DefaultGrayRange(), rangeMap);
  // Bitmap and indexed documents are tested before the negative plate numbers, so a bitmap stays
  // one-bit whatever the plate.
  if (m == kModeBitmap) {
    mode = kOneBit, planes = {flattened[0]};
  } else if (m == kModeIndexed && plate == 0) {
    mode = kIndexed, planes = {flattened[0]};
  } else if (plate == -1) {
    mode = kRGB, planes = {flattened[0], flattened[1], flattened[2]};
  } else if (plate == -3) {
    mode = kLab, planes = {flattened[0], flattened[1], flattened[2]};
  } else if (plate == -2) {
    mode = kCMYK, planes = {flattened[0], flattened[1], flattened[2], flattened[3]};
    if (inkRange) map = rangeMap;
  } else {
    mode = kGrey, planes = {flattened[size_t(std::max<int16_t>(plate, 0))]};
    // The ink range map applies to CMYK values alone; other modes keep a null map and their levels
    // unchanged.
    if (inkRange && m == kModeCMYK && plate >= 0 && plate <= 3) map = rangeMap;
  }
  const double r = PrintResolution(document);
  const LongRect& source = page.source;
  const bool oneBitDevice = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) == 1;
  if (mode == kOneBit || !oneBitDevice) {
    GdiImageBands(page, planes, mode, source, r, r, map, negative, document.ColorTable().data());
  } else {
    int16_t dv = 72, dh = 72;
    QueryPrinterInfo(4, dv, dh);
    // The larger of the two values serves both axes, so at 600 by 300 the halftone is built at 600
    // and GdiImageBands fits it to the page rectangle.
    const int32_t dpi = std::max<int32_t>({dv, dh, 72});
    const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
    // Scales the source from its print resolution to the device's: 300 rows at 100 dpi become 1800
    // at 600.
    const int32_t rows = std::clamp(RoundHalfAway(sh * double(dpi) / r), 1, 30000);
    const int32_t cols = std::clamp(RoundHalfAway(sw * double(dpi) / r), 1, 30000);
    // The grey picture of the source.
    std::vector<uint8_t> grey(size_t(sw) * size_t(sh));
    if (mode == kRGB) {
      PlaneRef g = NewTiledPlane(source, 8);
      ConvertRGBPlanesToGray(planes[0], planes[1], planes[2], g);
      CopyPlaneRowsOut(*g, source, grey.data(), sw);
    } else {
      CopyPlaneRowsOut(*planes[0], source, grey.data(), sw);
      uint8_t tableGrey[256];
      if (mode == kIndexed) GrayMapOfColorTable(document.ColorTable(), tableGrey);
      // Indexed bytes must go through the grey levels of their colour table before they can be
      // screened or inverted.
      const uint8_t* levels = mode == kIndexed ? tableGrey : map;
      if (levels != nullptr)
        for (uint8_t& v : grey) v = levels[v];
    }
    // Inverting before the screen is applied keeps the dots in the document's screen. The bands
    // below are therefore told that the picture is not negative, or it would be inverted twice.
    if (negative)
      for (uint8_t& v : grey) v = uint8_t(255 - v);
    THalftoneScreen screen;
    if (const THalftoneScreen* chosen = ScreenForPage(document, plate)) screen = *chosen;
    else screen.InitDefault(Fixed(dpi << 16));
    PlaneRef bits = HalftoneForDevice(grey, sw, sh, rows, cols, screen, dpi);
    GdiImageBands(page, {bits}, kOneBit, {0, 0, rows, cols}, dpi, dpi, nullptr, false, nullptr);
  }
  GdiMarks(page, document, plate, ink);
}
