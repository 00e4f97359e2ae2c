// Lists the resources of a resource container, one a line:
//   TYPE ID size N [purgeable] [named "NAME"] [: "string"]
//
//   kqdump [-x] FILE     -x also prints each resource's bytes in hex
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/Path.h"
#include "platform/kernel/ResourceContainer.h"

namespace {

// Rows are 16 bytes wide, each led by its offset in six hex digits. The second test in the inner
// loop ends a short last row, and empty data prints nothing.
void HexDump(std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size(); i += 16) {
    std::printf("    %06zx ", i);
    for (size_t k = i; k < i + 16 && k < data.size(); ++k) std::printf(" %02x", data[k]);
    std::printf("\n");
  }
}

// Makes resource bytes fit for one quoted output line: a line feed becomes the four characters
// \x0a, and quotes and backslashes gain a backslash.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else {
      out += char(c);
    }
  }
  // The conversion comes last because bytes from 0x80 up are still in their stored encoding here,
  // while the escapes added above are plain ASCII and pass through it unchanged.
  return Cp1252ToUtf8(out);
}

}  // namespace

int main(int argc, char** argv) {
  bool hex = false;
  std::string path;
  // The option may stand before or after the file name; of several names the last one wins.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-x")
      hex = true;
    else
      path = arg;
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: kqdump [-x] FILE\n");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqdump: cannot read %s\n", path.c_str());
    return 1;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto container = ResourceContainer::Parse(std::move(bytes), &why);
  if (!container) {
    std::fprintf(stderr, "kqdump: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  std::printf("%zu resources\n", container->Entries().size());
  for (const auto& entry : container->Entries()) {
    auto data = container->Data(entry);
    std::string type = entry.type.IsId() ? (entry.type.id == 6 ? std::string("string") : std::string("#").append(std::to_string(entry.type.id))) : entry.type.text;
    // Four-character types were stored with a '_' before a leading digit.
    if (!entry.type.IsId() && type.size() == 5 && type[0] == '_' && std::isdigit(static_cast<unsigned char>(type[1])))
      type = type.substr(1);
    // Ids are stored unsigned but shown as signed 16-bit numbers, so 0xFFFF prints as -1.
    int id = entry.name.IsId() ? int16_t(entry.name.id) : 0;
    std::string name = entry.name.IsId() ? std::to_string(id) : "\"" + entry.name.text + "\"";
    std::printf("%-6s %6s  size %u", type.c_str(), name.c_str(), entry.size);
    if (entry.type.IsId() && entry.type.id == 6) {
      std::printf("  : \"%s\"", Printable(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())).c_str());
    } else if (!entry.type.IsId() && data.size() >= 2) {
      if (data[0] & 0x01) std::printf("  purgeable");
      if (data[0] & 0x02) {
        std::string n;
        // The name runs to a zero byte or, without one, to the end of the data.
        for (size_t i = 2; i < data.size() && data[i]; ++i) n += char(data[i]);
        std::printf("  named \"%s\"", Printable(n).c_str());
      }
    }
    std::printf("\n");
    if (hex) HexDump(data);
  }
  return 0;
}
