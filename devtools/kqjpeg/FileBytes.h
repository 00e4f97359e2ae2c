#pragma once
// The codec's bytes straight from and to open files, through the C library's
// buffers, so that kqjpeg holds a few rows of an image, never all of it.
#include <cstdio>

#include "jpeg/JPEGByteStreams.h"

class FileByteSource : public JPEGByteSource {
 public:
  // The file stays the caller's; its length is taken once.
  explicit FileByteSource(std::FILE* file);
  uint32_t GetLength() override { return length_; }
  uint32_t GetPosition() override { return position_; }
  void ReadBytes(uint32_t count, void* buffer) override;

 private:
  std::FILE* file_;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
};

class FileByteSink : public JPEGByteSink {
 public:
  explicit FileByteSink(std::FILE* file) : file_(file) {}
  void WriteBytes(uint32_t count, const void* bytes) override;
  void Flush() override;

 private:
  std::FILE* file_;
};
