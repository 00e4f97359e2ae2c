#pragma once
// The program's INI file: every key lives in the section "Lumicrafter 1.0" of
// the file whose path is set once at start-up.
#include <string>

constexpr const char* kIniSection = "Lumicrafter 1.0";
constexpr size_t kIniPathLimit = 260;

void SetIniFilePath(const std::string& path);
const std::string& IniFilePath();

// The value of the key (at most size - 1 characters), else the default.
std::string GetIniString(const char* key, const char* defaultValue, size_t size = 256);
// A null value deletes the key.
void PutIniString(const char* key, const char* value);
int GetIniInt(const char* key, int defaultValue);
void PutIniInt(const char* key, int value);
