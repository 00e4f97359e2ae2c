/*
 * Serves the codec from C streams, counting positions from where the stream stood when the source
 * was made, and turns short reads and writes into raised failures.
 */
#include "devtools/kqjpeg/FileBytes.h"

#include <algorithm>
#include <cstdint>

#include "toolbox/FileErrors.h"

FileByteSource::FileByteSource(std::FILE* file) : file_(file) {
  const long start = std::ftell(file);
  // If the stream cannot be measured, the length stays 0 and any read of one byte or more raises
  // kEofErr.
  if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    // The codec counts in 32 bits; a longer file reads as far as that goes.
    if (end >= start) length_ = uint32_t(std::min<long>(end - start, UINT32_MAX));
    std::fseek(file, start, SEEK_SET);
  }
}

void FileByteSource::ReadBytes(uint32_t count, void* buffer) {
  // position_ never passes length_, so the subtraction cannot wrap.
  if (count > length_ - position_) RaiseFailure(kEofErr);
  if (std::fread(buffer, 1, count, file_) != count) RaiseFailure(std::feof(file_) ? kEofErr : kIOErr);
  position_ += count;
}

void FileByteSink::WriteBytes(uint32_t count, const void* bytes) {
  if (std::fwrite(bytes, 1, count, file_) != count) RaiseFailure(kIOErr);
}

void FileByteSink::Flush() {
  if (std::fflush(file_) != 0) RaiseFailure(kIOErr);
}
