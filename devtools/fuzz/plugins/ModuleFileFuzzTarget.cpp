// Feeds arbitrary bytes to the reader of code module files: the section that
// holds a plug-in module's resources is looked for in them as in an ELF
// file, and what it holds is read as a resource container.
#include <cstdint>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/ElfSections.h"
#include "platform/kernel/ResourceContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  const FuzzBytes file(data, size);
  ElfSectionPlace place;
  if (FindElfSection(file, kModuleResourceSection, place) != ElfSectionLookup::kFound) return 0;
  const auto section = file.subspan(size_t(place.offset), size_t(place.size));
  ResourceContainer::Parse(std::vector<uint8_t>(section.begin(), section.end()), nullptr);
  return 0;
}
