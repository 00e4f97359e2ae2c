#pragma once
// The shell's link object (a ".lnk" shortcut file), reduced to what opening a
// shortcut needs: loading the file and reading the local path of its target.
// Link files come from outside: every size and offset in them is checked, and
// a damaged link fails to load instead of answering a path.
#include <cstdint>
#include <string>

#include "platform/kernel/StorageModes.h"
#include "platform/user/WindowTypes.h"

constexpr DWORD SLR_NO_UI = 0x0001;
constexpr DWORD SLR_ANY_MATCH = 0x0002;
constexpr DWORD SLGP_SHORTPATH = 0x0001;
constexpr DWORD SLGP_UNCPRIORITY = 0x0002;

// Link files are small; bytes past this are never read.
constexpr size_t kMaxShellLinkBytes = 1 << 20;

// The local target path stored in a shell-link file's bytes: the header, the
// optional item-id list skipped by its size, then the link information's
// local base path and common path suffix, made a normal program path.
// S_OK with the path; S_FALSE and an empty path for a link that holds no
// local path (a network-only link, no link information); E_FAIL for bytes
// that are not a well-formed link or a path this system cannot hold.
HRESULT ReadShellLinkTarget(const uint8_t* bytes, size_t size, std::string& target);

// CLSID_ShellLink through its IShellLinkA and IPersistFile calls.
class ShellLink {
 public:
  // IPersistFile::Load of a program path; a missing file answers the file
  // error, a damaged one E_FAIL.
  HRESULT Load(LPCSTR fileName, DWORD mode);
  // IShellLinkA::Resolve: E_FAIL before a link was loaded. The target is
  // taken as stored (it is not searched for when it has moved).
  HRESULT Resolve(HWND window, DWORD flags);
  // IShellLinkA::GetPath: the target path, cut to size - 1 characters; S_FALSE
  // and an empty string when the link has no local path.
  HRESULT GetPath(LPSTR file, int size, DWORD flags);

 private:
  bool loaded_ = false;
  std::string target_;
};
