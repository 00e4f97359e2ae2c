// Feeds arbitrary bytes to the registry stand-in as its stored file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel/Path.h"
#include "platform/kernel/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string host = "/tmp/lumi-fuzz-registry-file-" + std::to_string(::getpid());
  if (FILE* f = std::fopen(host.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  SetRegistryFile(HostPathToProgram(host));
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Lumicrafter.Image", 0, 0, &key) == 0) {
    BYTE value[256];
    DWORD type = 0, length = sizeof value;
    RegQueryValueEx(key, nullptr, nullptr, &type, value, &length);
    RegCloseKey(key);
  }
  std::remove(host.c_str());
  return 0;
}
