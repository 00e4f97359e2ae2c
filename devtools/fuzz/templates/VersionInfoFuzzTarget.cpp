// Feeds arbitrary bytes to the version-information reader, as the version
// resource of a module, and asks for its values as the program does.
#include <cstdint>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/Version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  ResourceContainerWriter writer;
  writer.Add(ResourceName::Id(16), ResourceName::Id(1), std::vector<uint8_t>(data, data + size));
  ScratchModule module("version.dll", writer);
  if (module.Module() == nullptr) return 0;
  char path[1024] = {};
  GetModuleFileName(module.Module(), path, sizeof path);
  DWORD handle = 0;
  const DWORD infoSize = GetFileVersionInfoSize(path, &handle);
  if (infoSize == 0) return 0;
  std::vector<uint8_t> info(infoSize);
  if (!GetFileVersionInfo(path, handle, infoSize, info.data())) return 0;
  for (const char* key : {"\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\FileVersion",
                          "\\StringFileInfo\\040904E4\\ProductName", "\\", ""}) {
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValue(info.data(), key, &value, &length)) {
      // The value lies inside the block.
      const auto* at = static_cast<const uint8_t*>(value);
      if (at < info.data() || at + length > info.data() + info.size()) __builtin_trap();
    }
  }
  return 0;
}
