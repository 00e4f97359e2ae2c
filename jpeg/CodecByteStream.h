#pragma once
// The byte stream every codec engine is made of: a buffer with a cursor and
// two callbacks, one that makes room when a put finds the buffer full and one
// that refills it when a take finds it empty. Engines stack on each other by
// taking another CodecByteStream as their target or source. Plug-ins that ask
// for the 'strm' suite use the same record.
#include <cstddef>
#include <cstdint>

struct CodecByteStream;

// Stores the byte after making room; answers the byte, or -1 on failure.
// A put of -1 closes the stream (end code).
using CodecPutProc = int16_t (*)(int16_t byte, CodecByteStream* stream);
// Refills the buffer and answers its first byte, or -1 at the end or on failure.
using CodecGetProc = int16_t (*)(CodecByteStream* stream);

struct CodecByteStream {
  uint8_t eof = 0;
  uint8_t error = 0;
  int16_t available = 0;
  uint8_t* cursor = nullptr;
  uint8_t* start = nullptr;
  void* owner = nullptr;
  uint16_t capacity = 0;
  uint16_t spare = 0;
  CodecPutProc put = nullptr;
  CodecGetProc get = nullptr;
};

inline int16_t CodecGetByte(CodecByteStream* s) {
  if (--s->available < 0) return s->get(s);
  return *s->cursor++;
}

inline int16_t CodecPutByte(int16_t byte, CodecByteStream* s) {
  if (--s->available < 0) return s->put(byte, s);
  *s->cursor++ = uint8_t(byte);
  return uint8_t(byte);
}

// Gives a byte back to a read stream; -1 when there is no room before the cursor.
int16_t CodecUngetByte(int16_t byte, CodecByteStream* s);
// Both answer the number of whole items moved: count, or fewer when the stream
// ran out or failed.
size_t CodecReadBlock(void* buffer, size_t size, size_t count, CodecByteStream* s);
size_t CodecWriteBlock(const void* buffer, size_t size, size_t count, CodecByteStream* s);
