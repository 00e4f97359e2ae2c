#pragma once
// Real photos for the benchmarks beside their synthetic pictures: the JPEG
// files (.jpg, .jpeg, any case) of the folder that LUMI_BENCH_PHOTOS names,
// in name order; none when it is not set. A photo is read through djpeg into
// interleaved red, green, blue bytes (grey photos come back as RGB).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct BenchPhoto {
  std::string path, name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline std::vector<std::string> BenchPhotoPaths() {
  std::vector<std::string> paths;
  const char* folder = std::getenv("LUMI_BENCH_PHOTOS");
  if (folder == nullptr || *folder == 0) return paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg"))
      paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The photo's pixels, or an empty picture when djpeg cannot read it.
inline BenchPhoto ReadBenchPhoto(const std::string& path) {
  BenchPhoto photo;
  photo.path = path;
  photo.name = std::filesystem::path(path).filename().string();
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::FILE* pipe = popen(("djpeg -pnm " + quoted + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return photo;
  char kind[3] = {};
  int maximum = 0;
  if (std::fscanf(pipe, "%2s %d %d %d", kind, &photo.width, &photo.height, &maximum) == 4 && maximum == 255 &&
      std::fgetc(pipe) != EOF && photo.width > 0 && photo.height > 0) {
    const bool grey = std::string(kind) == "P5";
    const size_t pixels = size_t(photo.width) * size_t(photo.height);
    std::vector<uint8_t> read(pixels * (grey ? 1 : 3));
    if (std::fread(read.data(), 1, read.size(), pipe) == read.size()) {
      if (grey) {
        photo.rgb.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) photo.rgb[3 * i] = photo.rgb[3 * i + 1] = photo.rgb[3 * i + 2] = read[i];
      } else {
        photo.rgb = std::move(read);
      }
    }
  }
  pclose(pipe);
  if (photo.rgb.empty()) photo.width = photo.height = 0;
  return photo;
}
