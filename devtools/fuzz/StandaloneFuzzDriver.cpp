// Runs a fuzz target over files without libFuzzer: each argument is a file, or
// a folder whose files are all fed in turn.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
int RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int failures = 0, count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (auto& entry : std::filesystem::recursive_directory_iterator(p))
        if (entry.is_regular_file()) failures += RunFile(entry.path()), ++count;
    } else {
      failures += RunFile(p), ++count;
    }
  }
  std::printf("%d inputs run\n", count);
  // A seed folder that holds nothing tests nothing: say so.
  if (count == 0) std::fprintf(stderr, "no inputs to run\n");
  return failures == 0 && count > 0 ? 0 : 1;
}
