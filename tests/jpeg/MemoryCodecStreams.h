#pragma once
// Codec byte streams over memory, for driving the engines directly.
#include <algorithm>
#include <cstring>
#include <vector>

#include "jpeg/CodecByteStream.h"

// Every byte put goes through the put callback into `bytes`.
struct MemoryTargetStream {
  CodecByteStream stream;
  std::vector<uint8_t> bytes;
  bool refuse = false;
  MemoryTargetStream() {
    stream.owner = this;
    stream.put = [](int16_t b, CodecByteStream* s) -> int16_t {
      auto* self = static_cast<MemoryTargetStream*>(s->owner);
      s->available = 0;
      if (self->refuse || b == -1) {
        s->error = self->refuse;
        return -1;
      }
      self->bytes.push_back(uint8_t(b));
      return uint8_t(b);
    };
  }
};

// Hands out `data` in chunks of at most `chunk` bytes.
struct MemorySourceStream {
  CodecByteStream stream;
  std::vector<uint8_t> data;
  size_t position = 0;
  size_t chunk;
  std::vector<uint8_t> buffer;
  explicit MemorySourceStream(std::vector<uint8_t> bytes, size_t chunkSize = 4096)
      : data(std::move(bytes)), chunk(chunkSize), buffer(chunkSize + 1) {
    stream.owner = this;
    stream.start = stream.cursor = buffer.data();
    stream.get = [](CodecByteStream* s) -> int16_t {
      auto* self = static_cast<MemorySourceStream*>(s->owner);
      size_t n = std::min(self->chunk, self->data.size() - self->position);
      if (n == 0) {
        s->eof = 1;
        s->available = 0;
        return -1;
      }
      std::memcpy(self->buffer.data(), self->data.data() + self->position, n);
      self->position += n;
      s->cursor = s->start;
      s->available = int16_t(n - 1);
      return *s->cursor++;
    };
  }
};
