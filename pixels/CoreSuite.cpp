/*
 * Fills the core and cms routine slots: polling and cancelling, the mode flag, failure reports and
 * property queries. Most of these routines reach one another through the slots rather than
 * directly, so a routine installed later in a slot takes effect here too. The host's part comes
 * from the callbacks in PixelServices, each tested before use. InstallCoreRoutines also connects
 * the toolbox's busy scopes and property queries to the same slots.
 */
#include "pixels/CoreSuite.h"

#include <cstdio>
#include <cstdlib>

#include "pixels/ArithmeticTables.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/PixelServices.h"
#include "pixels/PrintSuite.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/EngineServices.h"
#include "toolbox/IniFile.h"

namespace {

// While this is false SetModeFlag changes nothing, so the flag keeps the 0 that ResetModeFlag gave
// it.
bool gModeSwitchingEnabled = false;
uint8_t gModeFlag = 0;
bool gWideAlignment = false;
uint8_t gColorManagementFlag = 0;

constexpr int16_t kAlertVMFailureWithNumber = 3002;

// Does nothing when polling is off, and calls the host only while a long operation is open. The
// host's callback runs with the mode flag at 0; a flag that was set is put back to 1 after the
// default entry hook has run.
void PollWithModeFlagCleared(bool allowCancel) {
  if (!core::IsPollingEnabled::Call()) return;
  const uint8_t flag = core::GetModeFlag::Call();
  if (flag == 0) core::DefaultEntryHook::Call();
  const auto& services = PixelServices();
  if (!services.isLongOperationOpen || !services.isLongOperationOpen()) return;
  if (flag != 0) core::SetModeFlag::Call(0);
  if (services.pollEventsAndCheckCancel) services.pollEventsAndCheckCancel(allowCancel);
  core::DefaultEntryHook::Call();
  if (flag != 0) core::SetModeFlag::Call(1);
}

// Passes through the DefaultEntryHook slot, so replacing that one routine changes what happens on
// entry.
void EntryHook() { core::DefaultEntryHook::Call(); }
void DoNothing() {}
void PollLongOperation() { PollWithModeFlagCleared(false); }

// The mode flag is cleared before anything is reported. With a host handler this returns to the
// caller once the handler does; without one it prints the error and ends the process.
void ReportFatalVMFailure(ErrorCode error, int16_t kind) {
  if (core::GetModeFlag::Call() != 0) core::SetModeFlag::Call(0);
  const int16_t alert = kind == 1 ? kAlertVMFailureWithNumber : 0;
  if (PixelServices().reportVMFailure) {
    PixelServices().reportVMFailure(error, alert);
    return;
  }
  std::fprintf(stderr, "Lumicrafter: fatal virtual-memory failure %d\n", error);
  std::exit(EXIT_FAILURE);
}

void SetNoiseBuffer(uint8_t* buffer, int32_t size, int32_t wrapLength) {
  SetNoiseBufferState(buffer, size, wrapLength);
}

// Returns the flag now in force, not the previous one, and 0 when switching is off.
uint8_t SetModeFlag(uint8_t flag) {
  if (!gModeSwitchingEnabled) return 0;
  gModeFlag = flag;
  return flag;
}

uint8_t GetModeFlag() { return gModeFlag; }

// The two settings from the ini file are answered before the host is asked. A host callback then
// takes the place of QueryPixelProperty altogether: when it answers false, there is no second try
// here.
bool QueryEngineProperty(uint32_t signature, uint32_t key, PropertyValue* answer) {
  const auto& services = PixelServices();
  if (signature == FourCC("8RUZ") && key == FourCC("tRGB")) {
    *answer = GetIniInt("DisableRGBTags", 0);
    return true;
  }
  // The setting says disable but the property says enabled, so the value is inverted: the default
  // of 0 answers 1.
  if (signature == FourCC("8RUZ") && key == FourCC("vmcp")) {
    *answer = GetIniInt("DisableVMCompression", 0) == 0 ? 1 : 0;
    return true;
  }
  if (services.queryHostProperty) return services.queryHostProperty(signature, key, answer);
  return QueryPixelProperty(signature, key, answer);
}

void CheckCancelAndRaise() {
  const ErrorCode error = core::CheckCancel::Call();
  if (error != 0) core::RaiseRoutineFailure::Call(error);
}

// Turns a failure raised while polling into a return value, so the caller can clean up first.
// CheckCancelAndRaise is the form that raises it again.
ErrorCode CheckCancel() {
  if (!core::IsPollingEnabled::Call()) return 0;
  ErrorCode error = 0;
  FailureFrame frame;
  if (!frame.Try([] { PollWithModeFlagCleared(true); })) {
    // A failure that carries no error number counts as a cancel by the user, so the result cannot
    // be mistaken for success.
    error = frame.Error() == 0 ? kUserCancelled : frame.Error();
    frame.Catch();
  }
  frame.Pop();
  return error;
}

void RaiseRoutineFailure(ErrorCode error) {
  // With polling off this returns normally, so callers cannot count on control leaving here.
  if (core::IsPollingEnabled::Call()) RaiseFailure(error, 0);
}

bool AnswerTrue() { return true; }
bool AnswerFalse() { return false; }
bool GetColorManagementFlag() { return gColorManagementFlag != 0; }
void SetColorManagementFlag(uint8_t flag) { gColorManagementFlag = flag != 0; }

}  // namespace

void ResetModeFlag(bool switchingEnabled) {
  gModeSwitchingEnabled = switchingEnabled;
  gModeFlag = 0;
}

void SetWideAlignment(bool wide) { gWideAlignment = wide; }
bool WideAlignment() { return gWideAlignment; }

// The answer is written only when the result is true. Tables and descriptors are answered as
// addresses in an integer; they stay owned by this side.
bool QueryPixelProperty(uint32_t signature, uint32_t key, PropertyValue* answer) {
  if (signature == FourCC("8BXM")) {
    // For this signature the key names a suite, not a property.
    const SuiteDescriptor* descriptor = FindSuiteDescriptor(key);
    if (descriptor == nullptr) return false;
    *answer = reinterpret_cast<PropertyValue>(descriptor);
    return true;
  }
  if (signature != FourCC("8RUZ")) return false;
  const ArithmeticTables& tables = PixelTables();
  if (key == FourCC("mul1")) {
    *answer = reinterpret_cast<PropertyValue>(tables.mul1);
  } else if (key == FourCC("mul2")) {
    *answer = reinterpret_cast<PropertyValue>(tables.mul2);
  } else if (key == FourCC("div1")) {
    *answer = reinterpret_cast<PropertyValue>(tables.div1);
  } else if (key == FourCC("glut")) {
    *answer = reinterpret_cast<PropertyValue>(LuminanceTables());
  } else if (key == FourCC("mema")) {
    *answer = gWideAlignment ? 16 : 4;
  } else {
    return false;
  }
  return true;
}

// One shared object, built on first use, that the host fills with its callbacks.
PixelRoutineServices& PixelServices() {
  static PixelRoutineServices services;
  return services;
}

void InstallCoreRoutines() {
  core::RoutineEntryHook::Install(&EntryHook);
  core::PollLongOperation::Install(&PollLongOperation);
  core::ReportFatalVMFailure::Install(&ReportFatalVMFailure);
  core::SetNoiseBuffer::Install(&SetNoiseBuffer);
  core::SetModeFlag::Install(&SetModeFlag);
  core::GetModeFlag::Install(&GetModeFlag);
  core::DefaultEntryHook::Install(&DoNothing);
  core::QueryEngineProperty::Install(&QueryEngineProperty);
  core::BusyScopeBegin::Install(&DoNothing);
  core::BusyScopeEnd::Install(&DoNothing);
  core::CheckCancelAndRaise::Install(&CheckCancelAndRaise);
  core::CheckCancel::Install(&CheckCancel);
  core::RaiseRoutineFailure::Install(&RaiseRoutineFailure);
  core::IsPollingEnabled::Install(&AnswerTrue);

  // The toolbox's busy scopes and property queries reach the routine table.
  BusyTimerHooks& busy = GetBusyTimerHooks();
  // These lambdas look the slot up on each call, so a busy routine installed later is still
  // reached.
  busy.busyStart = [] { core::BusyScopeBegin::Call(); };
  busy.busyEnd = [](TBusyTimer&) { core::BusyScopeEnd::Call(); };
  GetEngineServiceHooks().getProperty = [](uint32_t selector, uint32_t signature, int32_t* value) {
    PropertyValue answer = 0;
    // The hook receives the selector first, while the slot takes the signature first. A null value
    // pointer just asks whether the property is known.
    if (!core::QueryEngineProperty::Call(signature, selector, &answer)) return false;
    if (value != nullptr) *value = int32_t(answer);
    return true;
  };

  cms::Reserved0::Install(&AnswerFalse);
  cms::GetColorManagementFlag::Install(&GetColorManagementFlag);
  cms::SetColorManagementFlag::Install(&SetColorManagementFlag);
  cms::Reserved7::Install(&AnswerFalse);
}
