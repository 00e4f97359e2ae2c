#pragma once
// Resources for every other part, looked up with the application's resource
// module current (when one is set) and the module in use restored after.
#include <cstdint>
#include <string>

#include "toolbox/ErrorCodes.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/Memory.h"

constexpr int16_t kNoApplicationResourceModule = int16_t(0x8002);

// The module the getters make current; kNoApplicationResourceModule when none.
int16_t ApplicationResourceModule();
void SetApplicationResourceModule(int16_t reference);

ErrorCode GetResourceChecked(FourCharCode type, int16_t id, MemoryHandle& result);
MemoryHandle GetResourceOfType(FourCharCode type, int16_t id);
ErrorCode CountResourcesChecked(FourCharCode type, int16_t& result);
int16_t CountResourcesOfType(FourCharCode type);
ErrorCode GetIndexedResourceChecked(FourCharCode type, int16_t index, MemoryHandle& result);
MemoryHandle GetIndexedResourceOfType(FourCharCode type, int16_t index);
ErrorCode GetNamedResourceChecked(FourCharCode type, const std::string& name, MemoryHandle& result);
MemoryHandle GetNamedResourceOfType(FourCharCode type, const std::string& name);
ErrorCode LoadListString(std::string& result, uint16_t list, uint16_t item);
const int16_t* GetIdHandle(int16_t id);
ErrorCode GetIndexedResourceInAppModule(uint8_t pattern[8], int16_t list, int16_t index);
MemoryHandle GetPictureInAppModule(int16_t id);
