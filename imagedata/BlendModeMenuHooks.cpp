/*
 * Connects the shared image-document hooks to the mode list lookup, the validity test and the
 * clear-or-behind test.
 */
#include "imagedata/BlendModeMenuHooks.h"

#include "imagedata/BlendMode.h"
#include "toolbox/EngineServices.h"

void InstallBlendModeMenuHooks() {
  ImageDocumentHooks& hooks = GetImageDocumentHooks();
  hooks.blendModeListItem = [](int16_t position, const int32_t* list) { return BlendModeListItem(position, list); };
  hooks.blendModeValidity = [](int32_t mode, int16_t targetMode, int16_t allComponents) {
    // Compared with zero first, because narrowing 256 straight to a byte would give 0.
    return IsBlendModeAllowed(mode, targetMode, uint8_t(allComponents != 0));
  };
  hooks.isRestrictedBlendMode = [](int32_t mode) { return IsClearOrBehindMode(mode); };
}
