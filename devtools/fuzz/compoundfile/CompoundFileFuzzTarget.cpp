// Feeds arbitrary bytes to the compound-file reader as a whole file on a byte
// array: every element is listed and read, the user type and class are read,
// and a transacted copy is changed and committed, so that what was read is
// written again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ole/Storage.h"

namespace {

constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

void ReadAll(IStorage* storage, int depth) {
  IEnumSTATSTG* elements = nullptr;
  if (storage->EnumElements(0, nullptr, 0, &elements) != S_OK) std::abort();
  STATSTG stat;
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK) {
    if (fetched != 1 || stat.pwcsName == nullptr) std::abort();
    if (stat.type == STGTY_STREAM) {
      IStream* stream = nullptr;
      if (storage->OpenStream(stat.pwcsName, nullptr, kRead, 0, &stream) != S_OK) std::abort();
      char buffer[4096];
      uint64_t total = 0;
      for (ULONG read = 0; stream->Read(buffer, sizeof buffer, &read) == S_OK && read > 0;) total += read;
      // A stream reads exactly as long as it says it is.
      if (total != stat.cbSize) std::abort();
      stream->Release();
    } else if (stat.type == STGTY_STORAGE) {
      IStorage* inner = nullptr;
      if (storage->OpenStorage(stat.pwcsName, nullptr, kRead, nullptr, 0, &inner) != S_OK) std::abort();
      ReadAll(inner, depth + 1);
      inner->Release();
    } else {
      std::abort();
    }
    CoTaskMemFree(stat.pwcsName);
  }
  elements->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ILockBytes* bytes = nullptr;
  if (CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes) != S_OK) return 0;
  ULONG written = 0;
  if (size > 0) bytes->WriteAt(0, data, ULONG(size), &written);
  IStorage* root = nullptr;
  if (StgOpenStorageOnILockBytes(bytes, nullptr, kRead, nullptr, 0, &root) == S_OK) {
    ReadAll(root, 0);
    CLSID clsid;
    ReadClassStg(root, &clsid);
    CLIPFORMAT format = 0;
    LPOLESTR userType = nullptr;
    if (ReadFmtUserTypeStg(root, &format, &userType) == S_OK) CoTaskMemFree(userType);
    root->Release();
    // Written again from what was read, and read once more.
    if (StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr,
                                   0, &root) != S_OK)
      std::abort();
    IStream* stream = nullptr;
    if (root->CreateStream(u"Fuzz", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream) == S_OK) {
      stream->Write("x", 1, nullptr);
      stream->Release();
    }
    if (root->Commit(STGC_DEFAULT) != S_OK) std::abort();
    root->Release();
    if (StgOpenStorageOnILockBytes(bytes, nullptr, kRead, nullptr, 0, &root) != S_OK) std::abort();
    ReadAll(root, 0);
    root->Release();
  }
  bytes->Release();
  return 0;
}
