// Opens arbitrary bytes as a file the person names, end to end as Open and
// kqconvert do: the registry identifies the file by its name and then its
// contents, and the document reads it through its file handler with the
// format found. The input's first byte chooses the name's extension (a
// native, TIFF, JPEG or PICT one, none, or one no format has); the rest is
// the file.
#include <cstdint>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/kqconvert/DocumentFiles.h"

namespace {

constexpr const char* kNames[] = {"input.kqd", "input.tgd", "input.tif", "input.jpg",
                                  "input",     "input.txt", "input.pct"};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  FuzzBytes input(data, size);
  const int name = FuzzChoice(input, kNameCount);
  RenewFuzzFormatRegistry();
  ScratchFile scratch(kNames[name], input);
  IgnoreFailure([&] { OpenDocumentFile(scratch.ProgramPath()); });
  return 0;
}
