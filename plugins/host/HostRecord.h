#pragma once
// The host record: thirteen words in every module's parameter block through
// which the module reaches the host (its procedures and suites), set up by
// the kinds before their first entry call. Field table (offsets on the
// 32-bit system; on this one every word but the first is 8 bytes wide):
//
//    0  host signature "8RUZ" (four blanks while the host procedure is off)
//    4  host procedure (null while it is off)
//    8  buffer suite             12  pseudo-resource suite
//   16  handle suite             20  process-event procedure
//   24  display-pixels procedure 28  advance-state procedure
//   32  0                        36  0
//   40  property suite           44  colour-services procedure
//   48  image-services suite
//
// Beside the record the kinds get the abort and progress procedures. What
// the callbacks work on is the current document and view of the run.
#include <array>
#include <cstdint>

#include "plugins/host/RecordLayout.h"
#include "toolbox/FourCharCode.h"

class TImageDocument;
class TView;

inline constexpr RecordField kHostRecordFields[] = {
    {"host signature", FieldKind::kLong, 0},
    {"host procedure", FieldKind::kPointer, 4},
    {"buffer suite", FieldKind::kPointer, 8},
    {"pseudo-resource suite", FieldKind::kPointer, 12},
    {"handle suite", FieldKind::kPointer, 16},
    {"process-event procedure", FieldKind::kPointer, 20},
    {"display-pixels procedure", FieldKind::kPointer, 24},
    {"advance-state procedure", FieldKind::kPointer, 28},
    {"reserved", FieldKind::kPointer, 32},
    {"reserved", FieldKind::kPointer, 36},
    {"property suite", FieldKind::kPointer, 40},
    {"colour-services procedure", FieldKind::kPointer, 44},
    {"image-services suite", FieldKind::kPointer, 48},
};
inline constexpr auto kHostRecordLayout = MakeRecordLayout(kHostRecordFields);

enum HostRecordWord : uint8_t {
  kHostSignatureWord = 0,
  kHostProcedureWord,
  kBufferSuiteWord,
  kPseudoResourceSuiteWord,
  kHandleSuiteWord,
  kProcessEventWord,
  kDisplayPixelsWord,
  kAdvanceStateWord,
  kReservedWord8,
  kReservedWord9,
  kPropertySuiteWord,
  kColourServicesWord,
  kImageServicesSuiteWord,
  kHostRecordWords
};

constexpr FourCharCode kHostSignature = FourCC("8RUZ");

// The host error codes of the kinds: what callbacks answer when they cannot
// do what a module asked.
constexpr int16_t kAcquireHostError = -30000;
constexpr int16_t kFilterHostError = -30100;
constexpr int16_t kExportHostError = -30200;
constexpr int16_t kFormatHostError = -30500;

struct PlugInHostRecord {
  // Word 0 is the signature; the others are addresses.
  std::array<uintptr_t, kHostRecordWords> words{};

  FourCharCode Signature() const { return FourCharCode(words[kHostSignatureWord]); }
  uintptr_t Word(HostRecordWord word) const { return words[word]; }
  // Field by field into a record of kHostRecordLayout.size bytes.
  void WriteTo(void* record) const;
};

// What the host hands out: the procedures and suites of the record and the
// two procedures beside it. The suite set-up fills them at start-up (each
// part of the host fills its own); an unfilled one is null.
struct HostServiceAddresses {
  std::array<uintptr_t, kHostRecordWords> words{};  // word 0 unused
  uintptr_t abortProcedure = 0;
  uintptr_t progressProcedure = 0;
};
HostServiceAddresses& HostServices();

// Fills the record: the host error code is stored, word 0 set; with `fill`
// the other words and both procedures. When the host procedure is switched
// off (the internal option ("8RUZ", "NoHP"), else the INI key
// "DisableHostProc"), word 1 becomes null and word 0 four blanks. Answers
// whether it is off.
bool SetUpHostRecord(int16_t hostError, PlugInHostRecord& record, uintptr_t* abortProcedure,
                     uintptr_t* progressProcedure, bool fill);
// The same for a run on a document (no view) or on a view (and its
// document).
bool SetUpHostRecordForDocument(TImageDocument* document, int16_t hostError, PlugInHostRecord& record,
                                uintptr_t* abortProcedure, uintptr_t* progressProcedure, bool fill);
bool SetUpHostRecordForView(TView* view, int16_t hostError, PlugInHostRecord& record, uintptr_t* abortProcedure,
                            uintptr_t* progressProcedure, bool fill);
void SetPlugInTargetDocument(TImageDocument* document);

int16_t HostErrorCode();
// A target document that goes is forgotten (and the view with it): the
// callbacks then find none.
TImageDocument* PlugInTargetDocument();
TView* PlugInTargetView();
