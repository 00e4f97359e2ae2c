// Feeds arbitrary bytes to the EPS format as a file opened into a new image
// document: the DOS binary header, the header comments (bounding boxes,
// plate names, "%ImageData:", image resources as hexadecimal comments, the
// JPEG compressor's prolog), the data in hexadecimal, binary or JPEG inside
// ASCII85, and the fallback to the TIFF preview. An input cut at "--8<--"
// puts its second part beside the file as "plate.4", the black plate a DCS
// file may name. The seeds are files of the program's own EPS writer.
#include <cstdint>
#include <optional>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/eps/EPSFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  ScratchFile scratch("input.eps", parts[0]);
  std::optional<ScratchFile> plate;
  if (parts.size() > 1) plate.emplace("plate.4", parts[1]);
  TEPSFormat format;
  ReadFuzzDocument(format, kEPSFileType, scratch.ProgramPath());
  return 0;
}
