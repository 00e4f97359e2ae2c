/*
 * Prints by pairing a memory DC with a PrinterContext that holds the device's measures and the
 * running job. StartDoc opens a temporary spool file and writes the PostScript header, StartPage
 * selects a white page bitmap into the DC for GDI to draw on, and EndPage writes the drawn part of
 * it as an image. EndDoc closes the file and hands it to a sink callback, a named file or CUPS,
 * while AbortDoc throws it away. The first spool failure is kept in the context and decides the
 * result of EndDoc.
 */
#include "platform/gdi/Printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/TemporaryFiles.h"

namespace {

// When set, this replaces the whole list, the file printer included; an empty list means no
// printers at all, which is not the same as no value.
std::optional<std::vector<PrinterDevice>> gTestPrinters;
// Nothing here empties the trace; callers can, through the reference PrinterCallTrace returns.
std::vector<std::string> gTrace;
// Shared by all printer DCs and cleared when StartDoc accepts a DC.
std::string gJobError;

// The largest page image a device context makes (pixels).
constexpr int64_t kMaxPagePixels = int64_t(64) << 20;

// State of one printer DC, owned by the map in Contexts(). The measures in device already have the
// paper size and orientation applied.
struct PrinterContext {
  PrinterDevice device;
  bool landscape = false;
  bool information = false;
  std::string output;
  ABORTPROC abortProc = nullptr;
  // The job.
  bool inDoc = false;
  bool inPage = false;
  int pages = 0;
  std::string title;
  std::string spoolPath;
  // Open from StartDoc until EndSpool closes it.
  FILE* spool = nullptr;
  int spoolErrno = 0;  // the first failure writing the spool file
  // The document's own file name if StartDoc was given one, otherwise the DC's output.
  std::string jobOutput;
  HBITMAP page = nullptr;
  HGDIOBJ previousBitmap = nullptr;
  // The page's pass-through text goes straight into the spool file, after
  // the page's start; its first byte's place there and its length.
  off_t passThroughStart = 0;
  int64_t passThroughBytes = 0;
};
std::map<HDC, std::unique_ptr<PrinterContext>>& Contexts() {
  static std::map<HDC, std::unique_ptr<PrinterContext>> contexts;
  return contexts;
}
PrinterContext* ContextOf(HDC dc) {
  auto it = Contexts().find(dc);
  return it != Contexts().end() ? it->second.get() : nullptr;
}

// A line break in a title would end the PostScript comment and let the rest be read as program
// text, so control characters become '?'. Bytes from 128 up pass unchanged.
std::string CommentText(const std::string& text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  return out;
}

// Points of the portrait sheet.
double SheetWidth(const PrinterContext& p) {
  // CreatePrinterDC swaps sizes and resolutions for landscape, and this swaps them back: a
  // landscape page of 6600 by 5100 pixels at 600 dpi gives 5100 * 72 / 600 = 612 points.
  return (p.landscape ? p.device.paperHeight : p.device.paperWidth) * 72.0 / (p.landscape ? p.device.dpiY : p.device.dpiX);
}
double SheetHeight(const PrinterContext& p) {
  return (p.landscape ? p.device.paperWidth : p.device.paperHeight) * 72.0 / (p.landscape ? p.device.dpiX : p.device.dpiY);
}

// Callers do not check each write: the first error is kept for EndDoc, and later ones do not
// overwrite it.
void Put(PrinterContext& p, const std::string& text) {
  if (p.spool != nullptr && std::fwrite(text.data(), 1, text.size(), p.spool) != text.size() && p.spoolErrno == 0)
    p.spoolErrno = errno != 0 ? errno : EIO;
}

// With keep, the file and its path stay for EndDoc to deliver; without it both go.
void EndSpool(PrinterContext& p, bool keep) {
  if (p.spool != nullptr) std::fclose(p.spool);
  p.spool = nullptr;
  if (!keep && !p.spoolPath.empty()) std::remove(p.spoolPath.c_str());
  if (!keep) p.spoolPath.clear();
}

// The DC gets its earlier bitmap back first, so it is not left holding a deleted one. Without a
// page this does nothing, so ForgetPrinterDC can call it after AbortDoc.
void DropPage(HDC dc, PrinterContext& p) {
  if (p.page == nullptr) return;
  SelectObject(dc, p.previousBitmap);
  DeleteObject(p.page);
  p.page = nullptr;
  p.previousBitmap = nullptr;
}

// What was drawn on the page image: the rectangle of its pixels that are
// not white (none when bottom < 0), and whether they are all grey.
struct DrawnArea {
  int top = 0, bottom = -1, left = 0, right = -1;
  bool grey = true;
};

// Scans only the rows the bitmap reports as touched, clipped to its height. band.bottom is one
// past the last row, while the bottom returned is the last drawn row itself.
DrawnArea FindDrawnArea(PrinterContext& p) {
  DrawnArea area;
  Bitmap* bitmap = BitmapFromHandle(p.page);
  if (bitmap == nullptr) return area;
  const Bitmap::RowBand band = bitmap->TakeTouchedRows();
  int top = bitmap->Height(), bottom = -1, left = bitmap->Width(), right = -1;
  bool grey = true;
  for (int y = std::max(0, band.top); y < std::min(band.bottom, bitmap->Height()); ++y) {
    const uint32_t* row = bitmap->Row(y);
    for (int x = 0; x < bitmap->Width(); ++x) {
      // The top byte is not part of the colour, so it must not make a white pixel look drawn.
      const uint32_t v = row[x] & 0xFFFFFF;
      if (v == 0xFFFFFF) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
      if (((v >> 16) & 0xFF) != (v & 0xFF) || ((v >> 8) & 0xFF) != (v & 0xFF)) grey = false;
    }
  }
  if (bottom >= 0) area = DrawnArea{top, bottom, left, right, grey};
  return area;
}

// The drawn part of the page image as a PostScript image in device space.
void WritePageImage(PrinterContext& p, const DrawnArea& area) {
  Bitmap* bitmap = BitmapFromHandle(p.page);
  if (bitmap == nullptr || area.bottom < 0) return;
  const int top = area.top, bottom = area.bottom, left = area.left, right = area.right;
  const bool grey = area.grey;
  const int w = right - left + 1, h = bottom - top + 1;
  const bool mono = bitmap->IsMonochrome();
  // Rows are padded to whole bytes: 10 pixels take 2 bytes in mono, 10 in grey and 30 in colour.
  const int rowBytes = mono ? (w + 7) / 8 : w * (grey ? 1 : 3);
  std::ostringstream head;
  // The unit square is moved and scaled onto the drawn pixels. The image matrix has no flip,
  // because the page matrix from StartPage already makes y run downwards.
  head << "gsave " << left << ' ' << top << " translate " << w << ' ' << h << " scale\n"
       << "/lumirow " << rowBytes << " string def\n"
       << w << ' ' << h << ' ' << (mono ? 1 : 8) << " [" << w << " 0 0 " << h
       << " 0 0] {currentfile lumirow readhexstring pop} " << (mono || grey ? "image\n" : "false 3 colorimage\n");
  Put(p, head.str());
  static const char* digits = "0123456789ABCDEF";
  std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes), uint8_t(0));
  std::string line;
  for (int y = top; y <= bottom; ++y) {
    const uint32_t* row = bitmap->Row(y) + left;
    // Mono pixels are only ORed in, so bits of the row before must be cleared.
    std::fill(bytes.begin(), bytes.end(), 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = row[x];
      if (mono) {
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. A set bit is white.
        if ((v & 0xFFFFFF) != 0) bytes[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      } else if (grey) {
        bytes[size_t(x)] = uint8_t(v & 0xFF);
      } else {
        bytes[size_t(x) * 3] = uint8_t(v >> 16), bytes[size_t(x) * 3 + 1] = uint8_t(v >> 8),
                          bytes[size_t(x) * 3 + 2] = uint8_t(v);
      }
    }
    line.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
      line += digits[bytes[i] >> 4];
      line += digits[bytes[i] & 15];
      // Breaks the line after 40 bytes, or 80 digits; readhexstring skips the line breaks.
      if (i % 40 == 39 || i + 1 == bytes.size()) line += '\n';
    }
    Put(p, line);
  }
  Put(p, "grestore\n");
}

// Used both to create spool files and to find abandoned ones, so the two must stay in step.
constexpr const char* kSpoolPrefix = "lumicrafter-job";

// An empty TMPDIR counts as unset.
std::string SpoolFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder ? folder : "/tmp";
}

// The finished job goes into the file named inside the program as a whole
// file does: the file there stays as it was until the job is complete on the
// disk, and a failure says why.
bool CopySpoolToFile(const std::string& spoolPath, const std::string& target, DWORD& cause) {
  const int spool = ::open(spoolPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (spool < 0) {
    cause = Win32ErrorFromErrno(errno);
    return false;
  }
  FileReplacement replacement(target);
  bool ok = replacement.Started();
  std::vector<char> buffer(size_t(1) << 20);
  while (ok) {
    const ssize_t n = ::read(spool, buffer.data(), buffer.size());
    // A signal interrupted the read before it got any data, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      cause = Win32ErrorFromErrno(errno);
      ::close(spool);
      return false;
    }
    if (n == 0) break;
    ok = replacement.Write(buffer.data(), size_t(n)) != FALSE;
  }
  ::close(spool);
  if (ok) ok = replacement.Commit() != FALSE;
  // The caller builds its message from cause, so a failure without a code of its own is given a
  // general write fault.
  if (!ok) cause = replacement.Error() != ERROR_SUCCESS ? replacement.Error() : ERROR_WRITE_FAULT;
  return ok;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<PrinterDevice> ListPrinterDevices() {
  if (gTestPrinters) return *gTestPrinters;
  std::vector<PrinterDevice> list = CupsPrinterDevices();
  PrinterDevice file;
  file.name = kFilePrinterName;
  file.toFile = true;
  // The file printer is the default only when CUPS offers no printer.
  file.isDefault = list.empty();
  list.push_back(file);
  return list;
}

// Names must match exactly; device is left as it was when none does.
bool FindPrinterDevice(const std::string& name, PrinterDevice& device) {
  for (const PrinterDevice& d : ListPrinterDevices()) {
    if (d.name == name) {
      device = d;
      return true;
    }
  }
  return false;
}

void SetTestPrinters(std::vector<PrinterDevice> printers) { gTestPrinters = std::move(printers); }
void ClearTestPrinters() { gTestPrinters.reset(); }

// Changes a copy, and only for Letter and A4; other sizes keep the device's own paper. Points
// become pixels: A4 at 600 dpi is 595 * 600 / 72, rounded to 4958 wide, and margins of 18 points
// are 150 pixels each, leaving 4658 printable.
PrinterDevice ApplyDeviceMode(PrinterDevice d, const DEVMODE* mode) {
  if (mode == nullptr) return d;
  if ((mode->dmFields & DM_PAPERSIZE) && (mode->dmPaperSize == DMPAPER_LETTER || mode->dmPaperSize == DMPAPER_A4)) {
    const double w = mode->dmPaperSize == DMPAPER_A4 ? 595 : 612, h = mode->dmPaperSize == DMPAPER_A4 ? 842 : 792;
    d.paperWidth = int(std::lround(w * d.dpiX / 72)), d.paperHeight = int(std::lround(h * d.dpiY / 72));
    d.offsetX = int(std::lround(18.0 * d.dpiX / 72)), d.offsetY = int(std::lround(18.0 * d.dpiY / 72));
    d.printableWidth = d.paperWidth - 2 * d.offsetX, d.printableHeight = d.paperHeight - 2 * d.offsetY;
  }
  return d;
}

// Null for a missing or unknown name. The DC itself is a plain memory DC, and only its entry in
// Contexts() makes it a printer. One made with information set answers queries, but StartDoc
// refuses it.
HDC CreatePrinterDC(LPCSTR deviceName, LPCSTR output, const void* mode, bool information) {
  PrinterDevice device;
  if (deviceName == nullptr || !FindPrinterDevice(deviceName, device)) return nullptr;
  const auto* devmode = static_cast<const DEVMODE*>(mode);
  auto context = std::make_unique<PrinterContext>();
  context->device = ApplyDeviceMode(device, devmode);
  context->landscape = devmode != nullptr && (devmode->dmFields & DM_ORIENTATION) &&
                       devmode->dmOrientation == DMORIENT_LANDSCAPE;
  // Swapped only after the paper size is applied, which works in portrait. From here on width
  // means width as drawn; SheetWidth, SheetHeight and the page matrix turn it back to the portrait
  // sheet.
  if (context->landscape) {
    PrinterDevice& d = context->device;
    std::swap(d.paperWidth, d.paperHeight), std::swap(d.offsetX, d.offsetY);
    std::swap(d.printableWidth, d.printableHeight), std::swap(d.dpiX, d.dpiY);
  }
  context->information = information;
  if (output != nullptr) context->output = output;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  Contexts()[dc] = std::move(context);
  return dc;
}

bool IsPrinterDC(HDC dc) { return ContextOf(dc) != nullptr; }

// The DC must still exist, because dropping the page selects a bitmap into it. A running job is
// aborted first, or its spool file would stay open and on the disk.
void ForgetPrinterDC(HDC dc) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr) return;
  if (p->inDoc) AbortDoc(dc);
  DropPage(dc, *p);
  Contexts().erase(dc);
}

// False means the DC is no printer and the answer must come from elsewhere; an index not listed
// gives 0 and true.
bool PrinterDeviceCaps(HDC dc, int index, int& value) {
  const PrinterContext* p = ContextOf(dc);
  if (p == nullptr) return false;
  const PrinterDevice& d = p->device;
  switch (index) {
    case DRIVERVERSION: value = 0x400; break;
    case TECHNOLOGY: value = DT_RASPRINTER; break;
    // Millimetres of the printable area, cut to a whole number: 4800 pixels at 600 dpi are 203.2,
    // so 203.
    case HORZSIZE: value = int(d.printableWidth * 25.4 / d.dpiX); break;
    case VERTSIZE: value = int(d.printableHeight * 25.4 / d.dpiY); break;
    case HORZRES: value = d.printableWidth; break;
    case VERTRES: value = d.printableHeight; break;
    case BITSPIXEL: value = d.bitsPixel; break;
    case PLANES: value = 1; break;
    // One bit gives 2 colours and eight give 256; deeper devices report -1.
    case NUMCOLORS: value = d.bitsPixel <= 8 ? 1 << d.bitsPixel : -1; break;
    case RASTERCAPS:
      value = RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | (d.stretchDib ? RC_STRETCHDIB : 0);
      break;
    case LOGPIXELSX: value = d.dpiX; break;
    case LOGPIXELSY: value = d.dpiY; break;
    case PHYSICALWIDTH: value = d.paperWidth; break;
    case PHYSICALHEIGHT: value = d.paperHeight; break;
    case PHYSICALOFFSETX: value = d.offsetX; break;
    case PHYSICALOFFSETY: value = d.offsetY; break;
    case COLORRES: value = 24; break;
    default: value = 0; break;
  }
  return true;
}

void NotePrinterStretch(HDC dc, int sw, int sh, int bits, int w, int h) {
  if (ContextOf(dc) == nullptr) return;
  gTrace.push_back("StretchDIBits " + std::to_string(sw) + " " + std::to_string(sh) + " " + std::to_string(bits) +
                   " -> " + std::to_string(w) + " " + std::to_string(h));
}

// A DC that is not a printer's goes on to ExtEscape. For printers, 0 means the escape is not
// supported and SP_ERROR that pass-through failed.
int Escape(HDC dc, int escape, int inSize, const void* in, void* out) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr) return ExtEscape(dc, escape, inSize, in, 0, out);
  const PrinterDevice& d = p->device;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (in == nullptr || inSize < 4) return 0;
      int32_t asked;
      std::memcpy(&asked, in, 4);
      if (asked == PASSTHROUGH || asked == POSTSCRIPT_PASSTHROUGH) return d.postScript ? 1 : 0;
      return asked == QUERYESCSUPPORT || asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET ||
                     asked == GETTECHNOLOGY || asked == GETSETPRINTORIENT
                 ? 1
                 : 0;
    }
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
      if (out == nullptr) return 0;
      // Both are in the orientation of the page, since landscape has already swapped them.
      const POINT point = escape == GETPHYSPAGESIZE ? POINT{d.paperWidth, d.paperHeight} : POINT{d.offsetX, d.offsetY};
      std::memcpy(out, &point, sizeof point);
      return 1;
    }
    case GETTECHNOLOGY:
      if (out != nullptr) std::strcpy(static_cast<char*>(out), d.postScript ? "PostScript" : "Raster");
      return 1;
    case GETSETPRINTORIENT: return p->landscape ? 2 : 1;
    case PASSTHROUGH:
    case POSTSCRIPT_PASSTHROUGH: {
      // Pass-through needs an open page, because EndPageContent looks for the text right after the
      // page's start. The two bytes are the count word.
      if (!d.postScript || !p->inPage || in == nullptr || inSize < 2) return SP_ERROR;
      const auto* bytes = static_cast<const uint8_t*>(in);
      // Drivers go by the count word; callers give as the size either the
      // count or the whole buffer with the word.
      const int declared = int(bytes[0] | (bytes[1] << 8));
      // With inSize 10, a count word of 10 is taken as it stands, while a count of 50 is cut to
      // the 8 bytes after the word.
      const int count = declared <= inSize ? declared : std::max(0, inSize - 2);
      if (p->spool == nullptr || std::fwrite(bytes + 2, 1, size_t(count), p->spool) != size_t(count)) {
        if (p->spoolErrno == 0) p->spoolErrno = errno != 0 ? errno : EIO;
        return SP_ERROR;
      }
      // Together with passThroughStart this marks one unbroken run in the spool, so nothing else
      // may write there between StartPage and EndPage.
      p->passThroughBytes += count;
      return count;
    }
    default: return 0;
  }
}

// EndPage calls the procedure once for each page; null turns it off.
int SetAbortProc(HDC dc, ABORTPROC procedure) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr) return SP_ERROR;
  p->abortProc = procedure;
  return 1;
}

// Refuses an information DC and a second job on the same DC. inDoc is set only after every check
// has passed and the spool is open, so a failure leaves no job to end.
int StartDoc(HDC dc, const DOCINFO* info) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr || p->information || p->inDoc) return SP_ERROR;
  gJobError.clear();
  SetLastError(ERROR_SUCCESS);
  p->title = info != nullptr && info->lpszDocName != nullptr ? info->lpszDocName : "";
  gTrace.push_back("StartDoc " + p->title);
  p->jobOutput = info != nullptr && info->lpszOutput != nullptr && *info->lpszOutput ? info->lpszOutput : p->output;
  if (p->device.toFile && p->jobOutput.empty()) {
    gJobError = "no file was named for the PostScript";
    return SP_ERROR;
  }
  // A file that cannot be replaced (write-protected, a folder, a loop of
  // links) is refused before the pages are drawn; GetLastError says why.
  if (std::string resolved; p->device.toFile && !BeginFileReplacement(p->jobOutput.c_str(), resolved)) {
    // Taken at once, as building the message may change the last error, and then set again for the
    // caller.
    const DWORD cause = GetLastError();
    gJobError = "the file " + p->jobOutput + " cannot be written: " + FileReplacementFailureReason(cause);
    SetLastError(cause);
    return SP_ERROR;
  }
  int fd = -1;
  const std::string spool = CreateOwnTemporaryFileIn(SpoolFolder(), kSpoolPrefix, fd);
  // Opened for reading as well, because EndPageContent reads pass-through text back.
  if (fd < 0 || (p->spool = fdopen(fd, "w+b")) == nullptr) {
    // Must be read before close and remove, which can change errno.
    const DWORD cause = Win32ErrorFromErrno(errno);
    if (fd >= 0) close(fd);
    if (!spool.empty()) std::remove(spool.c_str());
    gJobError = "no room for the print job";
    SetLastError(cause);
    return SP_ERROR;
  }
  p->spoolPath = spool;
  p->spoolErrno = 0;
  p->inDoc = true;
  p->pages = 0;
  char size[64];
  std::snprintf(size, sizeof size, "%.0f %.0f", SheetWidth(*p), SheetHeight(*p));
  // The number of pages is not known yet, so the header says atend and EndDoc writes it in the
  // trailer. The page size is set only where the interpreter has setpagedevice.
  Put(*p, "%!PS-3.0\n%%Creator: Lumicrafter\n%%Title: " + CommentText(p->title) +
              "\n%%Pages: (atend)\n%%BoundingBox: 0 0 " + size + "\n%%EndComments\n%%BeginSetup\n" +
              "/setpagedevice where {pop << /PageSize [" + size + "] >> setpagedevice} if\n%%EndSetup\n");
  return 1;
}

int StartPage(HDC dc) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr || !p->inDoc || p->inPage) return SP_ERROR;
  const PrinterDevice& d = p->device;
  // Multiplied in 64 bits, as the product of two large sides could overflow an int. A4 at 600 dpi
  // needs about 31 million pixels, under half the limit.
  if (int64_t(d.printableWidth) * d.printableHeight > kMaxPagePixels || d.printableWidth < 1 || d.printableHeight < 1) {
    gJobError = "the page is too large for this computer's memory";
    return SP_ERROR;
  }
  p->page = CreateBitmap(d.printableWidth, d.printableHeight, 1, d.bitsPixel == 1 ? 1 : 32, nullptr);
  if (p->page == nullptr) return SP_ERROR;
  Bitmap* bitmap = BitmapFromHandle(p->page);
  bitmap->Fill(0xFFFFFF);
  // Takes the rows touched by the white fill and drops them, so that FindDrawnArea does not scan
  // the whole page for them.
  bitmap->TakeTouchedRows();
  p->previousBitmap = SelectObject(dc, p->page);
  p->inPage = true;
  // The matrix turns pixels counted from the top left of the printable area into points counted
  // from the bottom left of the sheet. In portrait on Letter at 600 dpi with offsets of 150, pixel
  // (0, 0) lands at (18, 792 - 18 = 774). Landscape exchanges the axes: x runs up the sheet and y
  // across it.
  const double kx = 72.0 / d.dpiX, ky = 72.0 / d.dpiY;
  char matrix[160];
  if (p->landscape)
    std::snprintf(matrix, sizeof matrix, "[0 %.6g %.6g 0 %.6g %.6g] concat\n", ky, kx, d.offsetY * ky, d.offsetX * kx);
  else
    std::snprintf(matrix, sizeof matrix, "[%.6g 0 0 %.6g %.6g %.6g] concat\n", kx, -ky, d.offsetX * kx,
                  SheetHeight(*p) - d.offsetY * ky);
  const std::string number = std::to_string(p->pages + 1);
  // The save is undone by the restore in EndPage, so graphics state set on one page does not carry
  // over to the next.
  Put(*p, "%%Page: " + number + " " + number + "\nsave\n" + matrix);
  // Taken after the page's start is written, so it points at the first byte pass-through text can
  // have.
  p->passThroughStart = p->spool != nullptr ? ftello(p->spool) : 0;
  p->passThroughBytes = 0;
  gTrace.push_back("StartPage");
  return 1;
}

// What was drawn through GDI lies under the page's pass-through text: when
// there is both, the text already in the spool file is read back and
// written again after the image.
static void EndPageContent(PrinterContext& p) {
  const DrawnArea area = FindDrawnArea(p);
  // With only one kind of content there is no order to mend, and the image is simply added at the
  // end.
  if (area.bottom < 0 || p.passThroughBytes == 0 || p.spool == nullptr) {
    WritePageImage(p, area);
    return;
  }
  std::string text(size_t(p.passThroughBytes), '\0');
  // A stream must be flushed or repositioned between writing and reading. The last seek goes back
  // to the start of the text, so the image overwrites it; image and text together are longer than
  // the text alone, so no old bytes remain behind them.
  const bool read = std::fflush(p.spool) == 0 && fseeko(p.spool, p.passThroughStart, SEEK_SET) == 0 &&
                    std::fread(text.data(), 1, text.size(), p.spool) == text.size() &&
                    fseeko(p.spool, p.passThroughStart, SEEK_SET) == 0;
  if (!read) {
    if (p.spoolErrno == 0) p.spoolErrno = errno != 0 ? errno : EIO;
    return;
  }
  WritePageImage(p, area);
  Put(p, text);
}

int EndPage(HDC dc) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr || !p->inPage) return SP_ERROR;
  gTrace.push_back("EndPage");
  ++p->pages;
  // Must come before DropPage, which deletes the bitmap it reads.
  EndPageContent(*p);
  // Keeps the last word of the pass-through text from running into restore.
  if (p->passThroughBytes > 0) Put(*p, "\n");
  Put(*p, "restore\nshowpage\n");
  p->passThroughBytes = 0;
  DropPage(dc, *p);
  p->inPage = false;
  // The page is already written and counted by now. A refusal returns SP_ERROR but leaves the job
  // open, so the caller still has to call AbortDoc or EndDoc.
  if (p->abortProc != nullptr && !p->abortProc(dc, 0)) return SP_ERROR;
  return 1;
}

int EndDoc(HDC dc) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr || !p->inDoc) return SP_ERROR;
  // A page left open is finished first, so it is part of the job.
  if (p->inPage) EndPage(dc);
  gTrace.push_back("EndDoc");
  Put(*p, "%%Trailer\n%%Pages: " + std::to_string(p->pages) + "\n%%EOF\n");
  // Writes may so far have reached only the stream's buffer, so a full disk can first show here.
  const bool flushed = p->spool != nullptr && std::fflush(p->spool) == 0;
  if (!flushed && p->spoolErrno == 0) p->spoolErrno = errno != 0 ? errno : EIO;
  const bool written = flushed && p->spoolErrno == 0 && !std::ferror(p->spool);
  const DWORD spoolError = written ? ERROR_SUCCESS : Win32ErrorFromErrno(p->spoolErrno != 0 ? p->spoolErrno : EIO);
  // Closed but kept, since delivery opens the file by its path.
  EndSpool(*p, true);
  p->inDoc = false;
  bool sent = written;
  DWORD cause = spoolError;
  if (!written) {
    gJobError = "the print job could not be written";
  } else if (p->device.sink) {
    // A sink gets the whole job in one string and returns no verdict, so the job counts as sent.
    p->device.sink(ReadWhole(p->spoolPath));
  } else if (p->device.toFile) {
    sent = CopySpoolToFile(p->spoolPath, p->jobOutput, cause);
    if (!sent)
      gJobError = "the file " + p->jobOutput + " could not be written: " + FileReplacementFailureReason(cause);
  } else {
    sent = CupsPrintFile(p->device.name, p->spoolPath, p->title, gJobError);
  }
  // The spool file goes whether or not the job was delivered, so a failed job cannot be sent again
  // from it.
  std::remove(p->spoolPath.c_str());
  p->spoolPath.clear();
  // The reason of a failure stays for GetLastError; a printer that did not
  // take the job leaves none.
  SetLastError(sent ? ERROR_SUCCESS : cause);
  return sent ? 1 : SP_ERROR;
}

// Writes neither the open page nor a trailer, and removes the spool file. Afterwards the DC can
// start a new job.
int AbortDoc(HDC dc) {
  PrinterContext* p = ContextOf(dc);
  if (p == nullptr || !p->inDoc) return SP_ERROR;
  gTrace.push_back("AbortDoc");
  DropPage(dc, *p);
  p->inPage = false;
  p->inDoc = false;
  EndSpool(*p, false);
  return 1;
}

std::string PrinterJobError() { return gJobError; }
std::vector<std::string>& PrinterCallTrace() { return gTrace; }

// Looks only in the folder TMPDIR names now; spools left while it named another are not found.
void RemoveAbandonedPrintSpools() { RemoveAbandonedTemporaryFilesIn(SpoolFolder(), std::string(kSpoolPrefix) + "-"); }
