// The resource compiler: turns resource sources into a resource container.
//
//   kqrc -o OUTPUT [--string-lists TABLE] SOURCE...
//
// With --string-lists the output is the first resource library: its sources
// may hold string lists, the table is checked for collisions, and the
// list-base table 'STR#' 501 is written from it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devtools/kqrc/ResourceSource.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: kqrc -o OUTPUT [--string-lists TABLE] SOURCE...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string output, tablePath;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc)
      output = argv[++i];
    else if (arg == "--string-lists" && i + 1 < argc)
      tablePath = argv[++i];
    else if (!arg.empty() && arg[0] == '-')
      return Usage();
    else
      sources.push_back(arg);
  }
  if (output.empty()) return Usage();
  try {
    ResourceContainerWriter writer;
    ResourceCompiler compiler(writer);
    StringListTable table;
    if (!tablePath.empty()) {
      table = ReadStringListTable(tablePath);
      compiler.AllowStringLists(&table);
    }
    for (const auto& source : sources) compiler.CompileFile(source);
    compiler.AddStringListBaseTable();
    std::vector<uint8_t> bytes = writer.Build();
    std::string temporary = output + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "kqrc: cannot write %s\n", temporary.c_str());
        return 1;
      }
    }
    std::filesystem::rename(temporary, output);
  } catch (const SourceError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kqrc: %s\n", error.what());
    return 1;
  }
  return 0;
}
