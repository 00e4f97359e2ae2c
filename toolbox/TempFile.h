#pragma once
// Temporary file names: folder + prefix + up to 4 digits + ".tmp", tried up to
// 50 times from a number taken from the tick counter.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

constexpr int kTemporaryNameTries = 50;

// The folder is TEMP when that lies on the drive, else the drive's root.
// None when all 50 candidates exist.
std::optional<std::string> MakeTemporaryName(const std::string& prefix, char drive);
// Where the first number comes from (milliseconds / 16 by default).
void SetTemporaryNameTickSource(std::function<uint32_t()> ticks);
