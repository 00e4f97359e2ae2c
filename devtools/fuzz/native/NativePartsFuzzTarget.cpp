// Feeds a multi-part native file to the native format's reader: the input's
// parts, cut at "--8<--", are the first file ("8BM1") and the continuation
// files ("8BM2") the reader asks for one after the other, the first part
// again when it asks for more than there are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzDocuments.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "formats/NativeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzDocuments();
  if (size > (size_t(4) << 20)) return 0;
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  // The parts as files; a request past the last part gets the first again,
  // then nothing.
  std::vector<std::unique_ptr<ScratchFile>> files;
  for (size_t i = 0; i < parts.size(); ++i)
    files.push_back(std::make_unique<ScratchFile>("part-" + std::to_string(i + 1) + ".kqd", parts[i]));
  size_t asked = 0;
  NextPartChooserRoutine() = [&](int16_t, const CountedString&) {
    ++asked;
    if (asked < files.size()) return files[asked]->ProgramPath();
    return asked == files.size() ? files[0]->ProgramPath() : std::string();
  };
  TNativeFormat format(TNativeFormat::Kind::kProduct);
  ReadFuzzDocument(format, kMultiPartFileType, files[0]->ProgramPath());
  NextPartChooserRoutine() = [](int16_t, const CountedString&) { return std::string(); };
  return 0;
}
