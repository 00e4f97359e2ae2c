/*
 * Runs a stream writer or reader over plain bytes by way of a memory handle. WrittenBytes frees
 * the stream before it copies the bytes out and disposes of the handle. ReadBytesWith catches a
 * failure raised by the body, so the stream and handle are released then too, and returns it to
 * the test.
 */
#pragma once
// Writing into and reading from byte vectors through the handle streams.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/streams/StreamFactories.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/Memory.h"

template <class Body>
std::vector<uint8_t> WrittenBytes(Body&& body, uint8_t byteOrder = kBigEndian) {
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* w = NewHandleWriteStream(h);
  w->SetByteOrder(byteOrder);
  body(*w);
  w->Free();
  std::vector<uint8_t> bytes(HandleData(h), HandleData(h) + GetHandleLogicalSize(h));
  DisposeMemoryHandle(h);
  return bytes;
}

template <class Body>
CaughtFailure ReadBytesWith(const std::vector<uint8_t>& bytes, Body&& body, uint8_t byteOrder = kBigEndian) {
  MemoryHandle h = NewMemoryHandle(int32_t(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), HandleData(h));
  TStreamReader* r = NewHandleReadStream(h);
  r->SetByteOrder(byteOrder);
  CaughtFailure caught = CatchAnyFailure([&] { body(*r); });
  r->Free();
  DisposeMemoryHandle(h);
  return caught;
}
