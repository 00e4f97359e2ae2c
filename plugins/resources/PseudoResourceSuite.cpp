// The pseudo-resource suite of the host record: the current document's list.
#include "plugins/resources/PseudoResourceSuite.h"

#include "imagedata/document/ImageDocument.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/resources/PseudoResourceList.h"

namespace {

// With `make` false a document without a list stays without one; only Add asks for one to be made.
PseudoResourceList* CurrentList(bool make) {
  TImageDocument* document = PlugInTargetDocument();
  return document != nullptr ? DocumentPseudoResources(*document, make) : nullptr;
}

int16_t Count(FourCharCode type) {
  PlugInCallbackGuard guard;
  // Set only inside the guarded call, so having no document, no list or no such type answers 0.
  int16_t count = 0;
  RunGuarded([&] {
    if (const PseudoResourceList* list = CurrentList(false)) count = list->Count(type);
  });
  return count;
}

// Answers the list's own block, not a copy: the module must not dispose it, and it is gone once
// deleted.
MemoryHandleRecord* Get(FourCharCode type, int16_t index) {
  PlugInCallbackGuard guard;
  MemoryHandle handle = nullptr;
  RunGuarded([&] {
    if (const PseudoResourceList* list = CurrentList(false)) handle = list->Get(type, index);
  });
  return handle;
}

void Delete(FourCharCode type, int16_t index) {
  PlugInCallbackGuard guard;
  RunGuarded([&] {
    if (PseudoResourceList* list = CurrentList(false)) list->Delete(type, index);
  });
}

// The list stores a copy, so the module still owns the handle it passed.
int16_t Add(FourCharCode type, MemoryHandleRecord* handle) {
  PlugInCallbackGuard guard;
  return RunGuarded([&] {
    if (PseudoResourceList* list = CurrentList(true)) list->Add(type, handle);
  });
}

}  // namespace

void FillPseudoResourceSuite() {
  // Slots count from 1 in the order of the pointer types in pseudo_resource_suite, whose
  // signatures these functions must keep matching.
  HostSuite& suite = PseudoResourceSuite();
  suite.SetProcedure(1, AddressOf(&Count));
  suite.SetProcedure(2, AddressOf(&Get));
  suite.SetProcedure(3, AddressOf(&Delete));
  suite.SetProcedure(4, AddressOf(&Add));
}
