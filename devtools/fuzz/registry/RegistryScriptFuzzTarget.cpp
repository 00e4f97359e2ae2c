// Feeds arbitrary text to the registry editor's script import.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/kernel/Path.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/RegistryScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    // Keys go to a registry file of this run only.
    SetRegistryFile(HostPathToProgram("/tmp/lumi-fuzz-registry-" + std::to_string(::getpid())));
    started = true;
  }
  ImportRegistryScript(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
