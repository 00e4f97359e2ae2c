/*
 * Splits and rebuilds path texts and asks Windows about files and volumes. SplitPath and
 * StripTrailingBackslash test what they cut at through IsTrailByte, since the second byte of a
 * double-byte character can have the value of a backslash. GetPathPart strips, splits and then
 * joins the pieces asked for. The size and time queries both go through FindFileData, so a
 * directory search answers them without opening the file. No state is kept between calls.
 */
#include "appframe/AppFramePaths.h"

#include <cctype>
#include <ctime>

#include "platform/kernel/Drive.h"
#include "platform/kernel/Path.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/CountedString.h"
#include "toolbox/CountedStringServices.h"

namespace {

// True when the byte at i is the second byte of a double-byte character.
bool IsTrailByte(const std::string& text, size_t i) {
  if (!IsDoubleByteSystem() || i == 0 || text.size() > size_t(CountedString::kMaxLength)) return false;
  const CountedString counted(text);
  // A byte's value alone does not tell lead from trail, so the walk starts at the front. With a
  // lead byte at 0, i = 1 answers true; for i = 2 the walk jumps the pair, reaches 2 and answers
  // false. IsLeadByteAt counts from 1, hence the + 1.
  for (size_t at = 0; at < i; ++at)
    if (IsLeadByteAt(counted, int(at) + 1)) {
      if (at + 1 == i) return true;
      ++at;
    }
  return false;
}

}  // namespace

// "C:\docs\a.b.txt" gives "C:", "\docs\", "a.b" and ".txt". Joining the four outputs gives the
// input back; a null path gives four empty strings.
void SplitPath(const char* path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension) {
  std::string p = path != nullptr ? path : "";
  std::string d;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    p = p.substr(2);
  }
  // Stays 0 when there is no separator: the folder is then empty and the whole rest is the name.
  size_t cut = 0;
  for (size_t i = 0; i < p.size(); ++i)
    if ((p[i] == '\\' || p[i] == '/') && !IsTrailByte(p, i)) cut = i + 1;
  std::string f = p.substr(0, cut), n = p.substr(cut), e;
  size_t dot = std::string::npos;
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == '.' && !IsTrailByte(n, i)) dot = i;
  if (dot != std::string::npos && dot != 0) {
    e = n.substr(dot);
    n.resize(dot);
  }
  if (drive != nullptr) *drive = d;
  if (folder != nullptr) *folder = f;
  if (name != nullptr) *name = n;
  if (extension != nullptr) *extension = e;
}

size_t StripTrailingBackslash(std::string& path, bool keepRoot) {
  if (path.empty() || path.back() != '\\' || IsTrailByte(path, path.size() - 1)) return path.size();
  // "C:" alone means the current folder of that drive, so the root "C:\" has to keep its
  // backslash.
  if (keepRoot && path.size() >= 2 && path[path.size() - 2] == ':') return path.size();
  path.pop_back();
  return path.size();
}

size_t AppendBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path.size();
}

size_t GetPathPart(const char* path, std::string& out, int part, bool* cut) {
  std::string copy = path != nullptr ? path : "";
  // Without this "C:\docs\" would split into a folder and an empty name; now the name is "docs".
  StripTrailingBackslash(copy, true);
  std::string drive, folder, name, extension;
  SplitPath(copy.c_str(), &drive, &folder, &name, &extension);
  if (cut != nullptr) *cut = false;
  // "longfilename.txt" becomes "longfile" with ".txt" untouched. A blank only sets the flag and
  // stays in the name.
  if (IsWin32s() && (name.size() > 8 || name.find(' ') != std::string::npos)) {
    if (cut != nullptr) *cut = true;
    if (name.size() > 8) name.resize(8);
  }
  switch (part) {
    case 1: out = drive; break;
    case 2: out = folder; break;
    case 3:
      out = drive + folder;
      // The root loses its backslash too: "C:\a.txt" answers "C:".
      StripTrailingBackslash(out, false);
      break;
    case 4: out = drive + folder + name; break;
    case 5: out = name + extension; break;
    case 6: out = name; break;
    case 7: out = extension; break;
    default: out.clear(); break;
  }
  return out.size();
}

// 'c' and 'C' both give 3. The letter is not checked, so other characters give numbers outside 1
// to 26.
int DriveLetterToNumber(char letter) {
  return std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
}

char DriveNumberToLetter(int number) { return char((number - 1 + 'A') & 0xFF); }

std::string GetCurrentFolder() {
  char buffer[260] = {};
  GetCurrentDirectory(sizeof buffer, buffer);
  return buffer;
}

bool FileExists(const char* path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GetVolumeSpace(const char* path, uint32_t* usedKB, uint32_t* freeKB, uint32_t* bytesPerSector,
                    uint32_t* totalBytes) {
  const std::string p = path != nullptr ? path : "";
  const bool network = p.size() >= 2 && ((p[0] == '\\' && p[1] == '\\') || (p[0] == '/' && p[1] == '/'));
  std::string root;
  if (p.size() >= 2 && p[1] == ':') {
    root = p.substr(0, 2) + "\\";
  } else if (network) {
    root = p.substr(0, p.find_last_of('\\') + 1);
    AppendBackslash(root);
  } else {
    root = "\\";
  }
  auto answer = [&](uint32_t used, uint32_t free, uint32_t sector, uint32_t total, bool result) {
    if (usedKB != nullptr) *usedKB = used;
    if (freeKB != nullptr) *freeKB = free;
    if (bytesPerSector != nullptr) *bytesPerSector = sector;
    if (totalBytes != nullptr) *totalBytes = total;
    return result;
  };
  if (network && IsWindows95()) return answer(0, 2048000, 1024, 2048000, true);
  for (;;) {
    DWORD sectors = 0, sector = 0, freeClusters = 0, clusters = 0;
    if (GetDiskFreeSpace(root.c_str(), &sectors, &sector, &freeClusters, &clusters)) {
      // 64-bit products, because 131072 clusters of 64 sectors of 512 bytes already make 2^32. The
      // used and free figures are divided by 1024 before they are narrowed.
      const uint64_t total = uint64_t(clusters) * sectors * sector;
      const uint64_t free = uint64_t(freeClusters) * sectors * sector;
      return answer(uint32_t((total - free) / 1024), uint32_t(free / 1024), sector, uint32_t(total), true);
    }
    if (!network) break;
    std::string shorter = root;
    StripTrailingBackslash(shorter, false);
    const size_t at = shorter.find_last_of('\\');
    // A network path is retried one folder shorter each time: "\\srv\share\a\", "\\srv\share\",
    // "\\srv\". The next backslash found is at 1, in the leading pair, so the loop ends.
    if (at == std::string::npos || at < 3) break;
    root = shorter.substr(0, at + 1);
  }
  return answer(0, 0, 512, 0, false);
}

bool FindFileData(const char* path, WIN32_FIND_DATA* out) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return false;
  if (out != nullptr) *out = data;
  FindClose(find);
  return true;
}

int32_t GetFileSizeByName(const char* path) {
  WIN32_FIND_DATA data;
  if (!FindFileData(path, &data)) return -1;
  return int32_t(data.nFileSizeLow);
}

int64_t GetFileModificationTime(const char* path) {
  WIN32_FIND_DATA data;
  if (!FindFileData(path, &data)) return -1;
  FILETIME local;
  WORD date = 0, time = 0;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &date, &time);
  std::tm fields{};
  fields.tm_sec = 2 * (time & 0x1F);
  fields.tm_min = (time >> 5) & 0x3F;
  fields.tm_hour = (time >> 11) & 0x1F;
  fields.tm_mday = date & 0x1F;
  // DOS months count from 1 and tm months from 0; DOS years count from 1980 and tm years from
  // 1900, hence the 80 below. A time word of 0x6C45 reads as 13:34:10, its seconds being stored in
  // twos.
  fields.tm_mon = ((date >> 5) & 0x0F) - 1;
  fields.tm_year = ((date >> 9) & 0x7F) + 80;
  fields.tm_isdst = 0;
  return int64_t(std::mktime(&fields));
}
