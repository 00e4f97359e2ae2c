/*
 * Carries out a registry editor command line inside the program. StartRegistryEditor picks the
 * program name out of the command and, when a silent switch follows, reads the script it names and
 * passes the text to ImportRegistryScript. The import goes line by line, remembers the key of the
 * last [key] line, and sends value lines through Quoted and then Write. Write splits the path with
 * SplitRoot, creates the key, sets one string value and closes the key again. A line that fits no
 * known form is skipped and does not end the import.
 */
#include "platform/kernel/RegistryScript.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/kernel/Path.h"
#include "platform/kernel/Registry.h"

namespace {

// Narrows the half-open range [a, b) from both ends, so an all-blank string gives an empty one.
// The casts matter because isspace is undefined for negative char values.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits "HKEY_...\rest" into a root and a subkey.
bool SplitRoot(const std::string& path, HKEY& root, std::string& sub) {
  const size_t slash = path.find('\\');
  const std::string name = Upper(path.substr(0, slash));
  sub = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  if (name == "HKEY_CLASSES_ROOT") root = HKEY_CLASSES_ROOT;
  else if (name == "HKEY_CURRENT_USER") root = HKEY_CURRENT_USER;
  else if (name == "HKEY_LOCAL_MACHINE") root = HKEY_LOCAL_MACHINE;
  else if (name == "HKEY_USERS") root = HKEY_USERS;
  else return false;
  return true;
}

// A quoted string at `at`; moves `at` past it.
bool Quoted(const std::string& s, size_t& at, std::string& out) {
  // On success `at` stands just behind the closing quote, where the caller looks for '='. A
  // backslash makes the next character literal, so "C:\\a" yields C:\a. A string without a closing
  // quote fails, and `out` then holds only a partial text.
  if (at >= s.size() || s[at] != '"') return false;
  out.clear();
  for (++at; at < s.size(); ++at) {
    if (s[at] == '\\' && at + 1 < s.size()) {
      out += s[++at];
    } else if (s[at] == '"') {
      ++at;
      return true;
    } else {
      out += s[at];
    }
  }
  return false;
}

bool Write(const std::string& keyPath, const char* name, const std::string& value) {
  HKEY root;
  std::string sub;
  if (!SplitRoot(keyPath, root, sub)) return false;
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS_REG)
    return false;
  // A null name sets the key's default value. The size counts the terminating zero, so "abc" is
  // stored as 4 bytes.
  const bool ok = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD(value.size() + 1)) == ERROR_SUCCESS_REG;
  RegCloseKey(key);
  return ok;
}

}  // namespace

int ImportRegistryScript(const std::string& text) {
  std::istringstream in(text);
  std::string line, current;
  int written = 0;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      HKEY root;
      std::string sub;
      if (!SplitRoot(current, root, sub)) {
        // With no current key, the value lines under an unknown root are skipped instead of
        // landing in the key before it.
        current.clear();
        continue;
      }
      // The key is created here and not only in Write, so a [key] line with no values under it
      // still makes its key.
      HKEY key = nullptr;
      if (RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
          ERROR_SUCCESS_REG)
        RegCloseKey(key);
      continue;
    }
    if (Upper(line).rfind("HKEY_", 0) == 0) {
      // Older form: key = value.
      const size_t eq = line.find(" = ");
      if (eq == std::string::npos) continue;
      // The left side is the whole key path and the right side its default value, taken as it
      // stands without unquoting: "HKEY_CLASSES_ROOT\.abc = abcfile" stores abcfile under .abc.
      if (Write(Trim(line.substr(0, eq)), nullptr, line.substr(eq + 3))) ++written;
      continue;
    }
    if (current.empty()) continue;
    size_t at = 0;
    std::string name, value;
    bool isDefault = false;
    if (line[0] == '@') {
      isDefault = true;
      at = 1;
    } else if (!Quoted(line, at, name)) {
      continue;
    }
    if (at >= line.size() || line[at] != '=') continue;
    ++at;
    // Only quoted values pass, so a line such as "n"=dword:1 is skipped and not counted.
    if (!Quoted(line, at, value)) continue;
    if (Write(current, isDefault ? nullptr : name.c_str(), value)) ++written;
  }
  return written;
}

BOOL StartRegistryEditor(LPCSTR commandLine, DWORD) {
  if (commandLine == nullptr) return FALSE;
  const std::string command = commandLine;
  // The program is named in quotes, or it is the shortest run up to a blank
  // that names the editor, as a path with blanks in it is taken.
  auto isEditor = [](const std::string& program) {
    const size_t slash = program.find_last_of("\\/");
    return Upper(program.substr(slash == std::string::npos ? 0 : slash + 1)) == "REGEDIT.EXE";
  };
  size_t end = std::string::npos;
  std::string program;
  if (!command.empty() && command[0] == '"') {
    const size_t close = command.find('"', 1);
    program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    end = close == std::string::npos ? std::string::npos : close + 1;
  } else {
    // Tries ever longer runs: for C:\My Dir\REGEDIT.EXE -S a.reg the first is C:\My, which is no
    // editor, and the second ends at REGEDIT.EXE and stops the loop.
    for (size_t blank = command.find(' ');; blank = command.find(' ', blank + 1)) {
      program = command.substr(0, blank);
      end = blank;
      if (blank == std::string::npos || isEditor(program)) break;
    }
  }
  if (!isEditor(program)) return FALSE;
  std::string arguments = end == std::string::npos ? std::string() : Trim(command.substr(end));
  // From here on TRUE means only that the command named the editor; it does not tell whether
  // anything was imported.
  if (Upper(arguments).rfind("-S ", 0) != 0 && Upper(arguments).rfind("/S ", 0) != 0) return TRUE;
  const std::string script = Trim(arguments.substr(3));
  const auto host = ProgramPathToHost(script);
  if (!host) return TRUE;
  std::ifstream file(*host, std::ios::binary);
  if (!file) return TRUE;
  constexpr std::streamsize kLimit = 1 << 20;
  std::string text(size_t(kLimit), '\0');
  file.read(text.data(), kLimit);
  // Cuts the buffer to the bytes actually read, at most 1048576, so no zero padding reaches the
  // import.
  text.resize(size_t(file.gcount()));
  ImportRegistryScript(text);
  return TRUE;
}
