// Multi-part files ("8BM1"): the first file holds the header and the first
// rows of the merged image; continuation files ("8BM2", a 12-byte header of
// signature, version, set identifier and part number) hold the rows that
// follow, channel after channel.
#include <algorithm>

#include "formats/FormatErrors.h"
#include "formats/NativeFormat.h"
#include "formats/NativeRows.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "appframe/StandardFileDialog.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Progress.h"
#include "toolbox/StringList.h"

namespace {

// Reads the rows of a merged image spread over several files. StartMultiPartRead must come first:
// it resets the position, keeps the row table and reads what the first file holds.
// FinishMultiPartRead then calls ReadNextPart until the last channel is complete. partChannel_ and
// partRow_ carry the position from one file to the next, and expectedPart_ says which part is
// accepted.
constexpr uint16_t kPartProgressItems[2] = {28, 29};

// The application frame's open dialog for a continuation file.
std::string ChooseWithDialog(int16_t, const CountedString&) {
  // Returns an empty string when nothing is chosen, which ReadNextPart takes as a request to stop.
  const FourCharCode type = kContinuationFileType;
  FileReply reply;
  RunOpenFileDialog(nullptr, 1, &type, &reply);
  return reply.chosen ? std::string(reply.name) : std::string();
}

}  // namespace

// Returns a reference, so assigning to the result replaces the dialog with another chooser.
NextPartChooser& NextPartChooserRoutine() {
  static NextPartChooser chooser = ChooseWithDialog;
  return chooser;
}

void TNativeFormat::StartMultiPartRead(TStreamReader& reader) {
  RequireBytes(reader, 4);
  const int64_t layers = uint32_t(reader.ReadLong());
  RequireBytes(reader, layers);
  reader.SetPosition(int32_t(reader.GetPosition() + layers));
  // The table covers the rows of all parts and is therefore kept in a member. An empty one means
  // raw rows.
  partCounts_ = ReadMergedRowTable(reader);
  multiPart_ = true;
  partChannel_ = 0;
  partRow_ = 0;
  expectedPart_ = partNumber_;
  firstFileName_ = FileName();
  ReadPartRows(reader);
}

void TNativeFormat::ReadPartRows(TStreamReader& reader) {
  TImageDocument* document = ImageDocument();
  const int16_t depth = document->Depth();
  const int32_t rowBytes = NativeRowBytes(columns_, depth);
  // At channel 1, row 40 of 3 channels with 100 rows, 2 * 100 - 40 = 160 rows are missing and the
  // first has index 140.
  const int64_t missing = (int64_t(fileChannels_) - partChannel_) * rows_ - partRow_;
  const int64_t left = BytesLeft(reader);
  const bool packed = !partCounts_.empty();
  const int64_t first = int64_t(partChannel_) * rows_ + partRow_;
  int64_t rows = 0, bytes = 0;
  if (packed) {
    while (rows < missing && bytes + partCounts_[size_t(first + rows)] <= left) bytes += partCounts_[size_t(first + rows++)];
  } else {
    rows = std::min<int64_t>(missing, left / std::max(rowBytes, 1));
    bytes = rows * rowBytes;
  }
  // A part ends on a row and holds no more rows than the image misses.
  if (bytes != left) RaiseFailure(kUnknownSignatureError, 0);
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), packedRow;
  for (int64_t n = 0; n < rows; ++n) {
    if (packed) {
      const uint16_t count = partCounts_[size_t(first + n)];
      packedRow.resize(count);
      if (count > 0) reader.ReadBytes(count, packedRow.data());
      // Clearing the buffer keeps a row that unpacks short from showing the previous row's bytes.
      std::fill(row.begin(), row.end(), uint8_t(0));
      const uint8_t* start = packedRow.data();
      if (!file::UnpackBitsRows::Call(&start, row.data(), 1, int16_t(rowBytes), rowBytes, count)) damaged_ = true;
    } else {
      reader.ReadBytes(rowBytes, row.data());
    }
    // Rows of channels the document does not keep are still read, so the position stays in step.
    if (partChannel_ < document->GetStoredChannelCount()) {
      const PlaneRef& plane = document->GetChannelRef(partChannel_);
      if (plane) CopyPlaneRowsIn(*plane, {partRow_, 0, partRow_ + 1, columns_}, row.data(), rowBytes);
    }
    if (++partRow_ == rows_) {
      partRow_ = 0;
      ++partChannel_;
    }
  }
}

void TNativeFormat::ReadNextPart() {
  ConfirmWithAlert998();
  ++expectedPart_;
  const std::string path = NextPartChooserRoutine()(expectedPart_, firstFileName_);
  // Choosing nothing ends the reading with kNoErr, not with an error code.
  if (path.empty()) RaiseFailure(kNoErr, 0);
  auto file = NewOpenFileObject(kContinuationFileType, 0, true, kResourceUnused, false, false);
  file->SetName(path);
  FailIfErrorCode(file->Open());
  CountedString title(IndexedString(kApplicationStringList, kPartProgressItems[0]));
  title.Append(std::to_string(expectedPart_));
  title.Append(IndexedString(kApplicationStringList, kPartProgressItems[1]));
  TProgressTask task(title);
  StreamReaderHolder reader(NewFileReadStream(file.get()));
  reader->SetByteOrder(kBigEndian);
  // Only a part of this set, the one expected next.
  RequireBytes(*reader, 12);
  const FourCharCode signature = FourCharCode(reader->ReadLong());
  const int16_t version = reader->ReadShort();
  const int32_t set = reader->ReadLong();
  const int16_t part = reader->ReadShort();
  // The rows carry no position of their own, so a part from another set or out of turn would land
  // in the wrong place.
  if (signature != kContinuationFileType || version != 1 || set != setIdentifier_ || part != expectedPart_)
    RaiseFailure(kUnknownSignatureError, 0);
  ReadPartRows(*reader);
  // The stream was made from this file object, so it is released before the file is closed.
  reader.reset();
  file->CloseAll();
}

void TNativeFormat::FinishMultiPartRead() {
  // The destructor also clears the state when a failure unwinds out of ReadNextPart.
  struct Release {
    TNativeFormat& format;
    ~Release() {
      format.multiPart_ = false;
      format.partCounts_.clear();
    }
  } release{*this};
  while (partChannel_ < fileChannels_) ReadNextPart();
}
