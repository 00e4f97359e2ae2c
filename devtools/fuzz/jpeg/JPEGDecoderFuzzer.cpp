// Feeds bytes to the JPEG reader, as a file and as ASCII85 text; every
// outcome but a crash or a sanitizer report is fine.
#include <cstdint>
#include <vector>

#include "jpeg/JPEGReader.h"
#include "toolbox/Failure.h"

namespace {

void ReadImage(const uint8_t* data, size_t size, bool ascii85) {
  MemoryByteSource source(data, size);
  TJPEGReader reader(source);
  std::vector<uint8_t> row;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        JPEGHeaderInfo info;
        int32_t rowBytes = reader.ReadHeader(info, ascii85);
        row.resize(size_t(rowBytes));
        for (int y = 0; y < info.height; ++y) reader.ReadRow(row.data());
        reader.Finish();
      }))
    frame.Catch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitFailureHandling();
    return true;
  }();
  (void)ready;
  ReadImage(data, size, false);
  ReadImage(data, size, true);
  return 0;
}
