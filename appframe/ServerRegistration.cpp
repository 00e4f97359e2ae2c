/*
 * Checks, writes and deletes the server's entries under HKEY_CLASSES_ROOT. Registration starts the
 * registry editor on a script named after the program, then writes the values that contain the
 * program's own path. The check compares that stored path with the running program, so a program
 * moved elsewhere counts as unregistered.
 */
#include "appframe/ServerRegistration.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "appframe/AppFrameGlobals.h"

namespace {

std::string ProgramPath() {
  char path[513] = {};
  const DWORD n = GetModuleFileName(nullptr, path, 512);
  // A result of 512 means the path filled the buffer and may be cut, so it is refused like a
  // failure; callers test for the empty string.
  return n > 0 && n < 512 ? std::string(path, n) : std::string();
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can be.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Join(const char* key, const char* subKey) {
  std::string k = key;
  if (subKey != nullptr && subKey[0] != 0) k += std::string("\\") + subKey;
  return k;
}

// On success the caller owns the key and must close it.
bool OpenKey(const std::string& key, HKEY* out) {
  return RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, out) == ERROR_SUCCESS_REG;
}

// The registry editor's file name, a plain string of the first library.
constexpr unsigned kRegistryEditorString = 109;

}  // namespace

std::string RegistryScriptName(const std::string& programFileName) {
  const std::string upper = Upper(programFileName);
  // The size test wants at least one character before the extension: "paint.exe" gives
  // "PAINT.REG", but a bare ".exe" falls through and, having a dot, gives "".
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".EXE") == 0)
    return upper.substr(0, upper.size() - 4) + ".REG";
  // Programs here carry no extension: the script is the name with ".REG".
  if (!upper.empty() && upper.find('.') == std::string::npos) return upper + ".REG";
  return std::string();
}

bool WriteRegistryDefault(const char* key, const char* subKey, const char* value) {
  return WriteRegistryValue(key, subKey, nullptr, value);
}

bool WriteRegistryValue(const char* key, const char* subKey, const char* name, const char* value) {
  HKEY handle = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, Join(key, subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &handle, &disposition) != ERROR_SUCCESS_REG)
    return false;
  bool ok = true;
  // A null value just creates the key. A null name, on the other hand, addresses the key's default
  // value.
  if (value != nullptr)
    ok = RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       DWORD(std::strlen(value) + 1)) == ERROR_SUCCESS_REG;
  RegCloseKey(handle);
  return ok;
}

bool IsServerRegistered() {
  const std::string program = ProgramPath();
  if (program.empty()) return false;
  HKEY key = nullptr;
  if (!OpenKey(".kqd", &key)) return false;
  RegCloseKey(key);
  const std::string clsid = std::string("CLSID\\") + kServerClassId;
  if (!OpenKey(clsid, &key)) return false;
  RegCloseKey(key);
  if (!OpenKey(clsid + "\\LocalServer32", &key)) return false;
  char value[513] = {};
  // One byte less than the buffer, leaving room for the terminator set below; a registry string
  // may be stored without one.
  DWORD size = 512;
  DWORD type = 0;
  const LONG result = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS_REG) return false;
  value[std::min<DWORD>(size, 512)] = 0;
  // Windows file names ignore case, so the same path in another case still matches.
  return Upper(value) == Upper(program);
}

bool RegisterServer() {
  std::string program = ProgramPath();
  if (program.empty() || program.size() > 512) return false;
  const size_t slash = program.rfind('\\');
  if (slash == std::string::npos || slash == 0) return false;
  // The script is passed by name alone and is therefore looked for in the current directory.
  if (!SetCurrentDirectory(program.substr(0, slash).c_str())) return false;
  std::string script = RegistryScriptName(program.substr(slash + 1));
  if (script.empty()) return false;
  script = "-S " + script;
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectory(windows, MAX_PATH);
  std::string command = windows;
  // The Windows directory ends in a backslash only when it is a drive's root, so one is added
  // where it is lacking.
  if (command.empty() || command.back() != '\\') command += '\\';
  command += LibraryText(kRegistryEditorString, 32, "REGEDIT.EXE") + " " + script;
  if (!StartRegistryEditor(command.c_str(), 60000)) return false;
  const std::string clsid = std::string("CLSID\\") + kServerClassId;
  // Points into program, which must stay unchanged until the last write below.
  const char* p = program.c_str();
  WriteRegistryDefault(clsid.c_str(), "LocalServer32", p);
  WriteRegistryDefault(clsid.c_str(), "DefaultIcon", (program + " ,0").c_str());
  // The shell puts the chosen file's name in place of %1; in the icon entries the number after the
  // comma is the icon's index.
  WriteRegistryDefault("Lumicrafter.Image.3", "shell\\open\\command", (program + " %1").c_str());
  WriteRegistryDefault("Lumicrafter.Image.3", "shell\\print\\command", (program + " -p %1").c_str());
  WriteRegistryDefault("Lumicrafter.Image.3", "DefaultIcon", (program + ",1").c_str());
  WriteRegistryDefault("Lumicrafter.Image.3", "protocol\\StdFileEditing\\server", p);
  // An empty NullFile value makes the shell's New menu create an empty file of this type.
  WriteRegistryValue(".kqd", "ShellNew", "NullFile", "");
  WriteRegistryDefault("Lumicrafter.PlugIn", "DefaultIcon", (program + ",2").c_str());
  WriteRegistryDefault("Lumicrafter.PlugIn", "shell\\open\\command", p);
  return true;
}

bool UnregisterServer() {
  // RegDeleteKey takes a key's subkeys with it on Windows 95 but refuses a key with subkeys on
  // Windows NT. On other systems nothing is deleted and the answer is still true.
  if (!IsWindows95()) return true;
  RegDeleteKey(HKEY_CLASSES_ROOT, ".kqd");
  RegDeleteKey(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kServerClassId).c_str());
  RegDeleteKey(HKEY_CLASSES_ROOT, "Lumicrafter.Image");
  RegDeleteKey(HKEY_CLASSES_ROOT, "Lumicrafter.Image.3");
  RegDeleteKey(HKEY_CLASSES_ROOT, (std::string("FileType\\") + kServerClassId).c_str());
  return true;
}
