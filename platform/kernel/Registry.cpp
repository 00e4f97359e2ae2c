/*
 * Keeps registry keys and values in memory and mirrors them to a tab-separated text file. A public
 * call takes the lock, turns its handle and subkey into a full path, and looks that path up in
 * upper case. Calls that change stored keys or values then write the whole file anew. Handles
 * stand for paths rather than key objects, so they stay harmless when a key is deleted or another
 * file is loaded.
 */
#include "platform/kernel/Registry.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/Path.h"

namespace {

struct Value {
  std::string name;  // as written
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

struct Key {
  // Keeps the case of the first creation; the map that holds the key uses the upper-cased form.
  std::string path;  // as written
  std::map<std::string, Value> values;  // upper-cased names
};

struct Registry {
  // Taken by the public calls; the helpers below expect it to be held already.
  std::recursive_mutex lock;
  // The sorted order matters: RegDeleteKey relies on a key's subkeys standing next to each other.
  std::map<std::string, Key> keys;  // upper-cased full paths
  std::map<uintptr_t, std::string> open;  // handle -> upper-cased path
  uintptr_t nextHandle = 0x1000;
  std::string file;         // host path
  std::string programFile;  // the same as the program names it
};

// Never destroyed, so destructors that run at exit can still use the registry.
Registry& R() {
  static auto* registry = new Registry;
  return *registry;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Null for any handle that is not a predefined root, which callers use to tell the two kinds
// apart.
const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  return nullptr;
}

// The full path of a handle and a subkey; false for a bad handle or name.
bool FullPath(HKEY key, LPCSTR subKey, std::string& path) {
  Registry& r = R();
  if (const char* root = RootName(key)) {
    path = root;
  } else {
    auto it = r.open.find(reinterpret_cast<uintptr_t>(key));
    if (it == r.open.end()) return false;
    // The handle holds only the upper-cased path, so the written case comes from the key while it
    // exists; subkeys created through it are then saved with that case.
    path = r.keys.count(it->second) ? r.keys[it->second].path : it->second;
  }
  // Trailing backslashes are dropped, so "A\" means "A". "\A", "A\\B" and a lone "\" are refused,
  // since a part of the path would have no name.
  if (subKey != nullptr && subKey[0] != 0) {
    std::string sub = subKey;
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    if (sub.empty() || sub.front() == '\\' || sub.find("\\\\") != std::string::npos) return false;
    path += "\\" + sub;
  }
  return true;
}

// Tabs and line ends separate fields and records in the file, so none may appear raw inside a
// name. Doubling the backslash lets Unescape tell an escape from a real one.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// A backslash before any other character yields that character, and a single one at the end stays.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

// Empty fields are kept: a default value without data still gives the five parts Load asks for.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Writes one K line per key and one V line per value, each V line repeating its key's path. Does
// nothing while no file is set.
void Save() {
  Registry& r = R();
  if (r.programFile.empty()) return;
  std::ostringstream out;
  out << "LUMIREG 1\n";
  static const char* hex = "0123456789ABCDEF";
  for (const auto& [upper, key] : r.keys) {
    out << "K\t" << Escape(key.path) << "\n";
    for (const auto& [n, value] : key.values) {
      out << "V\t" << Escape(key.path) << "\t" << Escape(value.name) << "\t" << value.type << "\t";
      // High half first: the byte 75 is written as "4B".
      for (BYTE b : value.data) out << hex[b >> 4] << hex[b & 15];
      out << "\n";
    }
  }
  // The whole file anew beside the old one, which it replaces once complete:
  // a run killed while writing leaves the registry as it was.
  const std::string text = out.str();
  if (!WriteWholeFile(r.programFile.c_str(), text.data(), text.size()))
    ReportSettingsNotSaved(r.programFile, GetLastError());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The keys are those of the file alone: none of another file's stay.
void Load() {
  Registry& r = R();
  r.keys.clear();
  std::ifstream file(r.file, std::ios::binary);
  if (!file) return;
  std::string line;
  // A file with another first line is not read, and the registry stays empty.
  if (!std::getline(file, line) || line != "LUMIREG 1") return;
  constexpr size_t kMaxLine = 1 << 20;
  while (std::getline(file, line)) {
    if (line.size() > kMaxLine) continue;
    const std::vector<std::string> parts = SplitTabs(line);
    if (parts.size() == 2 && parts[0] == "K") {
      const std::string path = Unescape(parts[1]);
      if (!path.empty()) r.keys[Upper(path)].path = path;
    } else if (parts.size() == 5 && parts[0] == "V") {
      const std::string path = Unescape(parts[1]);
      const std::string& hexData = parts[4];
      // Bytes are pairs of digits, so an odd count drops the whole line.
      if (path.empty() || hexData.size() % 2 != 0) continue;
      Value value;
      value.name = Unescape(parts[2]);
      value.type = DWORD(std::strtoul(parts[3].c_str(), nullptr, 10));
      bool ok = true;
      for (size_t i = 0; i < hexData.size() && ok; i += 2) {
        const int hi = HexDigit(hexData[i]), lo = HexDigit(hexData[i + 1]);
        // A bad digit ends the loop and drops the value before the key map is touched.
        ok = hi >= 0 && lo >= 0;
        value.data.push_back(BYTE(hi * 16 + lo));
      }
      if (!ok) continue;
      // A V line creates its key if no K line did.
      Key& key = r.keys[Upper(path)];
      key.path = path;
      key.values[Upper(value.name)] = std::move(value);
    }
  }
}

// Every key on the way to a path exists.
void CreatePath(const std::string& path) {
  Registry& r = R();
  // For "HKEY_USERS\A\B" this visits "HKEY_USERS", "HKEY_USERS\A" and then the full path, where no
  // further backslash is found and the loop ends.
  for (size_t at = path.find('\\'); ; at = path.find('\\', at + 1)) {
    const std::string part = at == std::string::npos ? path : path.substr(0, at);
    Key& key = r.keys[Upper(part)];
    // An empty path marks an entry just made; an existing key keeps its written case.
    if (key.path.empty()) key.path = part;
    if (at == std::string::npos) break;
  }
}

// Each call gives a new number, even for a key already open, so every handle is closed on its own.
HKEY NewHandle(const std::string& path) {
  Registry& r = R();
  const uintptr_t handle = r.nextHandle;
  r.nextHandle += 4;
  r.open[handle] = Upper(path);
  return reinterpret_cast<HKEY>(handle);
}

// The pointer holds until the key is erased or Load clears the map; adding other keys does not
// move it.
Key* KeyOfHandle(HKEY key) {
  std::string path;
  if (!FullPath(key, nullptr, path)) return nullptr;
  Registry& r = R();
  auto it = r.keys.find(Upper(path));
  if (it == r.keys.end()) {
    // A predefined root always counts as existing, so its key is made on demand; a deleted key
    // behind an opened handle is not brought back.
    if (RootName(key) == nullptr) return nullptr;
    CreatePath(path);
    return &r.keys[Upper(path)];
  }
  return &it->second;
}

}  // namespace

void SetRegistryFile(const std::string& path) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  // Both forms are kept: Load reads through the host path, Save writes through the program path.
  r.programFile = path.starts_with("/") ? HostPathToProgram(path) : path;
  r.file.clear();
  if (path.empty()) r.programFile.clear();
  else if (auto mapped = ProgramPathToHost(r.programFile)) r.file = *mapped;
  Load();
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result,
                    DWORD* disposition) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  std::string path;
  if (result == nullptr || !FullPath(key, subKey, path)) return ERROR_INVALID_HANDLE_REG;
  // Must be looked up before CreatePath, which would make the answer true.
  const bool existed = r.keys.count(Upper(path)) != 0;
  if (!existed) {
    CreatePath(path);
    Save();
  }
  if (disposition != nullptr) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(path);
  return ERROR_SUCCESS_REG;
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  std::string path;
  if (result == nullptr || !FullPath(key, subKey, path)) return ERROR_INVALID_HANDLE_REG;
  // A predefined root opens even with no stored key; anything else must exist.
  if (r.keys.count(Upper(path)) == 0 && (RootName(key) == nullptr || (subKey != nullptr && subKey[0])))
    return ERROR_FILE_NOT_FOUND_REG;
  *result = NewHandle(path);
  return ERROR_SUCCESS_REG;
}

LONG RegCloseKey(HKEY key) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  if (RootName(key) != nullptr) return ERROR_SUCCESS_REG;
  return r.open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS_REG : ERROR_INVALID_HANDLE_REG;
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  std::string path;
  // An empty subkey is refused, so a handle's own key cannot be deleted through it.
  if (subKey == nullptr || subKey[0] == 0 || !FullPath(key, subKey, path)) return ERROR_INVALID_HANDLE_REG;
  const std::string upper = Upper(path);
  if (r.keys.erase(upper) == 0) return ERROR_FILE_NOT_FOUND_REG;
  // The closing backslash spares siblings: deleting "APP" removes "APP\X" but not "APP2".
  const std::string prefix = upper + "\\";
  for (auto it = r.keys.lower_bound(prefix); it != r.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = r.keys.erase(it);
  Save();
  return ERROR_SUCCESS_REG;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  Key* k = KeyOfHandle(key);
  if (k == nullptr) return ERROR_INVALID_HANDLE_REG;
  Value value;
  value.name = name != nullptr ? name : "";
  value.type = type;
  if (data != nullptr) value.data.assign(data, data + size);
  // Setting a name that differs only in case replaces the old value and its written name.
  k->values[Upper(value.name)] = std::move(value);
  Save();
  return ERROR_SUCCESS_REG;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  Key* k = KeyOfHandle(key);
  if (k == nullptr) return ERROR_INVALID_HANDLE_REG;
  auto it = k->values.find(Upper(name != nullptr ? name : ""));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND_REG;
  const Value& value = it->second;
  // Set before the room is checked, so a caller told the buffer is too small still learns the
  // type.
  if (type != nullptr) *type = value.type;
  if (data != nullptr) {
    if (size == nullptr) return ERROR_INVALID_HANDLE_REG;
    // With room for 4 bytes and a 10-byte value, the size becomes 10 and the caller can retry.
    // Null data skips this check and just asks for the size.
    if (*size < value.data.size()) {
      *size = DWORD(value.data.size());
      return ERROR_MORE_DATA_REG;
    }
    if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
  }
  if (size != nullptr) *size = DWORD(value.data.size());
  return ERROR_SUCCESS_REG;
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  Key* k = KeyOfHandle(key);
  if (k == nullptr) return ERROR_INVALID_HANDLE_REG;
  if (k->values.erase(Upper(name != nullptr ? name : "")) == 0) return ERROR_FILE_NOT_FOUND_REG;
  Save();
  return ERROR_SUCCESS_REG;
}
