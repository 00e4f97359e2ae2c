#pragma once
// Files and tools of the interop tests: a work folder under the test output,
// whole-file reads and writes, Netpbm pictures, and the shell.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline bool HaveTool(const char* path) { return fs::exists(path); }

#define REQUIRE_TOOL(path) \
  if (!HaveTool(path)) GTEST_SKIP() << path << " is not installed"

// A folder of the test output for the files of one test: interop tests run
// side by side in processes of their own, so each gets its own folder.
inline fs::path WorkDir(const char* name = "jpeg-interop") {
  fs::path p = fs::path(LUMI_TEST_OUTPUT) / name;
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
    p /= std::string(test->test_suite_name()) + "." + test->name();
  fs::create_directories(p);
  return p;
}

// The test's work folder, emptied of what an earlier run left in it.
inline fs::path EmptyWorkDir(const char* name) {
  const fs::path p = WorkDir(name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

inline std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline std::string Quote(const fs::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

inline void WriteNetpbm(const fs::path& p, const std::vector<uint8_t>& px, int w, int h, int colours) {
  std::string head = std::string(colours == 1 ? "P5" : "P6") + "\n" + std::to_string(w) + " " +
                     std::to_string(h) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), px.begin(), px.end());
  WriteAll(p, bytes);
}

// Pixels of a binary PGM or PPM.
inline std::vector<uint8_t> ReadNetpbmPixels(const fs::path& p) {
  std::vector<uint8_t> b = ReadAll(p);
  int fields = 0;
  size_t i = 2;
  while (i < b.size() && fields < 3) {
    while (i < b.size() && std::isspace(b[i])) ++i;
    while (i < b.size() && std::isdigit(b[i])) ++i;
    ++fields;
  }
  return {b.begin() + long(i + 1), b.end()};
}

// The least PSNR of our files at each quality index as djpeg decodes them,
// calibrated once on the picture of PhotoLikeImage, then frozen.
constexpr double kIndexFloors[7] = {23.5, 23, 24, 28, 32, 34, 37};
