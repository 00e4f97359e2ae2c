/*
 * Forwards engine requests to functions that other layers store in two shared hook records. Hooks
 * are tested before use here, so an empty one leads to the INI file, a skipped step or a refusal.
 */
#include "toolbox/EngineServices.h"

#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/IniFile.h"

EngineServiceHooks& GetEngineServiceHooks() {
  static EngineServiceHooks hooks;
  return hooks;
}

ImageDocumentHooks& GetImageDocumentHooks() {
  static ImageDocumentHooks hooks;
  return hooks;
}

bool GetPropertyOrIniFlag(uint32_t selector, const char* iniKey) {
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  int32_t value = 0;
  if (hooks.getProperty && hooks.getProperty(selector, FourCC("8RUZ"), &value)) return value != 0;
  return GetIniInt(iniKey, 0) != 0;
}

void ConfirmWithAlertOrFail(int16_t alertId) {
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  if (hooks.endBusyPeriod) hooks.endBusyPeriod();
  int answer = hooks.showAlertChecked ? hooks.showAlertChecked(alertId) : 0;
  // Polling resumes before the answer is judged, because RaiseFailure does not return.
  if (hooks.resumeLongOperationPolling) hooks.resumeLongOperationPolling();
  if (answer != 1) RaiseFailure(kNoErr, 0);
}

void LookUpListCell(void*, int32_t, void*) { RaiseFailure(kUnimplemented, 0); }
