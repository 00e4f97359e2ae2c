// Writes the seed corpus of the compound-file fuzz target into a folder with
// the platform's own writer: both sector sizes, the mini stream and large
// streams, nested storages, a CompObj stream and a directory of several
// sectors.
#include <cstdio>
#include <string>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Path.h"
#include "platform/ole/Storage.h"

namespace {

// Without STGM_TRANSACTED the storages are in direct mode, so what is written needs no Commit
// before Release. STGM_CREATE replaces a seed left by an earlier run.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

bool Stream(IStorage* storage, const char16_t* name, size_t size) {
  std::string bytes(size, 0);
  // The shifted term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
  // 1, so a sector read from the wrong place shows.
  for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + (i >> 8));
  IStream* stream = nullptr;
  if (storage->CreateStream(name, kCreate, 0, 0, &stream) != S_OK) return false;
  ULONG written = 0;
  const bool ok = stream->Write(bytes.data(), ULONG(bytes.size()), &written) == S_OK;
  stream->Release();
  return ok;
}

bool Make(const std::string& folder, const char* name, ULONG sectorSize, int elements, bool nested) {
  STGOPTIONS options;
  options.ulSectorSize = sectorSize;
  IStorage* root = nullptr;
  const std::string path = HostPathToProgram(folder + "/" + name);
  if (StgCreateStorageEx(ProgramTextToWide(path).c_str(), kCreate, STGFMT_DOCFILE, 0, &options, nullptr,
                         IID_IStorage, reinterpret_cast<void**>(&root)) != S_OK)
    return false;
  // At 5000 bytes CONTENTS is over the format's 4096-byte cutoff, so it lies in ordinary sectors.
  bool ok = WriteClassStg(root, GUID{0x6C756D69, 0x6372, 0x6166, {0x74, 0x65, 0x72, 0x2E, 0x49, 0x6D, 0x61, 0x67}}) ==
                S_OK &&
            WriteFmtUserTypeStg(root, 8, u"Velna Lumicrafter Image") == S_OK && Stream(root, u"CONTENTS", 5000);
  // Names run "Item A0" to "Item Z0", then "Item A1" for i = 26. Sizes go from an empty stream up
  // to 39 * 37 = 1443 bytes, under the cutoff, so these fill the mini stream.
  for (int i = 0; ok && i < elements; ++i)
    ok = Stream(root, (u"Item " + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26)).c_str(),
                size_t(i) * 37);
  if (ok && nested) {
    IStorage* inner = nullptr;
    ok = root->CreateStorage(u"Object 1", kCreate, 0, 0, &inner) == S_OK;
    if (ok) {
      // 4096 is the smallest size that stays out of the mini stream.
      ok = Stream(inner, u"CONTENTS", 300) && Stream(inner, u"Large", 4096);
      IStorage* deeper = nullptr;
      if (ok && inner->CreateStorage(u"Deeper", kCreate, 0, 0, &deeper) == S_OK) {
        ok = Stream(deeper, u"Leaf", 64);
        deeper->Release();
      }
      inner->Release();
    }
  }
  root->Release();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s seed-folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // A directory entry takes 128 bytes, so a 4096-byte sector holds 32 and the 40 items need a
  // second one.
  const bool ok = Make(folder, "plain-512.cfb", 512, 3, false) && Make(folder, "nested-512.cfb", 512, 12, true) &&
                  Make(folder, "nested-4096.cfb", 4096, 40, true) && Make(folder, "few-4096.cfb", 4096, 0, false);
  return ok ? 0 : 1;
}
