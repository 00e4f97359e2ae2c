// An export module that writes the image it is handed as a Netpbm file:
// one plane as PGM, three as PPM, an indexed image through its colour
// tables as PPM, any other count as PAM. The file takes the record's short
// file name with the Netpbm extension, in the folder LUMI_EXPORT_FOLDER
// names (the current one without it). The image is pulled sixteen rows at
// a time; the run's state lives in the record's handle, which the host
// frees. A file written whole clears the dirty byte.
//
// The persistent word notes, for the tests, the selectors called (bit
// 1 << selector), the mode handed over (bits 8..15) and the plane count
// (bits 16..23).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/export/ExportRecordLayout.h"
#include "tests/plugins/modules/FaultPlan.h"
#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

using Record = RecordView<std::size(kExportRecordFields)>;

constexpr int16_t kBandRows = 16;
constexpr int16_t kUnsupportedMode = -30201;
constexpr int16_t kIndexedMode = 2;

struct State {
  std::FILE* file;
  int16_t nextRow;
  int16_t planes;
  bool indexed;
};

State* StateOf(const Record& r) {
  auto handle = reinterpret_cast<Handle>(r.Get(kErHandle));
  if (handle == nullptr) return nullptr;
  return static_cast<State*>(SuiteProcedure<LockHandle>(r.Pointer<const void>(kErHandleSuite), 5)(handle, 0));
}

void AskForBand(const Record& r, State& state) {
  const int16_t height = int16_t(r.Get(kErImageHeight));
  if (state.nextRow >= height) {
    for (uint8_t i = 0; i < 4; ++i) r.Set(kErTop + i, 0);
    return;
  }
  r.Set(kErTop, state.nextRow);
  r.Set(kErLeft, 0);
  r.Set(kErBottom, std::min<int16_t>(int16_t(state.nextRow + kBandRows), height));
  r.Set(kErRight, r.Get(kErImageWidth));
  r.Set(kErLoPlane, 0);
  r.Set(kErHiPlane, state.planes - 1);
}

std::string OutputPath(const Record& r, const char* extension) {
  const uint8_t* name = r.Bytes(kErFileName);
  std::string base(reinterpret_cast<const char*>(name + 1), name[0]);
  if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  if (base.empty()) base = "EXPORT";
  const char* folder = std::getenv("LUMI_EXPORT_FOLDER");
  return std::string(folder != nullptr && *folder != 0 ? folder : ".") + "/" + base + extension;
}

int16_t Start(const Record& r) {
  const int16_t mode = int16_t(r.Get(kErImageMode));
  const int16_t planes = int16_t(r.Get(kErPlanes));
  if (r.Get(kErDepth) != 8 || mode == 0 || planes < 1) return kUnsupportedMode;
  const bool indexed = mode == kIndexedMode && planes == 1;
  const char* extension = indexed || planes == 3 ? ".ppm" : planes == 1 ? ".pgm" : ".pam";
  std::FILE* file = std::fopen(OutputPath(r, extension).c_str(), "wb");
  if (file == nullptr) return -36;  // an I/O error
  const auto height = int(r.Get(kErImageHeight)), width = int(r.Get(kErImageWidth));
  if (indexed || planes == 3)
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  else if (planes == 1)
    std::fprintf(file, "P5\n%d %d\n255\n", width, height);
  else
    std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\n%sENDHDR\n", width, height, planes,
                 planes == 2 ? "TUPLTYPE GRAYSCALE_ALPHA\n" : planes == 4 ? "TUPLTYPE RGB_ALPHA\n" : "");
  const void* handles = r.Pointer<const void>(kErHandleSuite);
  Handle handle = SuiteProcedure<NewHandle>(handles, 1)(int32_t(sizeof(State)));
  if (handle == nullptr) {
    std::fclose(file);
    return -108;
  }
  r.Set(kErHandle, int64_t(reinterpret_cast<intptr_t>(handle)));
  State* state = StateOf(r);
  *state = State{file, 0, planes, indexed};
  AskForBand(r, *state);
  return 0;
}

int16_t Continue(const Record& r) {
  State* state = StateOf(r);
  if (state == nullptr || state->file == nullptr) return -30200;
  const int32_t rows = int32_t(r.Get(kErBottom) - r.Get(kErTop));
  const int32_t width = int32_t(r.Get(kErRight) - r.Get(kErLeft));
  const auto* data = r.Pointer<const uint8_t>(kErData);
  const int64_t rowBytes = r.Get(kErRowBytes);
  const size_t rowSize = size_t(width) * size_t(state->planes);
  std::string row;
  for (int32_t v = 0; v < rows; ++v) {
    const uint8_t* samples = data + v * rowBytes;
    if (state->indexed) {
      row.clear();
      for (int32_t h = 0; h < width; ++h)
        for (const size_t table : {kErRedTable, kErGreenTable, kErBlueTable})
          row.push_back(char(r.Bytes(table)[samples[h]]));
      std::fwrite(row.data(), 1, row.size(), state->file);
    } else {
      std::fwrite(samples, 1, rowSize, state->file);
    }
  }
  state->nextRow = int16_t(state->nextRow + rows);
  AskForBand(r, *state);
  return 0;
}

void Finish(const Record& r) {
  State* state = StateOf(r);
  if (state == nullptr || state->file == nullptr) return;
  const bool whole = std::fclose(state->file) == 0 && state->nextRow >= r.Get(kErImageHeight);
  state->file = nullptr;
  if (whole) r.Set(kErDirty, 0);
}

}  // namespace

MODULE_ENTRY void NetpbmExportEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  FaultPoint(selector);
  const Record r(kExportRecordLayout, parameters);
  *data |= intptr_t(1) << selector;
  *data = (*data & ~intptr_t(0xFFFF00)) | intptr_t(uint8_t(r.Get(kErImageMode))) << 8 |
          intptr_t(uint8_t(r.Get(kErPlanes))) << 16;
  switch (selector) {
    case 1:
      *result = Start(r);
      break;
    case 2:
      *result = Continue(r);
      break;
    case 3:
      Finish(r);
      *result = 0;
      break;
    default:  // 4: prepare, nothing to ask for
      *result = 0;
      break;
  }
}
