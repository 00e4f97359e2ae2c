// Feeds arbitrary text to the resource compiler's source reader, as a source
// of the first resource library (string lists allowed, with the program's
// table of lists), and builds the container it describes.
#include <cstdint>
#include <string>

#include "devtools/kqrc/ResourceSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const StringListTable table = ReadStringListTable(LUMI_SOURCE_DIR "/resources/StringLists.txt");
  ResourceContainerWriter out;
  ResourceCompiler compiler(out);
  compiler.AllowStringLists(&table);
  try {
    // Files the source names are looked for beside it, in a folder that does not exist.
    compiler.Compile(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent/fuzz.kqr");
    compiler.AddStringListBaseTable();
    out.Build();
  } catch (const SourceError&) {
  }
  return 0;
}
