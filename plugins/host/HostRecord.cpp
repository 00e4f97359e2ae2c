/*
 * Fills a module's record with the host's addresses and remembers, in file-wide variables, the
 * error code, document and view that callbacks of the run work on. The document and view variants
 * set the target first and then share SetUpHostRecord, which copies the words out of HostServices,
 * so those must be filled before a set-up with `fill`. There is a single set of these variables: a
 * later set-up replaces what an earlier one stored.
 */
#include "plugins/host/HostRecord.h"

#include "framework/views/View.h"
#include "imagedata/document/DocumentLifetime.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"

namespace {

int16_t gHostError = 0;
TImageDocument* gDocument = nullptr;
TView* gView = nullptr;

// A document that goes is no target any more: a module calling back after
// that finds no document (and no view of it).
void ForgetGoneDocument(TImageDocument* document) {
  if (document != gDocument) return;
  gDocument = nullptr;
  gView = nullptr;
}

void SetTarget(TImageDocument* document, TView* view) {
  AddDocumentGoneListener(&ForgetGoneDocument);
  gDocument = document;
  gView = view;
}

}  // namespace

void PlugInHostRecord::WriteTo(void* record) const {
  RecordView view(kHostRecordLayout, record);
  // The word number doubles as the field index, so HostRecordWord and kHostRecordFields must keep
  // the same order.
  for (size_t word = 0; word < kHostRecordWords; ++word) view.Set(word, int64_t(words[word]));
}

HostServiceAddresses& HostServices() {
  static HostServiceAddresses services;
  return services;
}

bool SetUpHostRecord(int16_t hostError, PlugInHostRecord& record, uintptr_t* abortProcedure,
                     uintptr_t* progressProcedure, bool fill) {
  gHostError = hostError;
  record.words[kHostSignatureWord] = kHostSignature;
  const HostServiceAddresses& services = HostServices();
  if (fill) {
    for (size_t word = 1; word < kHostRecordWords; ++word) record.words[word] = services.words[word];
    record.words[kReservedWord8] = record.words[kReservedWord9] = 0;
    if (abortProcedure != nullptr) *abortProcedure = services.abortProcedure;
    if (progressProcedure != nullptr) *progressProcedure = services.progressProcedure;
  }
  // Asked after the copy, which would otherwise put the procedure's address back; without `fill`
  // the two words are overwritten all the same.
  const bool off = GetPropertyOrIniFlag(FourCC("NoHP"), "DisableHostProc");
  if (off) {
    record.words[kHostProcedureWord] = 0;
    record.words[kHostSignatureWord] = kNoFourCC;
  }
  return off;
}

bool SetUpHostRecordForDocument(TImageDocument* document, int16_t hostError, PlugInHostRecord& record,
                                uintptr_t* abortProcedure, uintptr_t* progressProcedure, bool fill) {
  SetTarget(document, nullptr);
  return SetUpHostRecord(hostError, record, abortProcedure, progressProcedure, fill);
}

bool SetUpHostRecordForView(TView* view, int16_t hostError, PlugInHostRecord& record, uintptr_t* abortProcedure,
                            uintptr_t* progressProcedure, bool fill) {
  // A null view, or one whose document is of another kind, gives no target document, yet the view
  // is stored as passed.
  SetTarget(view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr, view);
  return SetUpHostRecord(hostError, record, abortProcedure, progressProcedure, fill);
}

void SetPlugInTargetDocument(TImageDocument* document) { SetTarget(document, gView); }

int16_t HostErrorCode() { return gHostError; }
TImageDocument* PlugInTargetDocument() { return gDocument; }
TView* PlugInTargetView() { return gView; }
