#pragma once
// Length-prefixed blocks on a stream: a 32-bit byte count followed by that
// many bytes. Used by the brush-set files.
#include <concepts>
#include <cstdint>

template <class Writer>
concept LengthBlockWriter = requires(Writer& w, int32_t value) {
  { w.GetPosition() } -> std::convertible_to<int64_t>;
  w.SetPosition(value);
  w.WriteLong(value);
};

template <LengthBlockWriter Writer>
struct LengthBlock {
  Writer* writer = nullptr;
  int32_t start = 0;
};

// Remembers the writer's position and writes a 32-bit placeholder.
template <LengthBlockWriter Writer>
void BeginLengthBlock(LengthBlock<Writer>& block, Writer& writer) {
  block.writer = &writer;
  block.start = int32_t(writer.GetPosition());
  writer.WriteLong(0);
}

// Writes the length of what followed the placeholder into it.
template <LengthBlockWriter Writer>
void EndLengthBlock(LengthBlock<Writer>& block) {
  Writer& writer = *block.writer;
  const int32_t end = int32_t(writer.GetPosition());
  writer.SetPosition(block.start);
  writer.WriteLong(end - block.start - 4);
  writer.SetPosition(end);
}

template <class Reader>
void SkipLengthBlock(Reader& reader) {
  reader.Skip(reader.ReadLong());
}

template <class Reader>
void ReadLengthWord(Reader& reader) {
  (void)reader.ReadLong();
}
