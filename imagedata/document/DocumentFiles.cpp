// The image document's reads and saves: its file handler, its own format
// object, the save commands and the preview picture.
#include <algorithm>
#include <optional>
#include <vector>

#include "framework/documents/DocumentFileHandler.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/DocumentRowSource.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/ProgressPolling.h"

TDocumentFileHandler* TImageDocument::MakeFileHandler(TFileObject* file) {
  auto* handler = new TImageFileHandler;
  handler->InitDocumentFileHandler(this, file);
  return handler;
}

void TImageDocument::SaveByCommand(CommandNumber command) {
  if (command == kSendMailCommand) {
    SendMail();
    return;
  }
  TDocumentFileHandler* handler = GetFileHandler();
  // Save and closing reuse the file the document has; without a file, or for another command such
  // as an export, the user is asked for a name.
  const bool askName = !handler->HasFile() || (command != kSaveCommand && command != kCloseDocumentCommand);
  handler->SaveToFile(command, askName, !askName, command == kExportCommand);
}

DocumentFormat* TImageDocument::OwnFormat() {
  // The format object is made on first use from the stored index and then kept. The result is null
  // when the index is negative or the registry has no such format, so callers must check it.
  if (format_ == nullptr && formatIndex_ >= 0) format_ = DuplicateRegisteredFormat(formatIndex_);
  return format_.get();
}

void TImageDocument::SetOwnFormat(std::unique_ptr<DocumentFormat> format) {
  format_ = std::move(format);
  // Passing null drops the object but keeps the index, so the next OwnFormat call makes a fresh
  // one of the same format.
  if (format_ != nullptr) formatIndex_ = format_->RegistryIndex();
}

void TImageDocument::ReadFromFile(TFileObject* file, int16_t) {
  TBusyTimer busy;
  DocumentFormat* format = OwnFormat();
  if (format == nullptr) RaiseFailure(kParamErr, 0);
  format->ReadFile(this, file);
}

void TImageDocument::WriteToFile(TFileObject* file, bool) {
  TBusyTimer busy;
  // Cancelling is safe only while the old file stays untouched.
  const TDocumentFileHandler* handler = GetFileHandler();
  // Saving in place withdraws the permission to cancel; the other save modes leave it as it was,
  // and it is never granted here.
  SetCancelSafe(CancelSafe() && (handler == nullptr || handler->SaveMode() != kSaveInPlace));
  // Held in an optional at function level, the blocker lasts until the write has ended or failed.
  std::optional<TCancelBlocker> noCancel;
  if (!CancelSafe()) noCancel.emplace();
  // Writing uses the format chosen for this save, which may differ from the document's own format
  // that ReadFromFile uses.
  DocumentFormat* format = ImageDocPrefs().formatInUse.get();
  if (format == nullptr) RaiseFailure(kParamErr, 0);
  format->WriteFile(this, file);
}

bool TImageDocument::RenderRGB(int32_t width, int32_t height) {
  if (width == 0 || height == 0) return false;
  // The two sizes change places here: RenderPreview takes the height first.
  RenderPreview(height, width);
  return true;
}

void TImageDocument::RenderPreview(int32_t height, int32_t width) {
  // The old preview goes first, so an early return for an empty size leaves none rather than an
  // outdated one.
  preview_ = DocumentPreview{};
  const LongRect& bounds = BoundsRef();
  const int32_t rows = bounds.bottom - bounds.top, columns = bounds.right - bounds.left;
  if (height <= 0 || width <= 0 || rows <= 0 || columns <= 0) return;
  if (!IsFlat()) EnsureComposite();
  // Colour documents show their first three channels, the others their
  // first channel in grey.
  const bool colour = mode_ == kModeRGB;
  const int16_t channels = colour ? 3 : 1;
  // Starts zero-filled, so a channel whose plane is missing below stays 0 in the picture.
  std::vector<uint8_t> picture(size_t(height) * size_t(width) * 3);
  std::vector<uint8_t> row;
  if (rowSource_ != nullptr) {
    // The rows come from the file: each sampled row once, all its channels.
    const int16_t samples = ColorChannelCount();
    row.resize(size_t(columns) * size_t(samples));
    for (int32_t y = 0; y < height; ++y) {
      // Takes the nearest earlier row: with 1000 rows and a height of 100, y = 25 reads row 250.
      // The product is formed in 64 bits so that large images do not overflow. Rows count from 0
      // here, while the plane path below adds bounds.top.
      rowSource_->ReadRows(int32_t(int64_t(y) * rows / height), 1, row.data(), int32_t(row.size()));
      for (int32_t x = 0; x < width; ++x) {
        // The samples of a pixel lie side by side: with 200 columns, a width of 50 and 3 samples,
        // x = 10 gives column 40, at byte 120.
        const uint8_t* from = &row[size_t(int64_t(x) * columns / width) * size_t(samples)];
        uint8_t* pixel = &picture[(size_t(y) * size_t(width) + size_t(x)) * 3];
        for (int16_t c = 0; c < 3; ++c) pixel[c] = from[colour ? c : 0];
      }
    }
    preview_ = DocumentPreview{height, width, std::move(picture)};
    return;
  }
  for (int16_t c = 0; c < channels; ++c) {
    const PlaneRef& plane = GetCompositeChannelRef(c);
    if (!plane) continue;
    const int16_t depth = plane->Depth();
    row.resize(size_t((int64_t(columns) * depth + 7) / 8));
    for (int32_t y = 0; y < height; ++y) {
      const int32_t source = bounds.top + int32_t(int64_t(y) * rows / height);
      CopyPlaneRowsOut(*plane, LongRect{source, bounds.left, source + 1, bounds.right}, row.data(),
                       int32_t(row.size()));
      for (int32_t x = 0; x < width; ++x) {
        // In a bitmap row the leftmost pixel is the highest bit: column 10 is in byte 1, shifted
        // right by 7 - 2 = 5. At greater depths the first byte of the sample is taken.
        const int32_t column = int32_t(int64_t(x) * columns / width);
        // A set bit of a bitmap is black.
        const uint8_t value = depth == 1 ? ((row[size_t(column / 8)] >> (7 - column % 8)) & 1 ? 0 : 255)
                                         : row[size_t(column) * size_t(depth / 8)];
        uint8_t* pixel = &picture[(size_t(y) * size_t(width) + size_t(x)) * 3];
        if (colour) pixel[c] = value;
        else pixel[0] = pixel[1] = pixel[2] = value;
      }
    }
  }
  preview_ = DocumentPreview{height, width, std::move(picture)};
}
