// Feeds arbitrary bytes to the colour-table file readers: the first byte
// chooses the reader (even: a Windows RIFF palette, odd: a raw table), the
// rest is the file. A table that reads is written back in the same form and
// read again, and must come back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "color/PaletteFiles.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

bool ReadTable(MemoryHandle handle, bool riff, PlanarColorTable& table) {
  TStreamReader* reader = NewHandleReadStream(handle);
  const bool read = IgnoreFailure([&] {
    if (riff)
      ReadRIFFPalette(*reader, table);
    else
      ReadRawColorTable(*reader, table);
  });
  reader->Free();
  return read;
}

void WriteBackAndCompare(bool riff, const PlanarColorTable& table) {
  MemoryHandle written = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(written);
  if (riff)
    WriteRIFFPalette(*writer, table);
  else
    WriteRawColorTable(*writer, table);
  writer->Free();
  PlanarColorTable again{};
  if (!ReadTable(written, riff, again) || again != table) std::abort();
  DisposeMemoryHandle(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size == 0) return 0;
  const bool riff = (data[0] & 1) == 0;
  MemoryHandle handle = NewMemoryHandle(int32_t(size - 1));
  if (handle == nullptr) return 0;
  if (size > 1) std::memcpy(HandleData(handle), data + 1, size - 1);
  // Not the outermost frame, so no alert is shown.
  FailureFrame outer;
  PlanarColorTable table{};
  const bool read = ReadTable(handle, riff, table);
  DisposeMemoryHandle(handle);
  if (read) {
    IgnoreFailure([&] { WriteBackAndCompare(riff, table); });
  }
  outer.Pop();
  return 0;
}
