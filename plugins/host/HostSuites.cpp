/*
 * Keeps each suite as raw bytes in the layout modules read, reached through accessors whose
 * function-local statics give every suite one fixed address for the host record.
 */
#include "plugins/host/HostSuites.h"

HostSuite::HostSuite(int16_t version, int16_t procedures) {
  RecordView view(kHostSuiteLayout, bytes_.data());
  view.Set(0, version);
  view.Set(1, procedures);
}

void HostSuite::SetProcedure(int16_t number, uintptr_t address) {
  // The suite's own count is the limit, not the slots in the record: number 5 is ignored in a
  // suite of 4.
  if (number < 1 || number > Count()) return;
  // Fields 0 and 1 are the version and count, so procedure 1 lands in field 2.
  RecordView(kHostSuiteLayout, bytes_.data()).Set(size_t(1 + number), int64_t(address));
}

uintptr_t HostSuite::Procedure(int16_t number) const {
  if (number < 1 || number > Count()) return 0;
  return RecordView(kHostSuiteLayout, const_cast<uint8_t*>(bytes_.data())).Address(size_t(1 + number));
}

int16_t HostSuite::Version() const {
  return int16_t(RecordView(kHostSuiteLayout, const_cast<uint8_t*>(bytes_.data())).Get(0));
}

int16_t HostSuite::Count() const {
  return int16_t(RecordView(kHostSuiteLayout, const_cast<uint8_t*>(bytes_.data())).Get(1));
}

HostSuite& HandleSuite() {
  static HostSuite suite(1, 7);
  return suite;
}
HostSuite& BufferSuite() {
  static HostSuite suite(2, 5);
  return suite;
}
HostSuite& PseudoResourceSuite() {
  static HostSuite suite(3, 4);
  return suite;
}
HostSuite& PropertySuite() {
  static HostSuite suite(1, 2);
  return suite;
}
HostSuite& ImageServicesSuite() {
  static HostSuite suite(1, 2);
  return suite;
}
