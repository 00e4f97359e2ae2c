// Feeds arbitrary bytes to the shell-link reader as a link file's contents.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/Path.h"
#include "platform/shell32/ShellLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string target;
  const HRESULT result = ReadShellLinkTarget(data, size, target);
  // A path is answered only on success, and it always fits the callers' buffers.
  if (result == S_OK ? target.empty() : !target.empty()) std::abort();
  if (target.size() >= MAX_PATH) std::abort();
  return 0;
}
