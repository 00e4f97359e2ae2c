#pragma once
// Small services of the engine that reach layers above the toolbox through
// hooks those layers fill in at start-up.
#include <cstdint>
#include <functional>

#include "toolbox/CountedString.h"

class TBaseDocument;

struct EngineServiceHooks {
  // The routine table's property routine: true when it answers the selector
  // for the signature, with the value.
  std::function<bool(uint32_t selector, uint32_t signature, int32_t* value)> getProperty;
  // Shows an alert with parameter 0 and answers the item picked.
  std::function<int(int16_t alertId)> showAlertChecked;
  // Ends the timed busy period keeping the long-operation flag, and resumes
  // polling afterwards while a long operation runs.
  std::function<void()> endBusyPeriod;
  std::function<void()> resumeLongOperationPolling;
};
EngineServiceHooks& GetEngineServiceHooks();

// What the channel and blend-mode menus ask of the image document and the
// blend modes, registered by the image data model at start-up.
struct ImageDocumentHooks {
  // The document's image mode (2 indexed, 3 RGB ...).
  std::function<int16_t(TBaseDocument* document)> imageMode;
  // The display name of one of the document's channels (0 to 25).
  std::function<void(TBaseDocument* document, int16_t channel, CountedString& name)> channelName;
  // The display name of a colour component of a mode.
  std::function<void(int16_t mode, int16_t index, CountedString& name, int16_t kind)> componentName;
  // The blend mode at a 1-based position of a blend-mode list; whether a mode
  // may be used for a context (target image mode, all components targeted);
  // whether it is one of the restricted modes (they need transparency).
  std::function<int32_t(int16_t position, const int32_t* list)> blendModeListItem;
  std::function<bool(int32_t mode, int16_t a, int16_t b)> blendModeValidity;
  std::function<bool(int32_t mode)> isRestrictedBlendMode;
};
ImageDocumentHooks& GetImageDocumentHooks();

// The property of the routine table for the selector (signature '8RUZ') when
// it answers, else the INI integer key (default 0), as a flag.
bool GetPropertyOrIniFlag(uint32_t selector, const char* iniKey);
// Shows the alert; any answer but the first button raises the silent failure.
void ConfirmWithAlertOrFail(int16_t alertId);
// The list-cell look-up of the old list manager: not available here (0x8001).
[[noreturn]] void LookUpListCell(void* list, int32_t cell, void* callback);
