#pragma once
// A check a replacement routine may make of a TIFF file after its tags were
// read and before any pixel is: it reads what it wants through the callback
// and answers 0 to go on, 1 for a damaged file or another error code to
// raise. The default accepts every file.
#include <cstdint>
#include <functional>

class TStreamReader;

// (offset from the TIFF header, bytes, buffer): 0, or the error of the read.
using TIFFReadCallback = std::function<int16_t(int64_t offset, int32_t count, uint8_t* buffer)>;
using TIFFPreReadCheck = int16_t (*)(const TIFFReadCallback& read, bool littleEndian, int64_t directoryOffset,
                                     uint16_t entryCount, int16_t compression, int16_t predictor);

// Installs a check (null puts the default back); answers the one before.
TIFFPreReadCheck SetTIFFPreReadCheck(TIFFPreReadCheck check);
// Runs the check over the file read by `stream` whose TIFF header is at `base`.
int16_t RunTIFFPreReadCheck(TStreamReader& stream, int64_t base, bool littleEndian, int64_t directoryOffset,
                            uint16_t entryCount, int16_t compression, int16_t predictor);
