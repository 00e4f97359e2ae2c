/*
 * Decides whether a property list describes a module this program can run, and builds the module
 * if so. PropertyListRefusal makes the checks and words the reason; CreateModuleFromPiPL runs it
 * first and then reads the same properties again without testing them. A condition dropped from
 * the first function would therefore leave the second reading absent data. Building runs inside a
 * failure frame, so a failure there ends as an empty answer.
 */
#include "plugins/modules/ModuleCreation.h"

#include <algorithm>

#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "toolbox/Failure.h"

namespace {

std::optional<PiPLProperty> HostProperty(std::span<const uint8_t> list, const char (&key)[5]) {
  return FindPiPLProperty(list, kHostVendor, FourCC(key), 0);
}

}  // namespace

std::string PropertyListRefusal(const PropertyList& list) {
  const auto name = HostProperty(list, "name");
  if (!name || name->data.empty() || name->data[0] < 1) return "its property list has no name";
  const auto kindProperty = HostProperty(list, "kind");
  if (!kindProperty || kindProperty->data.size() != 4) return "its property list has no kind";
  const PlugInKind* kind = FindPlugInKind(FourCharCode(ReadLittle32(kindProperty->data.data())));
  if (kind == nullptr) return "its property list names a kind this program does not know";
  const auto version = HostProperty(list, "vers");
  if (!version || version->data.size() != 4) return "its property list has no interface version";
  // The major version is the high half: 0x00040001 gives 4. A high half of 0x8000 or more turns
  // negative and falls below the range.
  const int16_t major = int16_t(uint32_t(ReadLittle32(version->data.data())) >> 16);
  if (major < kind->lowestVersion || major > kind->highestVersion)
    return "its interface version " + std::to_string(major) + " is not one this program takes for its kind (" +
           std::to_string(kind->lowestVersion) + " to " + std::to_string(kind->highestVersion) + ")";
  if (const auto entry = HostProperty(list, "wx86")) {
    if (entry->data.empty()) return "its property list names no entry point";
  } else if (const auto entry16 = HostProperty(list, "fx86"); !entry16 || entry16->data.empty()) {
    return "its property list names no entry point";
  }
  return {};
}

std::unique_ptr<PlugInModule> CreateModuleFromPiPL(const ModuleProgress& progress, std::shared_ptr<PlugInFile> file,
                                                   PropertyList& list) {
  if (!PropertyListRefusal(list).empty()) return nullptr;
  const auto name = HostProperty(list, "name");
  const auto kindProperty = HostProperty(list, "kind");
  const PlugInKind* kind = FindPlugInKind(FourCharCode(ReadLittle32(kindProperty->data.data())));

  // The length byte may claim more than the property holds: 10 in a property of 5 bytes gives 4
  // characters.
  const size_t length = std::min<size_t>(name->data[0], name->data.size() - 1);
  const CountedString text(std::string_view(reinterpret_cast<const char*>(name->data.data() + 1), length));
  std::unique_ptr<PlugInModule> module;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (progress) progress(text);
        module = MakePlugInModule(*kind);
        // The module gets a copy of the list, so the caller's stays whole if this raises.
        module->Init(kind->index, std::move(file), list);
      })) {
    frame.Catch();
    module.reset();
  }
  frame.Pop();
  if (module != nullptr) list.clear();
  return module;
}
