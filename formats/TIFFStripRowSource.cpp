/*
 * Serves rows of an uncompressed TIFF straight from disk, through a file object of its own that
 * stays open as long as the source lives. A request is checked against the image, split into runs
 * of rows that are contiguous in the file, and each run is read with one seek and one read, then
 * inverted if white is zero.
 */
#include "formats/TIFFStripRowSource.h"

#include <algorithm>

#include "formats/TIFFFormat.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {

constexpr int64_t kLargestPosition = 2147483647;

}  // namespace

TTIFFStripRowSource::TTIFFStripRowSource(const TFileObject& file, TIFFStripRows rows) : rows_(std::move(rows)) {
  // The last row's strip must have an offset: 100 rows at 30 a strip give 99 / 30 = 3, so four
  // offsets are needed.
  if (rows_.height < 1 || rows_.rowsPerStrip < 1 ||
      size_t(rows_.height - 1) / size_t(rows_.rowsPerStrip) >= rows_.offsets.size())
    RaiseFailure(kTIFFDamagedError, 0);
  file_ = NewOpenFileObject(file.GetFileType(), file.GetCreator(), true, kResourceUnused, false, false);
  file_->CopySpecFrom(file);
  FailIfErrorCode(file_->Open());
}

TTIFFStripRowSource::~TTIFFStripRowSource() {
  if (file_ != nullptr) file_->CloseAll();
}

int64_t TTIFFStripRowSource::RowPosition(int32_t row) const {
  const int32_t strip = row / rows_.rowsPerStrip;
  return int64_t(rows_.offsets[size_t(strip)]) + rows_.base + int64_t(row - strip * rows_.rowsPerStrip) * rows_.rowBytes;
}

void TTIFFStripRowSource::ReadRows(int32_t top, int32_t count, uint8_t* out, int32_t rowBytes) {
  // Comparing count with height - top, not top + count with height, keeps the sum from
  // overflowing.
  if (top < 0 || count < 0 || count > rows_.height - top || rowBytes < rows_.rowBytes)
    RaiseFailure(kTIFFDamagedError, 0);
  for (int32_t row = top; row < top + count;) {
    // Rows that follow each other in the file, and in the output, are read at once.
    const int64_t at = RowPosition(row);
    int32_t run = 1;
    // A wider output row leaves a gap after the stored bytes, so rows are then read one by one.
    if (rowBytes == rows_.rowBytes)
      while (row + run < top + count && RowPosition(row + run) == at + int64_t(run) * rows_.rowBytes &&
             int64_t(run + 1) * rows_.rowBytes <= kLargestPosition)
        ++run;
    const int64_t bytes = int64_t(run) * rows_.rowBytes;
    if (at + bytes > kLargestPosition) RaiseFailure(kTIFFDamagedError, 0);
    uint8_t* to = out + size_t(row - top) * size_t(rowBytes);
    FailIfErrorCode(file_->SetPosition(int32_t(at)));
    int32_t read = int32_t(bytes);
    const ErrorCode error = file_->Read(to, read);
    // Tested before the error code, so that a short read raises the damage error.
    if (read != int32_t(bytes)) RaiseFailure(kTIFFDamagedError, 0);
    FailIfErrorCode(error);
    if (rows_.invert) memo::InvertBytes::Call(to, int32_t(bytes));
    row += run;
  }
}
