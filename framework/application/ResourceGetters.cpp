/*
 * Looks up resources on behalf of other parts with the application's module made current for just
 * that lookup. Each getter passes its lookup to InApplicationModule, which switches the module,
 * runs it, notes the error and switches back. The getters with "Checked" in their name answer that
 * error and give the result through a reference, while their shorter partners drop the error and
 * answer the result.
 */
#include "framework/application/ResourceGetters.h"

#include "toolbox/CursorState.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

// Until a module is set, lookups run in whichever module is current.
int16_t gApplicationModule = kNoApplicationResourceModule;

// One lookup with the application's module current; answers the resource
// layer's last error.
template <class Lookup>
ErrorCode InApplicationModule(Lookup&& lookup) {
  const int16_t noted = CurrentResourceModuleIndex();
  // No switch is made when the application's module is already current, and then none is undone.
  const bool change = gApplicationModule != kNoApplicationResourceModule && gApplicationModule != noted;
  if (change) UseResourceModule(gApplicationModule);
  lookup();
  // Read before the module is switched back, so that the error noted belongs to the lookup.
  const ErrorCode error = GetResourceError();
  if (change) UseResourceModule(noted);
  return error;
}

}  // namespace

int16_t ApplicationResourceModule() { return gApplicationModule; }
// Only notes the module; the current one changes during the next lookup.
void SetApplicationResourceModule(int16_t reference) { gApplicationModule = reference; }

ErrorCode GetResourceChecked(FourCharCode type, int16_t id, MemoryHandle& result) {
  return InApplicationModule([&] { result = GetResourceByTypeAndId(type, id); });
}

MemoryHandle GetResourceOfType(FourCharCode type, int16_t id) {
  MemoryHandle handle = nullptr;
  GetResourceChecked(type, id, handle);
  return handle;
}

ErrorCode CountResourcesChecked(FourCharCode type, int16_t& result) {
  return InApplicationModule([&] { result = CountModuleResourcesOfType(type); });
}

int16_t CountResourcesOfType(FourCharCode type) {
  int16_t count = 0;
  CountResourcesChecked(type, count);
  return count;
}

ErrorCode GetIndexedResourceChecked(FourCharCode type, int16_t index, MemoryHandle& result) {
  return InApplicationModule([&] { result = GetIndexedModuleResourceOfType(type, index); });
}

MemoryHandle GetIndexedResourceOfType(FourCharCode type, int16_t index) {
  MemoryHandle handle = nullptr;
  GetIndexedResourceChecked(type, index, handle);
  return handle;
}

ErrorCode GetNamedResourceChecked(FourCharCode type, const std::string& name, MemoryHandle& result) {
  return InApplicationModule([&] { result = GetNamedResource(type, name); });
}

MemoryHandle GetNamedResourceOfType(FourCharCode type, const std::string& name) {
  MemoryHandle handle = nullptr;
  GetNamedResourceChecked(type, name, handle);
  return handle;
}

ErrorCode LoadListString(std::string& result, uint16_t list, uint16_t item) {
  return InApplicationModule([&] { GetIndexedString(list, item, result); });
}

// Wraps the id alone, without a lookup, so the module is not switched.
const int16_t* GetIdHandle(int16_t id) { return WrapIdInStaticHandle(id); }

// Fills the caller's eight bytes with an entry of a pattern list; the index selects the entry
// within that list.
ErrorCode GetIndexedResourceInAppModule(uint8_t pattern[8], int16_t list, int16_t index) {
  return InApplicationModule([&] { GetPatternListEntry(list, index, pattern); });
}

MemoryHandle GetPictureInAppModule(int16_t id) {
  MemoryHandle picture = nullptr;
  InApplicationModule([&] { picture = GetPictureResource(id); });
  return picture;
}
