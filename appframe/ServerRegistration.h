#pragma once
// The registry entries of the document server: checked at start-up, written
// by "-REGSERVER" (and when missing), deleted by "-UNREGSERVER".
#include <string>

#include "platform/kernel/Registry.h"
#include "platform/kernel/RegistryScript.h"
#include "appframe/ServerClassId.h"

// The registry script beside the program, upper-cased: "NAME.EXE" gives
// "NAME.REG", and so does a program file without an extension ("NAME"); any
// other file name gives "" (such a file is never registered).
std::string RegistryScriptName(const std::string& programFileName);

bool IsServerRegistered();
bool RegisterServer();
bool UnregisterServer();
bool WriteRegistryDefault(const char* key, const char* subKey, const char* value);
bool WriteRegistryValue(const char* key, const char* subKey, const char* name, const char* value);
