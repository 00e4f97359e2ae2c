#pragma once
// The flattened output copy of a document: a plain, single-layer picture in
// the image mode an output needs and at most a given size (the EPS writer's
// preview and image, the page preview, an embedded document's picture),
// with the document's print and output settings carried over. The caller
// owns the copy.
//
// Output kinds and the mode they give (a multichannel source counts as
// greyscale, a duotone source as indexed):
//   any kind but 1 with the grey/CMYK flag: greyscale; kind 1 with it: CMYK;
//   0 and 4: bitmap; 5: indexed; 3: the source's own mode;
//   1: bitmap, greyscale and indexed stay, colour sources become indexed;
//   2: bitmap, greyscale and indexed stay, colour sources become RGB.
#include <cstdint>
#include <memory>

#include "imagedata/document/ImageDocument.h"

// A document made only for output: no file, no format (index -1).
class TOutputDocument final : public TImageDocument {};

struct OutputDocumentFree {
  void operator()(TOutputDocument* document) const { document->Free(); }
};
using OutputDocumentRef = std::unique_ptr<TOutputDocument, OutputDocumentFree>;

enum OutputKind : int16_t {
  kOutputBitmap = 0,
  kOutputIndexedPreview = 1,
  kOutputRGBPreview = 2,
  kOutputSourceMode = 3,
  kOutputBitmapPreview = 4,
  kOutputIndexed = 5,
};

// The mode an output kind gives a source mode.
ImageMode OutputTargetMode(ImageMode source, int16_t kind, bool grayOrCMYK);

// A new, initialised output document; none when it cannot be had.
TOutputDocument* NewOutputDocument();

// The whole image of the document, flattened, at most maxHeight x maxWidth
// (when smaller than the image, or for a 16-bit document, the copy is
// exactly that size: the caller keeps the proportions) and in the kind's
// mode. With at72dpi a scaled copy's resolution is 72 pixels per inch,
// else the document's scaled with the width. A failure frees the copy and
// passes on; the document is not changed.
OutputDocumentRef MakeOutputDocumentCopy(TImageDocument& document, int32_t maxHeight, int32_t maxWidth,
                                         int16_t kind, bool grayOrCMYK, bool at72dpi);

// How many times a bitmap is reduced by averaging before it is thresholded
// again at a size of at most maxHeight x maxWidth: 1 to 15.
int16_t BitmapReductionFactor(int32_t height, int32_t width, int32_t maxHeight, int32_t maxWidth);
