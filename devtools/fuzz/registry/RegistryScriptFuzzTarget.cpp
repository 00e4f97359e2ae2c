// Feeds arbitrary text to the registry editor's script import, into a
// registry of its own that starts empty for each input.
#include <cstdint>
#include <string>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/RegistryScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  {
    ScratchFile file("Registry.dat", {});
    SetRegistryFile(file.ProgramPath());
    ImportRegistryScript(std::string(reinterpret_cast<const char*>(data), size));
  }
  // Nothing of this input is kept for the next.
  SetRegistryFile("");
  return 0;
}
