// A module that inverts the planes it is handed through the engine's
// channel ports: it finds the port suite with the host property query
// (host procedure selector 20), reads a band of rows at a time into a
// buffer of the buffer suite, inverts it and writes it back, reporting
// progress after each band and stopping when the abort procedure says so.
#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

using PortIsEmpty = uint8_t (*)(const void* port);
using PortBounds = void (*)(const void* port, int32_t* rect);
using ReadPort = int16_t (*)(uint8_t* buffer, const int32_t* area, int32_t rowBytes, int32_t columnBytes,
                             const void* port, int16_t fill, uint8_t transposed, uint8_t poll);
using WritePort = int16_t (*)(const uint8_t* buffer, const int32_t* area, int32_t rowBytes, int32_t columnBytes,
                              const void* port, uint8_t transposed, uint8_t poll);

template <class Cell>
Cell CellOf(void* const* cells, int index) {
  Cell cell;
  std::memcpy(&cell, &cells[index], sizeof cell);
  return cell;
}

// The first cell of the engine suite "hilv", or null.
void* const* PortSuite(const uint8_t* host) {
  auto procedure = Field<HostProcedure>(host, kHostProcedure);
  uint8_t query[24] = {};
  const uint32_t signature = 0x3842584D, key = 0x68696C76;  // "8BXM", "hilv"
  std::memcpy(query, &signature, 4);
  std::memcpy(query + 4, &key, 4);
  HostParameters parameters{reinterpret_cast<intptr_t>(query), 0};
  procedure(20, &parameters);
  if (Field<int32_t>(query, 16) == 0) return nullptr;
  const auto* descriptor = Field<const uint8_t*>(query, 8);
  return Field<void* const*>(descriptor, 8);
}

int16_t Invert(PortInvertBlock& block) {
  void* const* cells = PortSuite(block.host);
  if (cells == nullptr) return -1;
  const auto isEmpty = CellOf<PortIsEmpty>(cells, 0);
  const auto bounds = CellOf<PortBounds>(cells, 1);
  const auto read = CellOf<ReadPort>(cells, 2);
  const auto write = CellOf<WritePort>(cells, 3);

  int32_t total = 0, widest = 0;
  for (int32_t p = 0; p < block.portCount; ++p) {
    if (isEmpty(block.ports[p])) continue;
    int32_t rect[4];
    bounds(block.ports[p], rect);
    total += rect[2] - rect[0];
    if (rect[3] - rect[1] > widest) widest = rect[3] - rect[1];
  }
  const void* buffers = Field<const void*>(block.host, kBufferSuite);
  void* buffer = nullptr;
  int16_t error = SuiteProcedure<AllocateBuffer>(buffers, 1)(widest * block.bandRows, &buffer);
  if (error != 0) return error;
  auto* rows = static_cast<uint8_t*>(SuiteProcedure<LockBuffer>(buffers, 2)(buffer, 0));

  int32_t done = 0;
  for (int32_t p = 0; p < block.portCount && error == 0; ++p) {
    if (isEmpty(block.ports[p])) continue;
    int32_t rect[4];
    bounds(block.ports[p], rect);
    const int32_t width = rect[3] - rect[1];
    for (int32_t top = rect[0]; top < rect[2]; top += block.bandRows) {
      const int32_t bottom = top + block.bandRows < rect[2] ? top + block.bandRows : rect[2];
      const int32_t area[4] = {top, rect[1], bottom, rect[3]};
      error = read(rows, area, width, 1, block.ports[p], -1, 0, 0);
      if (error == 0) {
        for (int32_t i = 0; i < width * (bottom - top); ++i) rows[i] = uint8_t(255 - rows[i]);
        error = write(rows, area, width, 1, block.ports[p], 0, 0);
      }
      if (error != 0) {
        block.hostResult = error;
        break;
      }
      done += bottom - top;
      block.rowsInverted += bottom - top;
      block.progress(done, total);
      ++block.bands;
      if (block.betweenBands != nullptr) block.betweenBands(block.context, block.bands);
      if (block.abort() != 0) {
        error = -128;
        break;
      }
    }
  }
  SuiteProcedure<FreeBuffer>(buffers, 4)(buffer);
  return error;
}

}  // namespace

MODULE_ENTRY void PortInvertEntry(int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  if (selector != 1) return;
  *result = Invert(*static_cast<PortInvertBlock*>(parameters));
}
