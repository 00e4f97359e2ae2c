#include "framework/application/ShellShortcut.h"

#include "platform/kernel/Path.h"
#include "platform/shell32/ShellLink.h"

HRESULT ResolveShellShortcut(const std::string& path, std::string& target) {
  target.clear();
  // The link is named to the shell in a buffer of MAX_PATH characters.
  if (path.empty() || path.size() >= MAX_PATH) return E_INVALIDARG;
  ShellLink link;
  HRESULT result = link.Load(path.c_str(), STGM_READ);
  if (FAILED(result)) return result;
  result = link.Resolve(nullptr, SLR_ANY_MATCH);
  if (FAILED(result)) return result;
  char buffer[MAX_PATH] = {};
  result = link.GetPath(buffer, int(MAX_PATH), SLGP_UNCPRIORITY);
  if (SUCCEEDED(result)) target = buffer;
  return result;
}
