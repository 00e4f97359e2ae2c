/*
 * Turns a compound file into flat text lines: sector size, class ids, storages, streams with their
 * length and hash, and the user type. PlatformListing opens the file through the storage API,
 * walks it depth first with ListElements and sorts what it gathered. OlefileListing runs the
 * script in the Python it is given and reads the output back from a text file beside the host
 * file, in the order the script wrote it. Stream contents enter as length and hash, so a differing
 * line names the stream but not the byte.
 */
#pragma once
// What a compound file holds, as lines the interop tests compare: listed by
// the platform's own reader, and by Python's olefile (olefile_listing.py).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/ole/Storage.h"

namespace compound_listing {

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A Python that can import olefile (the Debian one first), or "".
inline std::string OlefilePython() {
  // A zero status needs both a working interpreter and a successful import, so either one missing
  // moves on to the next candidate.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(python) + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0) return python;
  return {};
}

inline std::string ScriptPath(const std::string& name) {
  return std::string(LUMI_SOURCE_DIR) + "/tests/platform/ole/interop/" + name;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// olefile's listing of a host file (empty when the script failed).
inline std::vector<std::string> OlefileListing(const std::string& python, const std::string& hostFile) {
  const std::string out = hostFile + ".olefile.txt";
  const std::string command =
      python + " " + Quoted(ScriptPath("olefile_listing.py")) + " " + Quoted(hostFile) + " >" + Quoted(out);
  if (std::system(command.c_str()) != 0) return {};
  return ReadLines(out);
}

inline std::string Fnv1a64(const std::string& bytes) {
  // FNV-1a xors each byte in before multiplying, and the product wraps at 64 bits; empty input
  // leaves the start value, cbf29ce484222325.
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001B3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

inline std::string ClsidText(const CLSID& id) {
  // The braced form has 38 characters and a terminator; dropping the braces leaves 36.
  OLECHAR wide[39];
  StringFromGUID2(id, wide, 39);
  const std::string braced = WideToProgramText(wide);
  return braced.substr(1, 36);
}

inline std::string Shown(const std::u16string& name) {
  std::string text;
  for (char16_t c : name) {
    // Control characters become visible escapes, so a name starting with character 5 is listed
    // with \x05 in front.
    if (c < 32) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(c));
      text += escaped;
    } else {
      text += WideToProgramText(std::u16string(1, c));
    }
  }
  return text;
}

inline std::string StreamBytes(IStorage* storage, const OLECHAR* name) {
  IStream* stream = nullptr;
  if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK) return {};
  STATSTG stat;
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(size_t(stat.cbSize), 0);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  stream->Release();
  return bytes;
}

inline void ListElements(IStorage* storage, const std::string& prefix, std::vector<std::string>& lines) {
  IEnumSTATSTG* elements = nullptr;
  if (storage->EnumElements(0, nullptr, 0, &elements) != S_OK) return;
  STATSTG stat;
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    // The enumerator hands over the name's memory, so the name is copied before that memory is
    // freed.
    const std::u16string name = stat.pwcsName;
    CoTaskMemFree(stat.pwcsName);
    const std::string path = prefix + Shown(name);
    if (stat.type == STGTY_STORAGE) {
      lines.push_back("storage " + path + " " + ClsidText(stat.clsid));
      IStorage* inner = nullptr;
      if (storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner) == S_OK) {
        // The prefix carries the whole path: inside A, a stream B is listed as A/B.
        ListElements(inner, path + "/", lines);
        inner->Release();
      }
    } else {
      const std::string bytes = StreamBytes(storage, name.c_str());
      lines.push_back("stream " + path + " " + std::to_string(bytes.size()) + " " + Fnv1a64(bytes));
    }
  }
  elements->Release();
}

// The platform's listing of a compound file (program path), with the sector
// size taken from its header; empty when it does not open.
inline std::vector<std::string> PlatformListing(const std::string& path, const std::string& hostFile) {
  IStorage* root = nullptr;
  if (StgOpenStorage(ProgramTextToWide(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                     &root) != S_OK)
    return {};
  std::vector<std::string> lines;
  std::ifstream file(hostFile, std::ios::binary);
  unsigned char header[32] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  // Bytes 30 and 31 hold the sector size as a little-endian power of two: 9 gives 512, 12 gives
  // 4096.
  lines.push_back("sector " + std::to_string(1u << (header[30] | header[31] << 8)));
  CLSID clsid;
  ReadClassStg(root, &clsid);
  lines.push_back("root " + ClsidText(clsid));
  ListElements(root, "", lines);
  CLIPFORMAT format = 0;
  LPOLESTR userType = nullptr;
  if (ReadFmtUserTypeStg(root, &format, &userType) == S_OK) {
    lines.push_back("usertype " + WideToProgramText(userType));
    CoTaskMemFree(userType);
  }
  root->Release();
  // Sorting removes any dependence on the order of enumeration.
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace compound_listing
