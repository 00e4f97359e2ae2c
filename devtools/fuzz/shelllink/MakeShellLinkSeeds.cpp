// Writes the seed corpus of the shell-link fuzz target into a folder.
#include <cstdio>
#include <string>
#include <vector>

#include "devtools/fuzz/shelllink/ShellLinkBytes.h"

namespace {

// The file is closed even after a short write, and a failing close counts as a failure too, since
// buffered bytes may reach the disk only then.
bool Write(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s seed-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  ShellLinkLayout plain;
  ShellLinkLayout noIdList;
  noIdList.idList = false;
  noIdList.suffix = "";
  noIdList.basePath = "D:\\Scans\\page 1.tif";
  ShellLinkLayout network;
  // The offsets of the volume and base path become 0, but their bytes are still written.
  network.localPath = false;
  ShellLinkLayout truncated;
  std::vector<uint8_t> cut = MakeShellLinkBytes(truncated);
  // Drops the 4-byte terminal block, the suffix's zero byte and its last seven characters, so the
  // suffix stops at "\be" while the declared sizes still cover all of it.
  cut.resize(cut.size() - 12);
  bool ok = Write(folder, "local.lnk", MakeShellLinkBytes(plain)) &&
            Write(folder, "no-id-list.lnk", MakeShellLinkBytes(noIdList)) &&
            Write(folder, "network-only.lnk", MakeShellLinkBytes(network)) &&
            Write(folder, "truncated.lnk", cut);
  return ok ? 0 : 1;
}
