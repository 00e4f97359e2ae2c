/*
 * Keeps one replaceable check for TIFF files and runs it over a stream, answering 0 when none is
 * set. The check gets a read callback that turns offsets from the TIFF header into stream
 * positions and hands failures back as error codes.
 */
#include "formats/TIFFPreReadCheck.h"

#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"

namespace {

TIFFPreReadCheck gCheck = nullptr;

}  // namespace

TIFFPreReadCheck SetTIFFPreReadCheck(TIFFPreReadCheck check) {
  TIFFPreReadCheck before = gCheck;
  gCheck = check;
  return before;
}

int16_t RunTIFFPreReadCheck(TStreamReader& stream, int64_t base, bool littleEndian, int64_t directoryOffset,
                            uint16_t entryCount, int16_t compression, int16_t predictor) {
  if (gCheck == nullptr) return 0;
  const TIFFReadCallback read = [&](int64_t offset, int32_t count, uint8_t* buffer) -> int16_t {
    const int64_t position = base + offset;
    // A read may end exactly at the stream's length; one byte more answers kEofErr.
    if (offset < 0 || count < 0 || position + count > stream.GetLength()) return kEofErr;
    FailureFrame frame;
    const bool done = frame.Try([&] {
      stream.SetPosition(int32_t(position));
      stream.ReadBytes(count, buffer);
    });
    const int16_t error = done ? int16_t(0) : int16_t(frame.Error());
    if (!done) frame.Catch();
    frame.Pop();
    return error;
  };
  return gCheck(read, littleEndian, directoryOffset, entryCount, compression, predictor);
}
