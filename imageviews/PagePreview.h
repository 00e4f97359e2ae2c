#pragma once
// The page preview: a modal dialog that shows the paper at a quarter of its
// size in printer units (the longer side at most 306), the printable area, the
// image's place on the page with the print marks chosen in page set-up.
#include <cstdint>
#include <functional>

#include "framework/dialogs/TGDialog.h"
#include "imagedata/ImageMode.h"
#include "toolbox/LongRect.h"
#include "toolbox/Memory.h"

class TImageDocument;

// Print-mark flags of the print options (bit n = flag n).
enum : uint16_t {
  kMarkCaption = 1 << 0,
  kMarkLabels = 1 << 1,
  kMarkCornerCrop = 1 << 2,
  kMarkCalibration = 1 << 3,
  kMarkRegistration = 1 << 4,
  kMarkNegative = 1 << 5,
  kMarkEmulsionDown = 1 << 6,
  kMarkCentreCrop = 1 << 8,
};

// A page laid out for a document: the paper, the printable area
// and the image, with the print marks and whether the document has a caption.
struct PageLayout {
  LongRect paper;
  LongRect printable;
  LongRect image;
  uint16_t marks = 0;
  bool hasCaption = false;
};

// The page a document prints on, as its print handler lays it out (device
// units of the printer page): the page set-up's sheet and printable area,
// the whole image centred on the sheet at the document's print resolution,
// and the print marks of its print settings.
PageLayout LayOutPage(TImageDocument* document);

// The preview's size (height, width) for a paper's width and height.
LongPoint PagePreviewSize(int32_t paperWidth, int32_t paperHeight);
// A rectangle of the paper's frame on the preview of that size.
LongRect MapToPreview(const LongRect& rect, const LongRect& paper, LongPoint previewSize);
// Draws the preview (paper, printable area, image frame and marks) into the
// current port with its top-left at the origin (port coordinates).
void DrawPagePreview(const PageLayout& layout, LongPoint previewSize, LongPoint origin, ImageMode mode);

class TPrintPreviewDialog : public TTGDialog {
 public:
  ~TPrintPreviewDialog() override;
  void SetPreview(const PageLayout& layout, LongPoint size, ImageMode mode);
  // The flattened image drawn stretched into the image's place (a picture:
  // the 10-byte header and a packed 24-bit DIB); the dialog owns it.
  void SetImage(MemoryHandle picture);
  MemoryHandle Image() const { return image_; }
  const PageLayout& Layout() const { return layout_; }
  LongPoint PreviewSize() const { return size_; }
  ImageMode Mode() const { return mode_; }

 private:
  PageLayout layout_;
  LongPoint size_;
  ImageMode mode_ = 0;
  MemoryHandle image_ = nullptr;
};

// The document flattened to at most 112 pixels on its longer side, as a
// picture of 24-bit pixels; none when the copy cannot be had.
MemoryHandle PagePreviewPicture(TImageDocument& document);

// The value a preview's modal loop ended with as the preview answers it:
// 'ok  ', or 'cncl' for any way of closing it (Alt+F4 ends the loop with 2
// under some font settings).
int32_t PagePreviewResult(int32_t loopValue);
// Builds and runs the page preview of a document; answers 'ok  ' or 'cncl'.
int32_t RunPagePreview(TImageDocument* document);
void InstallPagePreview();
