// Feeds arbitrary bytes to the resource container reader and, when they form a
// container, to the resource manager, the string lists and the error tables.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/ResourceContainer.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

// The type code a stored type name stands for, or 0 when it is none.
FourCharCode CodeOfTypeName(const std::string& name) {
  std::string text = name;
  // The underscore goes before the length is checked, so "_8BIM", five characters long, still
  // gives the code 8BIM. An underscore before anything but a digit stays part of the name.
  if (text.size() >= 2 && text[0] == '_' && text[1] >= '0' && text[1] <= '9') text.erase(0, 1);
  if (text.empty() || text.size() > 4) return 0;
  // Short names are padded with spaces: "ab" gives 0x61622020.
  text.resize(4, ' ');
  return (FourCharCode(uint8_t(text[0])) << 24) | (FourCharCode(uint8_t(text[1])) << 16) |
         (FourCharCode(uint8_t(text[2])) << 8) | FourCharCode(uint8_t(text[3]));
}

// One module stands in for both libraries and the program, so each lookup ends in the input's own
// container.
void Exercise(HMODULE module, const ResourceContainer& container) {
  InitResourceLayer(module, module, module);
  for (const auto& entry : container.Entries()) {
    if (entry.type.IsId() || !entry.name.IsId()) continue;
    FourCharCode type = CodeOfTypeName(entry.type.text);
    if (type == 0) continue;
    // The number is narrowed to a signed 16-bit one, so 40000 is asked for as -25536.
    MemoryHandle handle = GetResourceByTypeAndId(type, int16_t(entry.name.id));
    if (handle == nullptr) continue;
    int16_t id = 0;
    FourCharCode storedType = 0;
    std::string name;
    GetResourceInfoChecked(handle, &id, &storedType, &name);
    if (type == FourCC("errs")) {
      std::vector<uint8_t> table(HandleData(handle), HandleData(handle) + GetHandleLogicalSize(handle));
      bool found = false;
      ErrsTableText(table, -43, &found, [](uint16_t list, uint16_t item) { return IndexedString(list, item); });
    }
    if (!name.empty()) GetNamedResource(type, name);
  }
  // From here on the lookups are fixed ones, made whatever entries the container holds.
  LoadStringListBases();
  std::string text;
  for (uint16_t list : {128, 129, 1310}) GetIndexedString(list, 1, text);
  GetNamedResource(FourCC("PICT"), "Logo");
  uint8_t pattern[8];
  GetPatternListEntry(1, 1, pattern);
  ShutDownResourceLayer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  std::vector<uint8_t> bytes(data, data + size);
  // Bytes that form no container are turned away here, before a file is written or a module
  // loaded.
  auto container = ResourceContainer::Parse(bytes, nullptr);
  if (!container) return 0;
  ScratchFile file("fuzz.dll", {data, size});
  HMODULE module = LoadLibrary(file.ProgramPath().c_str());
  if (module == nullptr) return 0;
  IgnoreFailure([&] { Exercise(module, *container); });
  // A failure inside Exercise skips the shutdown at its end, so it is repeated here, before the
  // module the layer was given is freed.
  ShutDownResourceLayer();
  FreeLibrary(module);
  return 0;
}
