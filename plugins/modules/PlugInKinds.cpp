/*
 * Looks up kinds by code and makes their modules, using a registered factory or else the plain
 * class.
 */
#include "plugins/modules/PlugInKinds.h"

#include "plugins/modules/PlugInModule.h"

namespace {

std::array<PlugInModuleFactory, kPlugInKindTable.size()>& Factories() {
  static std::array<PlugInModuleFactory, kPlugInKindTable.size()> factories{};
  return factories;
}

// The index comes from the row's address, so `kind` must refer into the table itself; a copy of a
// row would give a meaningless index.
size_t RowOf(const PlugInKind& kind) { return size_t(&kind - kPlugInKindTable.data()); }

}  // namespace

const PlugInKind* FindPlugInKind(FourCharCode code) {
  for (const PlugInKind& kind : kPlugInKindTable)
    if (kind.code == code) return &kind;
  return nullptr;
}

void SetPlugInModuleFactory(FourCharCode code, PlugInModuleFactory factory) {
  if (const PlugInKind* kind = FindPlugInKind(code)) Factories()[RowOf(*kind)] = factory;
}

std::unique_ptr<PlugInModule> MakePlugInModule(const PlugInKind& kind) {
  if (PlugInModuleFactory factory = Factories()[RowOf(kind)]) return factory();
  return std::make_unique<PlugInModule>();
}
