/*
 * Keeps a table of reference-counted texts under atoms from 0xC000 up. Adding a text that is
 * present, compared without regard to case, returns its atom and raises the count; deleting lowers
 * it and drops the entry at zero. Each call holds gAtomLock while it uses the table.
 */
#include "platform/kernel/Atom.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/kernel/ErrorNumbers.h"

namespace {

struct AtomEntry {
  std::string text;
  int references = 0;
};

std::mutex gAtomLock;
std::map<ATOM, AtomEntry>& Atoms() {
  // Never destroyed, so the table stays usable while other static objects are torn down.
  static auto* atoms = new std::map<ATOM, AtomEntry>;
  return *atoms;
}

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The caller must hold gAtomLock, which cannot be taken twice by one thread.
ATOM FindLocked(LPCSTR text) {
  for (auto& [atom, entry] : Atoms())
    if (SameText(entry.text, text)) return atom;
  return 0;
}

}  // namespace

ATOM GlobalAddAtom(LPCSTR text) {
  if (text == nullptr || text[0] == 0 || std::strlen(text) > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(gAtomLock);
  if (ATOM atom = FindLocked(text)) {
    ++Atoms()[atom].references;
    return atom;
  }
  // An ATOM has 16 bits, so stepping past 0xFFFF wraps to 0 and ends the search.
  for (ATOM atom = 0xC000; atom != 0; ++atom) {
    if (Atoms().count(atom)) continue;
    Atoms()[atom] = AtomEntry{text, 1};
    return atom;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

ATOM GlobalFindAtom(LPCSTR text) {
  if (text == nullptr) return 0;
  std::lock_guard guard(gAtomLock);
  ATOM atom = FindLocked(text);
  if (atom == 0) SetLastError(ERROR_FILE_NOT_FOUND);
  return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  std::lock_guard guard(gAtomLock);
  auto it = Atoms().find(atom);
  // Failure answers the atom itself, success 0.
  if (it == Atoms().end()) return atom;
  if (--it->second.references <= 0) Atoms().erase(it);
  return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
  std::lock_guard guard(gAtomLock);
  auto it = Atoms().find(atom);
  if (it == Atoms().end() || buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // One byte is kept for the terminator: "Hello" in a buffer of 4 becomes "Hel" and answers 3.
  size_t n = std::min<size_t>(it->second.text.size(), size_t(size - 1));
  std::memcpy(buffer, it->second.text.data(), n);
  buffer[n] = 0;
  return UINT(n);
}
