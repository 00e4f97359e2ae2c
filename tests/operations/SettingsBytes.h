#pragma once
// Settings files as bytes for tests: what a writer puts on a stream, and a
// reader run over given bytes (big-endian, as the files are).
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/Memory.h"

inline std::vector<uint8_t> WrittenBytes(const std::function<void(TStreamWriter&)>& write) {
  MemoryHandle h = NewMemoryHandle(4096);
  TStreamWriter* writer = NewHandleWriteStream(h);
  const CaughtFailure caught = CatchAnyFailure([&] { write(*writer); });
  EXPECT_FALSE(caught.raised) << caught.error;
  const int32_t size = writer->GetPosition();
  writer->Free();
  std::vector<uint8_t> bytes(HandleData(h), HandleData(h) + size);
  DisposeMemoryHandle(h);
  return bytes;
}

inline CaughtFailure ReadFromBytes(const std::vector<uint8_t>& bytes, const std::function<void(TStreamReader&)>& read) {
  MemoryHandle h = NewMemoryHandle(int32_t(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), HandleData(h));
  TStreamReader* reader = NewHandleReadStream(h);
  const CaughtFailure caught = CatchAnyFailure([&] { read(*reader); });
  reader->Free();
  DisposeMemoryHandle(h);
  return caught;
}

// 16-bit values, high byte first.
inline void PutShorts(std::vector<uint8_t>& out, std::initializer_list<int> values) {
  for (int v : values) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(v));
  }
}
