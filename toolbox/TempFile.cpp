/*
 * Finds a name for a temporary file by pairing a folder on the wanted drive with a short prefix
 * and digits from a tick source, then probing the disk until a candidate is free. The name is
 * returned without creating the file. An installed tick source replaces the steady clock and makes
 * the first number predictable.
 */
#include "toolbox/TempFile.h"

#include <cctype>
#include <chrono>

#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"

namespace {

std::function<uint32_t()> gTicks;

uint32_t Ticks() {
  if (gTicks) return gTicks();
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 16);
}

}  // namespace

void SetTemporaryNameTickSource(std::function<uint32_t()> ticks) { gTicks = std::move(ticks); }

std::optional<std::string> MakeTemporaryName(const std::string& prefix, char drive) {
  char letter = char(std::toupper(static_cast<unsigned char>(drive)));
  std::string folder = std::string(1, letter) + ":\\";
  char temp[MAX_PATH];
  DWORD n = GetEnvironmentVariable("TEMP", temp, sizeof temp);
  if (n > 3 && n < sizeof temp && std::toupper(static_cast<unsigned char>(temp[0])) == letter &&
      temp[1] == ':' && temp[2] == '\\') {
    folder.assign(temp, n);
    if (folder.back() != '\\') folder += '\\';
  }
  std::string head = folder + prefix.substr(0, 4);
  uint32_t number = Ticks();
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    // The leading digits are kept: 123456 gives 1234, the next try 1235. After 9999 comes 10000,
    // which is cut to 1000.
    std::string digits = std::to_string(number).substr(0, 4);
    std::string candidate = head + digits + ".tmp";
    // Another error, such as a missing folder, does not count as a free name.
    if (GetFileAttributes(candidate.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
      return candidate;
    number = uint32_t(std::stoul(digits)) + 1;
  }
  return std::nullopt;
}
