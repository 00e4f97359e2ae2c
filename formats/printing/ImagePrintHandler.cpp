/*
 * Turns an image document into printed pages, one plate per page. A print command brings the
 * printer record up to date and weighs the image resolution against the halftone screen before the
 * base class takes over. Pages are counted and printed through the same page-to-plate mapping, so
 * both see one sequence. Printing a page fixes its geometry in page_, swaps in a temporary gray or
 * CMYK document where the job options ask for one, and hands both to the PostScript or GDI writer.
 */
#include "formats/printing/ImagePrintHandler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "formats/postscript/OutputDocument.h"
#include "formats/printing/GdiPage.h"
#include "formats/printing/PageSetup.h"
#include "formats/printing/PostScriptPage.h"
#include "formats/printing/PrintJobOptions.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/Reserve.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/Alerts.h"
#include "appframe/MenuManager.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

constexpr int16_t kApplicationList = 1002;

int32_t Clamp(double v) { return int32_t(std::clamp(v, 1.0, 30000.0)); }

// The composite of an indexed or RGB document as one CMYK pixel per RGB
// pixel, inverse of the screen's CMYK colours (255 is no ink).
void FillCMYKFromRGB(TImageDocument& from, TImageDocument& to) {
  const LongRect bounds = from.BoundsRef();
  const int32_t w = bounds.right - bounds.left;
  const size_t n = static_cast<size_t>(w);
  std::vector<uint8_t> r(n), g(n), b(n), c(n), m(n), y(n), k(n);
  const bool indexed = from.Mode() == kModeIndexed;
  const auto& table = from.ColorTable();
  for (int32_t v = bounds.top; v < bounds.bottom; ++v) {
    const LongRect row{v, bounds.left, v + 1, bounds.right};
    if (indexed) {
      CopyPlaneRowsOut(*from.GetChannelRef(0), row, r.data(), w);
      for (int32_t i = 0; i < w; ++i) {
        const uint8_t index = r[size_t(i)];
        // r holds the index row here, so the index is read before r is overwritten. The table is
        // planar: 256 reds, then 256 greens, then 256 blues.
        r[size_t(i)] = table[index], g[size_t(i)] = table[256 + index], b[size_t(i)] = table[512 + index];
      }
    } else {
      CopyPlaneRowsOut(*from.GetChannelRef(0), row, r.data(), w);
      CopyPlaneRowsOut(*from.GetChannelRef(1), row, g.data(), w);
      CopyPlaneRowsOut(*from.GetChannelRef(2), row, b.data(), w);
    }
    for (size_t i = 0; i < size_t(w); ++i) {
      // Black takes the largest component and the others are scaled up against it, rounded to
      // nearest: RGB 200, 100, 50 gives k 200, c 255, m 128, y 64. Pure black has kk 0, which
      // cannot divide, so k alone carries the ink.
      const int kk = std::max({r[i], g[i], b[i]});
      k[i] = uint8_t(kk);
      c[i] = kk == 0 ? 255 : uint8_t((r[i] * 255 + kk / 2) / kk);
      m[i] = kk == 0 ? 255 : uint8_t((g[i] * 255 + kk / 2) / kk);
      y[i] = kk == 0 ? 255 : uint8_t((b[i] * 255 + kk / 2) / kk);
    }
    CopyPlaneRowsIn(*to.GetChannelRef(0), row, c.data(), w);
    CopyPlaneRowsIn(*to.GetChannelRef(1), row, m.data(), w);
    CopyPlaneRowsIn(*to.GetChannelRef(2), row, y.data(), w);
    CopyPlaneRowsIn(*to.GetChannelRef(3), row, k.data(), w);
  }
}

}  // namespace

TImagePrintHandler* NewImagePrintHandler(TView* view, TImageDocument* document) {
  auto* handler = new TImagePrintHandler;
  handler->InitImagePrintHandler(view, document);
  return handler;
}

void TImagePrintHandler::InitImagePrintHandler(TView* view, TImageDocument* document) {
  image_ = document;
  InitPrintHandler(view, document, true, true, true);
}

// The division drops the fraction and the floor of 1 keeps short distances from vanishing: 20
// points at 600 per inch give 166, 1 point at 60 gives 1.
int32_t TImagePrintHandler::PointsToDeviceH(int32_t n) const { return std::max(1, n * record_.resolutionH / 72); }
int32_t TImagePrintHandler::PointsToDeviceV(int32_t n) const { return std::max(1, n * record_.resolutionV / 72); }

// A view whose mask comes back 0 is treated like no view at all: the composite channels of the
// mode are used instead.
uint32_t TImagePrintHandler::PrintedChannels() const {
  auto& services = GetImageViewServices();
  if (view_ != nullptr && services.visibleMask) {
    if (const ChannelMaskBits mask = services.visibleMask(view_)) return mask;
  }
  return ModeCompositeMask(image_->Mode());
}

// A selection counts only if its clipped area still meets the image bounds. ComputePageGeometry
// relies on this, as it would otherwise lay out an empty source rectangle.
bool TImagePrintHandler::HasPrintableSelection() const {
  if (!image_->HasSelection() || image_->SelectionIsEmpty()) return false;
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  image_->GetSelectionAreaClipped(rect, plane, full);
  rect = rect.Intersect(image_->BoundsRef());
  return !rect.IsEmpty();
}

bool TImagePrintHandler::CanPrintSeparations() const {
  const uint32_t printed = PrintedChannels();
  if (image_->Mode() == kModeCMYK) return (printed & 0xF) == 0xF;
  return image_->Mode() == kModeDuotone && ChannelInMask(0, printed);
}

bool TImagePrintHandler::CanPrintComposite() const {
  const uint32_t printed = PrintedChannels();
  switch (image_->Mode()) {
    case kModeIndexed: return ChannelInMask(0, printed);
    case kModeRGB:
    case kModeLab: return (printed & 7) == 7;
    default: return false;
  }
}

bool TImagePrintHandler::CanPrintPostScriptColour() const {
  if (!IsPostScriptPrinter()) return false;
  const uint32_t printed = PrintedChannels();
  switch (image_->Mode()) {
    case kModeBitmap: return false;
    case kModeIndexed:
    case kModeDuotone: return ChannelInMask(0, printed);
    case kModeLab: return (printed & 7) == 7;
    default: return true;
  }
}

// Maps a 1-based page number to a plate: -1, -2 and -3 are the RGB, CMYK and Lab composites, 0 and
// up a channel, kNoPlate a page past the end. An RGB document with five visible channels gives -1,
// 3, 4, then kNoPlate. If one of its first three channels is hidden, the visible ones print singly
// from channel 0.
int16_t TImagePrintHandler::PlateForPage(int16_t n, int16_t& ink) const {
  ink = 0;
  const uint32_t printed = PrintedChannels();
  const ImageMode mode = image_->Mode();
  const bool separations = StoredPrintJobOptions()[kPrintSeparationsOption];
  int16_t from = 0;
  if (mode == kModeRGB && (printed & 7) == 7) {
    if (n == 1) return -1;
    n -= 1, from = 3;
  } else if (mode == kModeCMYK && (printed & 0xF) == 0xF) {
    if (!separations) {
      if (n == 1) return -2;
      n -= 1, from = 4;
    }
  } else if (mode == kModeDuotone && ChannelInMask(0, printed)) {
    // Each ink gets its own page of channel 0, told apart by ink. With two inks, pages 1 and 2 are
    // inks 1 and 2 and page 3 is the next visible channel.
    if (separations) {
      if (n <= image_->DuotoneInkCount()) {
        ink = n;
        return 0;
      }
      n -= image_->DuotoneInkCount(), from = 1;
    }
  } else if (mode == kModeLab && (printed & 7) == 7) {
    if (n == 1) return -3;
    n -= 1, from = 3;
  }
  const int16_t channels = image_->GetStoredChannelCount();
  // n counts down over visible channels only, so hidden ones leave no gap in the page numbers, and
  // CountPages may stop at the first kNoPlate.
  for (int16_t i = from; i < std::min<int16_t>(channels, 25); ++i) {
    if (!ChannelInMask(i, printed)) continue;
    if (--n == 0) return i;
  }
  return kNoPlate;
}

int16_t TImagePrintHandler::CountPages() {
  int16_t ink = 0, page = 0;
  while (page < 200 && PlateForPage(int16_t(page + 1), ink) != kNoPlate) ++page;
  return page;
}

void TImagePrintHandler::LayoutPage(const LongRect& source) { page_.image = PageImageRect(source); }

LongRect TImagePrintHandler::PageImageRect(const LongRect& source) const {
  const double rv = record_.resolutionV, rh = record_.resolutionH, r = PrintResolution(*image_);
  const double sw = source.right - source.left, sh = source.bottom - source.top;
  int32_t w, h;
  if (IsPostScriptPrinter()) {
    // PostScript sizes round to nearest, GDI sizes truncate. The 0.01 keeps a product just under a
    // whole number, such as 1499.9999, from losing a unit.
    w = Clamp(std::round(rh * sw / r)), h = Clamp(std::round(rv * sh / r));
  } else {
    w = Clamp(std::trunc(rh * sw / r + 0.01)), h = Clamp(std::trunc(rv * sh / r + 0.01));
  }
  const ShortRect& page = record_.page;
  const ShortRect& paper = record_.paper;
  // The first term centres the image in the page rectangle, the second moves it from the page's
  // centre to the paper's. With page 0 to 3000, paper -75 to 3225 and h 1000 this is 1000 + 75 =
  // 1075. An oversized image gets a negative offset and stays centred.
  const int32_t dv = (page.bottom - page.top - h) / 2 + (paper.top + paper.bottom - page.top - page.bottom) / 2;
  const int32_t dh = (page.right - page.left - w) / 2 + (paper.left + paper.right - page.left - page.right) / 2;
  return {dv, dh, dv + h, dh + w};
}

void TImagePrintHandler::ComputePageGeometry() {
  LongRect source = image_->BoundsRef();
  if (StoredPrintJobOptions()[kPrintSelectionOption] && HasPrintableSelection()) {
    PlaneRef plane;
    bool full = false;
    image_->GetSelectionAreaClipped(source, plane, full);
    source = source.Intersect(image_->BoundsRef());
  }
  page_.port = JobPort();
  page_.resolutionV = record_.resolutionV;
  page_.resolutionH = record_.resolutionH;
  page_.jobName = JobName();
  page_.postScriptColour = CanPrintPostScriptColour();
  page_.source = source;
  LayoutPage(source);
  const LongRect& g = page_.image;
  auto& points_ = page_.markPoints;
  auto& marks_ = page_.marksFrame;
  auto V = [&](int32_t n) { return PointsToDeviceV(n); };
  auto H = [&](int32_t n) { return PointsToDeviceH(n); };
  // The points run clockwise from the top left, two per side. The adjustments below depend on this
  // order: 0, 1, 4 and 5 lie above and below the image, the others beside it.
  points_ = {LongPoint{g.top - V(20), g.left + H(28)},   LongPoint{g.top - V(20), g.right - H(28)},
             LongPoint{g.top + V(22), g.right + H(20)},  LongPoint{g.bottom - V(22), g.right + H(20)},
             LongPoint{g.bottom + V(20), g.right - H(34)}, LongPoint{g.bottom + V(20), g.left + H(16)},
             LongPoint{g.bottom - V(16), g.left - H(20)},  LongPoint{g.top + V(34), g.left - H(20)}};
  const DocumentPrintSettings& s = image_->PrintSettings();
  const bool centre = s.flags[kPrintCentreCropMarks];
  if (!centre) {
    // On a short side the fixed insets would crowd the two marks together or push them past each
    // other, so both move to its middle.
    if (g.right - g.left < H(144)) {
      const int32_t c = (g.left + g.right) / 2;
      points_[0].h = points_[1].h = points_[4].h = points_[5].h = c;
    }
    if (g.bottom - g.top < V(144)) {
      const int32_t c = (g.top + g.bottom) / 2;
      points_[2].v = points_[3].v = points_[6].v = points_[7].v = c;
    }
  }
  marks_ = g;
  const int32_t limit = centre ? 552 : 276, grow = centre ? 20 : 30;
  if (marks_.right - marks_.left < H(limit)) marks_.left -= H(grow), marks_.right += H(grow);
  if (marks_.bottom - marks_.top < V(limit)) marks_.top -= V(grow), marks_.bottom += V(grow);
  // The frame is held to at least 176 points across, the width of the gray bar's eleven 16-point
  // steps. Without centre crop marks, at 72 units per inch, an image from 100 to 200 has grown to
  // 70 to 230 above and becomes 62 to 238 here.
  if (marks_.right - marks_.left < H(176)) {
    const int32_t c2 = marks_.left + marks_.right;
    marks_.left = (c2 - H(176)) / 2;
    marks_.right = marks_.left + H(176);
  }
}

bool TImagePrintHandler::CheckScreenResolution() {
  if (!IsPostScriptPrinter()) return true;
  const DocumentPrintSettings& s = image_->PrintSettings();
  const THalftoneScreen* screen = nullptr;
  switch (image_->Mode()) {
    case kModeIndexed:
    case kModeRGB:
    case kModeCMYK:
    case kModeLab:
      if (!s.colorScreens.flags.usePrinterDefault) screen = &s.colorScreens.screens[3];
      break;
    case kModeDuotone:
      if (!s.duotoneScreens.flags.usePrinterDefault) screen = &s.duotoneScreens.screens[0];
      break;
    default:
      if (!s.grayScreen.flags.usePrinterDefault) screen = &s.grayScreen.screen;
      break;
  }
  if (screen == nullptr) return true;
  double frequency = screen->frequency / 65536.0;
  if (screen->unit == kLinesPerCentimetre) frequency *= 2.54;
  // The limit is 2.5 pixels per screen line: a 133-line screen accepts up to 332.5 pixels per
  // inch, so 300 passes and 350 asks the user. Screens coarser than 50 lines count as 50, so the
  // limit never falls below 125.
  if (2.5 * std::max(frequency, 50.0) >= PrintResolution(*image_)) return true;
  return ShowAlertChecked(kResolutionWarningAlert) == 1;
}

void TImagePrintHandler::DoPrintSetupMenus() {
  TPrintHandler::DoPrintSetupMenus();
  // Done after the base class, so that nothing it enables brings Print back for 16-bit images.
  if (image_ != nullptr && image_->Depth() == 16) SetCommandEnabled(kPrintMenuCommand, false);
}

int32_t TImagePrintHandler::DoPrintMenuCommand(CommandNumber command) {
  if (command != kPrintMenuCommand) return TPrintHandler::DoPrintMenuCommand(command);
  // The resolution check asks whether the printer is PostScript, so the record has to be current
  // first. Declining the warning ends the command before the base class can print.
  UpdateFromPrinter();
  if (!CheckScreenResolution()) return 1;
  return TPrintHandler::DoPrintMenuCommand(command);
}

bool TImagePrintHandler::RunPrintDialog() {
  SetCurrentPrintHandler(this);
  // The dialog edits a working copy. The stored options change only after a confirmed dialog
  // without a print error, so a cancel leaves them alone.
  WorkingPrintJobOptions() = StoredPrintJobOptions();
  PrinterJobDialogInit(record_);
  bool confirmed = false;
  if (GetPrintError() == 0) confirmed = RunPrintManagerDialog(record_);
  if (GetPrintError() != 0) confirmed = false;
  // Pages "from 2 to 1" are pages 1 to 2.
  if (record_.firstPage > record_.lastPage) std::swap(record_.firstPage, record_.lastPage);
  if (confirmed) {
    // Choosing JPEG leaves the binary choice for printers that cannot take it.
    if (WorkingPrintJobOptions()[kPrintJPEGOption])
      WorkingPrintJobOptions()[kPrintBinaryOption] = StoredPrintJobOptions()[kPrintBinaryOption];
    StoredPrintJobOptions() = WorkingPrintJobOptions();
  }
  return confirmed;
}

void TImagePrintHandler::RunPageSetupDialog() { RunPageSetup(*this, true); }

bool TImagePrintHandler::PrintJob(CommandNumber command) {
  // GDI printing keeps half of the usable memory for the printer driver.
  std::optional<TVMReserve> reserve;
  if (!IsPostScriptPrinter()) {
    int32_t total = 0, usable = 0;
    VMTotalBytes(total, usable);
    reserve.emplace(usable / 2);
  }
  return TPrintHandler::PrintJob(command);
}

void TImagePrintHandler::PrintPage(int16_t page) {
  int16_t ink = 0;
  int16_t plate = PlateForPage(page, ink);
  if (plate == kNoPlate) return;
  if (PlateNeedsLabel(*image_, plate) || ink != 0) {
    CountedString channel;
    image_->GetChannelName(plate, channel);
    SetPrintProgressText(image_->FullName().ToString() + IndexedString(kApplicationList, 8) + channel.ToString() +
                         IndexedString(kApplicationList, 10));
  }
  ComputePageGeometry();
  const bool flat = image_->EnterFlatMode();
  OutputDocumentRef temporary;
  TImageDocument* printed = image_;
  FailureFrame frame;
  // Failures are held here so that the temporary document is released and flat mode left on either
  // outcome.
  const bool ok = frame.Try([&] {
    const PrintJobOptions& options = StoredPrintJobOptions();
    const bool grey = options[kPrintAsGrayOption], cmyk = options[kPrintAsCMYKOption];
    const bool composite = (image_->Mode() == kModeIndexed && plate == 0) || (image_->Mode() == kModeRGB && plate == -1);
    // Gray wins if both options are set. The temporary takes the image's size and resolution, so
    // the geometry computed above from the original still fits it.
    if (CanPrintComposite() && composite && (grey || cmyk)) {
      temporary.reset(NewOutputDocument());
      if (!temporary) RaiseFailure(kMemFullErr, 0);
      const LongRect bounds = image_->BoundsRef();
      temporary->InitializeImage(bounds.bottom - bounds.top, bounds.right - bounds.left, grey ? kModeGrayscale : kModeCMYK,
                                 8, image_->Resolution(), grey ? 1 : 4, false);
      temporary->PrintSettings() = image_->PrintSettings();
      if (image_->FileInfo() != nullptr) temporary->ExchangeFileInfo(std::make_unique<TFileInfo>(*image_->FileInfo()));
      if (grey) {
        DocumentPrintSettings& s = temporary->PrintSettings();
        // A grayscale document uses its gray screen and transfer, so the fourth entry of each
        // colour set is carried over to them.
        s.grayScreen.flags = s.colorScreens.flags;
        s.grayScreen.screen = s.colorScreens.screens[3];
        s.grayTransfer.flag = s.colorTransfer.flag;
        s.grayTransfer.curves[0] = s.colorTransfer.curves[3];
        if (image_->Mode() == kModeIndexed)
          ConvertIndexedChannelToGray(image_->GetChannelRef(0), temporary->GetChannelRef(0), image_->ColorTable());
        else
          ConvertRGBPlanesToGray(image_->GetChannelRef(0), image_->GetChannelRef(1), image_->GetChannelRef(2),
                                 temporary->GetChannelRef(0));
        // The temporary has its own plate numbers: 0 is the gray document's single channel, -2 the
        // CMYK composite.
        plate = 0;
      } else {
        FillCMYKFromRGB(*image_, *temporary);
        plate = -2;
      }
      printed = temporary.get();
      SetCursorFromId(kArrowCursorId);
    }
    if (IsPostScriptPrinter()) PostScriptPage(page_, *printed, plate, ink);
    else GdiPage(page_, *printed, plate, ink);
  });
  temporary.reset();
  if (flat) image_->LeaveFlatMode();
  if (!ok) frame.Pop();
  else frame.Pop();
}
