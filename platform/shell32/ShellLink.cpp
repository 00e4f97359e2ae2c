/*
 * Extracts the local target path from a shell link file. Load reads the file into memory and gives
 * the bytes to ReadShellLinkTarget, which walks the header, the optional item list and the link
 * information, checking each size against the bytes left. The path found is kept in the object,
 * where Resolve and GetPath read it, so Load must come first.
 */
#include "platform/shell32/ShellLink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kMinLinkInfoHeader = 0x1C;

// Builds the value byte by byte, so it depends on neither the machine's byte order nor the
// alignment of `p`.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A zero-terminated string at an offset of the link information; false when
// the offset or the string leaves it.
bool ReadInfoString(const uint8_t* info, uint32_t infoSize, uint32_t headerSize, uint32_t offset,
                    std::string& out) {
  out.clear();
  if (offset == 0) return true;  // absent
  // An offset into the header would read its fields as text, so strings must start after it.
  if (offset < headerSize || offset >= infoSize) return false;
  const uint8_t* begin = info + offset;
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(begin, 0, infoSize - offset));
  if (end == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(begin), size_t(end - begin));
  return true;
}

}  // namespace

// S_OK comes with a target. S_FALSE means a well-formed link that names no local path, and E_FAIL
// one that is malformed or refused; both leave `target` empty.
HRESULT ReadShellLinkTarget(const uint8_t* bytes, size_t size, std::string& target) {
  target.clear();
  if (bytes == nullptr || size < kHeaderSize) return E_FAIL;
  if (ReadU32(bytes) != kHeaderSize || std::memcmp(bytes + 4, kLinkClassId, sizeof kLinkClassId) != 0)
    return E_FAIL;
  const uint32_t flags = ReadU32(bytes + 20);
  size_t pos = kHeaderSize;
  if (flags & kHasTargetIdList) {
    if (size - pos < 2) return E_FAIL;
    const size_t listSize = ReadU16(bytes + pos);
    pos += 2;
    // Compared with the bytes left, not by adding to `pos`, so no sum can overflow. A list of 100
    // bytes moves `pos` from 76 to 78 and then to 178.
    if (listSize > size - pos) return E_FAIL;
    pos += listSize;
  }
  if (!(flags & kHasLinkInfo)) return S_FALSE;
  // The smallest header must be present before its fields are read; it covers the offsets read at
  // 16 and 24.
  if (size - pos < kMinLinkInfoHeader) return E_FAIL;
  const uint8_t* info = bytes + pos;
  const uint32_t infoSize = ReadU32(info);
  const uint32_t headerSize = ReadU32(info + 4);
  if (infoSize > size - pos || headerSize < kMinLinkInfoHeader || headerSize > infoSize) return E_FAIL;
  if (!(ReadU32(info + 8) & kVolumeIdAndLocalBasePath)) return S_FALSE;
  std::string base, suffix;
  if (!ReadInfoString(info, infoSize, headerSize, ReadU32(info + 16), base) ||
      !ReadInfoString(info, infoSize, headerSize, ReadU32(info + 24), suffix))
    return E_FAIL;
  // The path is stored in two parts: "C:\" and "a.txt" give "C:\a.txt". Either may be absent.
  std::string path = base + suffix;
  if (path.empty()) return S_FALSE;
  if (path.size() >= MAX_PATH) return E_FAIL;
  // Only a drive-letter path is local; anything else (a server name, a
  // relative or malformed path) is refused rather than opened.
  const bool drivePath = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                         path[1] == ':' && path[2] == '\\';
  std::optional<std::string> normal = drivePath ? NormalizeProgramPath(path) : std::nullopt;
  // Tested again because normalizing may change the length.
  if (!normal || normal->size() >= MAX_PATH) return E_FAIL;
  target = *normal;
  return S_OK;
}

HRESULT ShellLink::Load(LPCSTR fileName, DWORD) {
  // Cleared before anything can fail, so a failed load never leaves an earlier link's target
  // behind.
  loaded_ = false;
  target_.clear();
  if (fileName == nullptr || fileName[0] == 0) return E_INVALIDARG;
  const std::optional<std::string> host = ProgramPathToHost(fileName);
  if (!host) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  std::FILE* file = std::fopen(host->c_str(), "rb");
  if (file == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::vector<uint8_t> bytes(kMaxShellLinkBytes);
  // At most kMaxShellLinkBytes are read, and the parser is told the count that really came, so a
  // short file is not read into the zero filling.
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::string target;
  const HRESULT result = ReadShellLinkTarget(bytes.data(), size, target);
  // S_FALSE is not a failure: the link counts as loaded with an empty target, so Resolve succeeds
  // and GetPath returns S_FALSE.
  if (FAILED(result)) return result;
  target_ = target;
  loaded_ = true;
  return S_OK;
}

HRESULT ShellLink::Resolve(HWND, DWORD) { return loaded_ ? S_OK : E_FAIL; }

HRESULT ShellLink::GetPath(LPSTR file, int size, DWORD) {
  if (file == nullptr || size <= 0) return E_INVALIDARG;
  // A longer target is cut and still gives S_OK: with size 5, 4 bytes and the ending zero are
  // written.
  const size_t n = std::min(target_.size(), size_t(size - 1));
  std::memcpy(file, target_.data(), n);
  file[n] = 0;
  return target_.empty() ? S_FALSE : S_OK;
}
