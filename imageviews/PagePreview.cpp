/*
 * Shows a small picture of the printed page with its marks in a modal dialog. The document's print
 * handler supplies the sheet, printable area and image rectangle, which are scaled from sheet
 * coordinates to the preview's size. The dialog holds the layout, size, mode and a reduced picture
 * of the image, and the view inside it reads them back whenever it draws. They must therefore be
 * set before the view is made, as the view takes its size from the dialog.
 */
#include "imageviews/PagePreview.h"

#include <algorithm>
#include <cmath>

#include <cstring>
#include <memory>
#include <vector>

#include "formats/postscript/OutputDocument.h"
#include "formats/printing/ImagePrintHandler.h"
#include "framework/controls/NumberText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/FileInfo.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/ModalDialog.h"
#include "imagedata/PlaneRows.h"
#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/Picture.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"

namespace {

constexpr int16_t kPreviewTemplate = 10205;

ShortRect Short(const LongRect& r, LongPoint origin) {
  return LongRect{r.top + origin.v, r.left + origin.h, r.bottom + origin.v, r.right + origin.h}.ToShortRect();
}

// Points are given as v, h, while the pen routines take h first, so the pairs are swapped here.
void Line(LongPoint origin, int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
  MovePenTo(int16_t(h1 + origin.h), int16_t(v1 + origin.v));
  DrawLineTo(int16_t(h2 + origin.h), int16_t(v2 + origin.v));
}

// A filled 7 x 7 dot centred on (v, h).
void Dot(LongPoint origin, int32_t v, int32_t h) {
  // The right and bottom edges of a rectangle are exclusive, hence 3 on one side and 4 on the
  // other.
  PaintOvalWithPen(Short({v - 3, h - 3, v + 4, h + 4}, origin));
}

// A bar filled with the grey pattern.
void Bar(LongPoint origin, const LongRect& r) {
  FillShortRectWithPattern(Short(r, origin), kGreyPattern);
}

// The image rectangle and its preview view inside the dialog.
class TPagePreviewView : public TView {
 public:
  void Init(TView* superview, LongPoint location, TPrintPreviewDialog* dialog) {
    InitView(superview->GetDocument(), superview, location, dialog->PreviewSize(), kSizeFixed, kSizeFixed);
    dialog_ = dialog;
  }
  void Draw(const LongRect&) override {
    const LongPoint offset = GetLongOffset();
    // Drawing takes place in port coordinates, so the view's offset is subtracted from everything
    // through this origin.
    const LongPoint origin{-offset.v, -offset.h};
    DrawPagePreview(dialog_->Layout(), dialog_->PreviewSize(), origin, dialog_->Mode());
    if (MemoryHandle image = dialog_->Image()) {
      // The image in its place, inside the frame.
      const LongRect g = MapToPreview(dialog_->Layout().image, dialog_->Layout().paper, dialog_->PreviewSize());
      // One pixel on each side belongs to the frame, so an image less than 3 pixels wide or high
      // has no room for the picture. The picture is drawn after the page and covers the crossed
      // lines.
      if (g.right - g.left > 2 && g.bottom - g.top > 2)
        DrawPictureInRect(image, Short({g.top + 1, g.left + 1, g.bottom - 1, g.right - 1}, origin));
    }
  }

 private:
  TPrintPreviewDialog* dialog_ = nullptr;
};

}  // namespace

PageLayout LayOutPage(TImageDocument* document) {
  PageLayout layout;
  if (document == nullptr) return layout;
  // The page as the document's print handler lays it out: the printer
  // page's sheet and printable area, the image centred on the sheet at the
  // document's print resolution. A document without a view has a handler
  // made for the moment.
  const TImagePrintHandler* handler = nullptr;
  // The first view with an image print handler decides; further views are still visited but change
  // nothing.
  document->EachView([&](TView* view) {
    if (handler == nullptr) handler = dynamic_cast<const TImagePrintHandler*>(view->FindPrintHandler());
  });
  // Declared out here because handler may point to it until the end of the function.
  std::unique_ptr<TImagePrintHandler> temporary;
  if (handler == nullptr) {
    temporary = std::make_unique<TImagePrintHandler>();
    temporary->InitImagePrintHandler(nullptr, document);
    handler = temporary.get();
  }
  const PrinterPageRecord& record = handler->Record();
  auto wide = [](const ShortRect& r) { return LongRect{r.top, r.left, r.bottom, r.right}; };
  layout.paper = wide(record.paper);
  layout.printable = wide(record.page);
  layout.image = handler->PageImageRect(document->BoundsRef());
  const DocumentPrintSettings& settings = document->PrintSettings();
  // Each flag sets the bit of its own index, flag 3 giving 8, so the mark bits have to keep the
  // order of the flags.
  for (int16_t flag = 0; flag < kPrintFlagCount; ++flag)
    if (settings.flags[size_t(flag)]) layout.marks |= uint16_t(1u << flag);
  const TFileInfo* info = document->FileInfo();
  layout.hasCaption = info != nullptr && info->caption && !info->caption->empty();
  return layout;
}

// Sheets up to 1224 on the long side are shown at a quarter: 612 by 792 becomes 153 by 198. Larger
// ones get a long side of 306, which is 1224 / 4, so the two rules meet. The answer has the height
// first, and neither side goes below 18.
LongPoint PagePreviewSize(int32_t w, int32_t h) {
  int32_t pw = 0, ph = 0;
  if (std::max(w, h) <= 1224) {
    pw = w / 4;
    ph = h / 4;
  } else if (w >= h) {
    pw = 306;
    ph = RoundHalfAway(double(h) / double(w) * 306);
  } else {
    ph = 306;
    pw = RoundHalfAway(double(w) / double(h) * 306);
  }
  return {std::max(ph, 18), std::max(pw, 18)};
}

// Positions count from the sheet's own corner, which need not be 0: with a sheet from -18 to 774
// and a preview 198 high, v 0 maps to 18 * 198 / 792, which is 4. The products are 64-bit so they
// cannot overflow, and an empty sheet divides by 1.
LongRect MapToPreview(const LongRect& r, const LongRect& paper, LongPoint size) {
  const int64_t pw = std::max<int64_t>(1, paper.right - paper.left), ph = std::max<int64_t>(1, paper.bottom - paper.top);
  auto mapV = [&](int32_t v) { return int32_t((int64_t(v) - paper.top) * size.v / ph); };
  auto mapH = [&](int32_t h) { return int32_t((int64_t(h) - paper.left) * size.h / pw); };
  return {mapV(r.top), mapH(r.left), mapV(r.bottom), mapH(r.right)};
}

void DrawPagePreview(const PageLayout& layout, LongPoint size, LongPoint o, ImageMode mode) {
  const LongRect a = MapToPreview(layout.printable, layout.paper, size);
  const LongRect g = MapToPreview(layout.image, layout.paper, size);
  // The port's colour and pen are saved here and put back at the end, as everything between
  // changes them.
  Rgb48Color savedFore;
  GetPortForeRGB(savedFore);
  PenState savedPen;
  SavePortPenState(savedPen);
  ResetPortPen();
  SetPortForeRGB({0, 0, 0});
  // The whole sheet is filled grey and the printable area painted white over it, so the margin
  // that cannot be printed stays grey.
  FillShortRectWithPattern(Short({0, 0, size.v, size.h}, o), kGreyPattern);
  SetPortForeRGB({0xFFFF, 0xFFFF, 0xFFFF});
  PaintRectWithForeColor(Short(a, o));
  SetPortForeRGB({0, 0, 0});
  FrameShortRect(Short(g, o));
  // The diagonals run between the corner pixels inside the frame: bottom - 1 is the frame's own
  // row, so bottom - 2 is the last one free.
  Line(o, g.top + 1, g.left + 1, g.bottom - 2, g.right - 2);
  Line(o, g.top + 1, g.right - 2, g.bottom - 2, g.left + 1);

  const int32_t t = g.top, l = g.left, b = g.bottom, r = g.right;
  const int32_t ch = (l + r) / 2, cv = (t + b) / 2, gw = r - l, gh = b - t;
  const bool centre = (layout.marks & kMarkCentreCrop) != 0;
  if ((layout.marks & kMarkCornerCrop) != 0) {
    // Two 6-pixel lines at each corner, 3 pixels out along each side.
    Line(o, t, l - 3, t, l - 9), Line(o, t - 3, l, t - 9, l);
    // r is one past the image's last column, so r + 2 lies 3 pixels from it, just as l - 3 does on
    // the left.
    Line(o, t, r + 2, t, r + 8), Line(o, t - 3, r - 1, t - 9, r - 1);
    Line(o, b - 1, l - 3, b - 1, l - 9), Line(o, b + 2, l, b + 8, l);
    Line(o, b - 1, r + 2, b - 1, r + 8), Line(o, b + 2, r - 1, b + 8, r - 1);
  }
  if (centre) {
    // A small cross 4 pixels out from the middle of each side.
    Line(o, t - 4, ch - 4, t - 4, ch + 4), Line(o, t - 2, ch, t - 6, ch);
    Line(o, b + 3, ch - 4, b + 3, ch + 4), Line(o, b + 1, ch, b + 5, ch);
    Line(o, cv - 4, l - 4, cv + 4, l - 4), Line(o, cv, l - 2, cv, l - 6);
    Line(o, cv - 4, r + 3, cv + 4, r + 3), Line(o, cv, r + 1, cv, r + 5);
  }
  if ((layout.marks & kMarkRegistration) != 0) {
    // Two marks to a side, 6 pixels outside the image and 5 in from its corners. The offsets
    // differ because b and r are exclusive: b - 6 is 5 above the last row, as t + 5 is 5 below the
    // first.
    const LongPoint marks[] = {{t + 5, l - 6}, {b - 6, l - 6}, {t - 6, l + 5}, {t - 6, r - 6},
                               {t + 5, r + 5}, {b - 6, r + 5}, {b + 5, r - 6}, {b + 5, l + 5}};
    for (const LongPoint& p : marks) {
      Dot(o, p.v, p.h);
      SetPortPenMode(10);
      Line(o, p.v - 3, p.h, p.v + 3, p.h);
      Line(o, p.v, p.h - 3, p.v, p.h + 3);
      // The cross hairs change the pen mode, which must be reset before the next dot is painted.
      ResetPortPen();
    }
  }
  // The pair of single dots lies on one diagonal or the other, so the emulsion side can be told
  // from the corners they occupy.
  if ((layout.marks & (kMarkRegistration | kMarkCentreCrop)) != 0) {
    if ((layout.marks & kMarkEmulsionDown) != 0)
      Dot(o, t - 6, r + 5), Dot(o, b + 5, l - 6);
    else
      Dot(o, t - 6, l - 6), Dot(o, b + 5, r + 5);
  }
  const bool narrow = gw < 69;
  if ((layout.marks & kMarkLabels) != 0) {
    // With t at 40 the bar starts at row 28, or at row 20 when there are centre marks or the image
    // is narrow.
    const int32_t v = t - 9 - 3 - (centre || narrow ? 8 : 0);
    if (centre && gw > 137) {
      // One bar in the middle of each half keeps the centre mark free. For an image from 0 to 140
      // they are centred on 35 and 105 and cover 23 to 48 and 93 to 118.
      const int32_t c1 = (l + ch) / 2;
      Bar(o, {v, c1 - 12, v + 3, c1 + 13});
      Bar(o, {v, c1 + gw / 2 - 12, v + 3, c1 + gw / 2 + 13});
    } else {
      Bar(o, {v, ch - 12, v + 3, ch + 13});
    }
  }
  if ((layout.marks & kMarkCaption) != 0 && layout.hasCaption) {
    const int32_t v = b + 10 + (narrow ? 8 : 0);
    Bar(o, {v, ch - 12, v + 3, ch + 13});
  }
  if ((layout.marks & kMarkCalibration) != 0) {
    const int32_t c = centre && gw > 137 ? (l + ch) / 2 : ch;
    const int32_t v = b + 3 + (centre || narrow ? 8 : 0);
    Bar(o, {v, c - 20, v + 5, c + 21});
    if (mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK) {
      const bool lower = centre && gh > 113;
      const int32_t at = lower ? (cv + b) / 2 : cv;
      // A bar left at mid-height would cover the centre mark, which reaches from l - 6 to l - 2.
      // Moved out by 8 it lies from l - 16 to l - 11. On an image higher than 113 the bar goes to
      // the middle of the lower half instead and needs no shift.
      const int32_t out = !lower && (centre || gh < 69) ? 8 : 0;
      Bar(o, {at - 15, l - 3 - out - 5, at + 16, l - 3 - out});
      Bar(o, {at - 15, r + 3 + out, at + 16, r + 3 + out + 5});
    }
  }
  // Comes after all other drawing, so that the marks and the margin are inverted along with the
  // image area.
  if ((layout.marks & kMarkNegative) != 0) InvertShortRect(Short({0, 0, size.v, size.h}, o));
  RestorePortPenState(savedPen);
  SetPortForeRGB(savedFore);
}

TPrintPreviewDialog::~TPrintPreviewDialog() {
  if (image_ != nullptr) DisposeMemoryHandle(image_);
}

// The dialog takes over the picture and disposes the one it held; the caller must not dispose it.
// Null leaves the page without a picture.
void TPrintPreviewDialog::SetImage(MemoryHandle picture) {
  if (image_ != nullptr) DisposeMemoryHandle(image_);
  image_ = picture;
}

MemoryHandle PagePreviewPicture(TImageDocument& document) {
  const LongRect bounds = document.BoundsRef();
  const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // The reduction is a whole number rounded down, so a side can still come out above 112 and is
  // then clamped: 300 by 200 gives 2, so 150 by 100, and ends as 112 by 100.
  const int32_t m = std::max<int32_t>(1, std::max(w, h) / 112);
  const int32_t pw = std::clamp<int32_t>(RoundHalfAway(double(w) / m), 1, 112);
  const int32_t ph = std::clamp<int32_t>(RoundHalfAway(double(h) / m), 1, 112);
  OutputDocumentRef copy;
  FailureFrame frame;
  if (!frame.Try([&] { copy = MakeOutputDocumentCopy(document, ph, pw, kOutputRGBPreview, false, true); })) {
    // The failure stops here: the caller gets null, and the page is shown without the picture.
    frame.Catch();
    return nullptr;
  }
  frame.Pop();
  if (!copy) return nullptr;
  const LongRect cb = copy->BoundsRef();
  const int32_t cw = cb.right - cb.left, ch = cb.bottom - cb.top;
  // Bitmap rows are padded to a multiple of 4 bytes: 101 pixels need 303 bytes and take 304.
  const int32_t rowBytes = ((cw * 24 + 31) / 32) * 4;
  MemoryHandle picture = NewMemoryHandle(kPictureHeaderBytes + 40 + rowBytes * ch);
  if (picture == nullptr) return nullptr;
  uint8_t* bytes = HandleData<uint8_t>(picture);
  // Clears the padding at the row ends and the header bytes that are not written below.
  std::fill(bytes, bytes + kPictureHeaderBytes + 40 + rowBytes * ch, uint8_t(0));
  const int16_t frameWords[5] = {0, 0, 0, int16_t(ch), int16_t(cw)};
  // The words are stored low byte first; the last two are the height and width of the picture.
  for (int i = 0; i < 5; ++i) bytes[2 * i] = uint8_t(frameWords[i]), bytes[2 * i + 1] = uint8_t(frameWords[i] >> 8);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = cw;
  // A negative height marks the rows as running from the top down, the order in which the loop
  // below writes them.
  header.biHeight = -ch;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::memcpy(bytes + kPictureHeaderBytes, &header, sizeof header);
  uint8_t* rows = bytes + kPictureHeaderBytes + 40;
  const ImageMode mode = copy->Mode();
  const int16_t channels = mode == kModeRGB ? 3 : 1;
  std::vector<uint8_t> planes(static_cast<size_t>(cw) * 3);
  for (int32_t v = 0; v < ch; ++v) {
    const LongRect row{cb.top + v, cb.left, cb.top + v + 1, cb.right};
    // Each channel's row gets its own stretch of cw bytes in planes. Bitmap rows are packed eight
    // pixels to the byte, so 101 pixels take 13.
    for (int16_t c = 0; c < channels; ++c)
      CopyPlaneRowsOut(*copy->GetChannelRef(c), row, planes.data() + size_t(c) * size_t(cw), mode == kModeBitmap ? (cw + 7) / 8 : cw);
    uint8_t* out = rows + size_t(v) * size_t(rowBytes);
    for (int32_t x = 0; x < cw; ++x) {
      uint8_t r, g, b;
      if (mode == kModeRGB) {
        r = planes[size_t(x)], g = planes[size_t(cw + x)], b = planes[size_t(2 * cw + x)];
      } else if (mode == kModeIndexed) {
        const uint8_t i = planes[size_t(x)];
        // The table holds 256 reds, then 256 greens, then 256 blues.
        r = copy->ColorTable()[i], g = copy->ColorTable()[256 + i], b = copy->ColorTable()[512 + i];
      } else if (mode == kModeBitmap) {
        // The leftmost pixel is the high bit, and a set bit is black: pixel 10 is tested in byte 1
        // with 0x20.
        r = g = b = (planes[size_t(x / 8)] & (0x80 >> (x % 8))) ? 0 : 255;
      } else {
        r = g = b = planes[size_t(x)];
      }
      // A 24-bit bitmap stores blue first.
      out[x * 3] = b, out[x * 3 + 1] = g, out[x * 3 + 2] = r;
    }
  }
  return picture;
}

void TPrintPreviewDialog::SetPreview(const PageLayout& layout, LongPoint size, ImageMode mode) {
  layout_ = layout;
  size_ = size;
  mode_ = mode;
}

int32_t PagePreviewResult(int32_t loopValue) {
  // Whatever ends the dialog other than OK counts as Cancel.
  return loopValue == int32_t(kResultOK) ? int32_t(kResultOK) : int32_t(kResultCancel);
}

int32_t RunPagePreview(TImageDocument* document) {
  const PageLayout layout = LayOutPage(document);
  const LongRect& p = layout.paper;
  const LongPoint size = PagePreviewSize(p.right - p.left, p.bottom - p.top);
  TTemplateWindow window(kPreviewTemplate);
  auto* dialog = TemplateDialogAs<TPrintPreviewDialog>(window);
  dialog->SetPreview(layout, size, document != nullptr ? document->Mode() : ImageMode(kModeRGB));
  if (document != nullptr) dialog->SetImage(PagePreviewPicture(*document));
  const int32_t width = std::max<int32_t>(size.h + 20, 150);
  LongRect frame = dialog->GetFrame();
  // The 60 rows are 10 above the preview, 10 below it and a strip of 40 for the OK button, which
  // is centred in that strip.
  frame.bottom = frame.top + size.v + 60;
  frame.right = frame.left + width;
  dialog->SetFrame(frame, false);
  // Cancel stays out of sight: Esc and Alt+F4 still reach it.
  if (TView* cancel = dialog->FindItemOrFail(kResultCancel)) cancel->SetLocation({size.v + 120, size.h / 2}, false);
  if (TView* ok = dialog->FindItemOrFail(kResultOK)) {
    const LongPoint s = ok->GetSize();
    ok->SetLocation({size.v + 20 + (40 - s.v) / 2, (width - s.h) / 2}, false);
  }
  TView* host = dialog->FindItemOrFail(FourCC("dlog"));
  auto* preview = new TPagePreviewView;
  // Without the host item the view goes straight into the dialog. It is centred across the width:
  // a preview 100 wide in the least width of 150 starts at 25.
  preview->Init(host != nullptr ? host : dialog, {10, width > size.h ? (width - size.h) / 2 : 0}, dialog);
  dialog->CenterOnScreen(true, true);
  return PagePreviewResult(dialog->RunModalDialog());
}

void InstallPagePreview() { RegisterObjectClass<TPrintPreviewDialog>("TPrintPreviewDialog"); }
