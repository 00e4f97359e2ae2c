#pragma once
// PostScript written into memory: a writer over a memory handle with the
// output on it, and the text written so far.
#include <memory>
#include <string>

#include "formats/postscript/PostScriptOutput.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Memory.h"

class MemoryPostScript {
 public:
  explicit MemoryPostScript(bool crlf = false) : out_(std::make_unique<TPostScriptOutput>(*writer_, crlf)) {}
  MemoryPostScript(const MemoryPostScript&) = delete;
  MemoryPostScript& operator=(const MemoryPostScript&) = delete;

  TPostScriptOutput& Out() { return *out_; }
  TStreamWriter& Writer() { return *writer_; }
  // Everything written, and the text since the last call.
  std::string Text() {
    writer_->Flush();
    return std::string(reinterpret_cast<const char*>(HandleData(handle_.handle)), size_t(writer_->GetLength()));
  }
  std::string Take() {
    std::string all = Text();
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }
  // Lets the output go (a later output may then be made).
  void Close() { out_.reset(); }

 private:
  struct Handle {
    MemoryHandle handle = NewMemoryHandle(0);
    ~Handle() { DisposeMemoryHandle(handle); }
  } handle_;
  std::unique_ptr<TStreamWriter> writer_{NewHandleWriteStream(handle_.handle)};
  std::unique_ptr<TPostScriptOutput> out_;
  size_t taken_ = 0;
};
