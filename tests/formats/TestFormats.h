#pragma once
// A small file format for the tests of the format layer: its name, claims,
// extensions and content test are set by the test, and it counts what the
// registry asks of it. Its file is a signature "TFMT", a 16-bit section
// length and that many bytes of image resources.
#include <functional>
#include <string>
#include <vector>

#include "formats/FileFormat.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

class TTestFormat : public TFileFormat {
 public:
  std::string name;
  std::string secondName;
  int16_t rank = 0;
  FourCharCode claimedType = 0;       // a sure claim
  FourCharCode mayAcceptType = 0;     // a claim that needs the content test
  std::string acceptedExtension;      // a sure claim of an extension
  std::vector<std::string> extensions;
  bool writable = false;
  // The content test: true, false, or a raise (-39).
  enum class Content { kAccept, kRefuse, kRaise } content = Content::kAccept;
  mutable int contentAsked = 0;
  mutable int claimsAsked = 0;
  // What Read and Write do.
  std::function<void(TTestFormat&)> onRead;
  std::function<void(TTestFormat&)> onWrite;

  TTestFormat() = default;
  explicit TTestFormat(std::string n) : name(std::move(n)) {}

  void GetName(CountedString& out) const override { out = CountedString(name); }
  void GetSecondName(CountedString& out) const override { out = CountedString(secondName); }
  int16_t GetSortRank() const override { return rank; }
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const override {
    ++claimsAsked;
    return claimedType != 0 && type == claimedType;
  }
  bool MayAcceptType(FourCharCode type, FourCharCode) const override {
    return mayAcceptType != 0 && type == mayAcceptType;
  }
  bool AcceptsExtension(const TFileExtension& extension) const override {
    return !acceptedExtension.empty() && extension == TFileExtension(acceptedExtension);
  }
  int16_t CountExtensions() const override { return int16_t(extensions.size()); }
  TFileExtension GetExtension(int16_t index) const override {
    return index >= 0 && size_t(index) < extensions.size() ? TFileExtension(extensions[size_t(index)])
                                                           : TFileExtension();
  }
  bool AcceptsContent(TFileObject&) override {
    ++contentAsked;
    if (content == Content::kRaise) RaiseFailure(kEofErr, 0);
    return content == Content::kAccept;
  }
  bool CanWrite() const override { return writable; }
  std::unique_ptr<TFileFormat> NewInstance() const override {
    return std::make_unique<TTestFormat>(name);
  }
  void Read() override {
    if (onRead) onRead(*this);
  }
  void Write() override {
    if (onWrite) onWrite(*this);
  }
  // Reads the test file's resource section from the bound file.
  void ReadResourceSection() {
    StreamReaderHolder reader(NewFileReadStream(File()));
    reader->Skip(4);
    const int32_t length = uint16_t(reader->ReadShort());
    ReadImageResources(*reader, length);
  }
  // The protected setters, for the tests.
  using TFileFormat::SetDataEstimates;
  using TFileFormat::SetResourcesInline;
};
