#pragma once
// Image documents over a virtual memory with scratch files, and JPEG files
// on a drive of their own: documents filled from interleaved pixels and
// read back so, files read into new documents and documents written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/JPEGFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/EngineServices.h"
#include "toolbox/FileObject.h"

class JPEGDocumentFixture : public PlaneTest {
 protected:
  void TearDown() override {
    for (TImageDocument* document : documents_) document->Free();
    GetEngineServiceHooks().showAlertChecked = nullptr;
    PlaneTest::TearDown();
  }

  TImageDocument* NewDocument() {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    return document;
  }
  // A document of the mode whose channels hold the interleaved pixels.
  TImageDocument* Filled(ImageMode mode, int16_t channels, int32_t width, int32_t height,
                         const std::vector<uint8_t>& pixels, int32_t resolution = 72 << 16) {
    TImageDocument* document = NewDocument();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->InitializeImage(height, width, mode, 8, resolution, channels, false);
                 }).raised);
    for (int16_t c = 0; c < channels; ++c) {
      Samples plane(size_t(width) * size_t(height));
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = pixels[i * size_t(channels) + size_t(c)];
      SetRows(*document->GetChannelRef(c), document->BoundsRef(), plane);
    }
    return document;
  }
  // The document's channels interleaved, as the codec's rows hold them.
  static std::vector<uint8_t> Interleaved(const TImageDocument& document) {
    const int16_t channels = document.GetStoredChannelCount();
    std::vector<uint8_t> pixels;
    for (int16_t c = 0; c < channels; ++c) {
      const Samples plane = Rows(*document.GetChannelRef(c));
      pixels.resize(plane.size() * size_t(channels));
      for (size_t i = 0; i < plane.size(); ++i) pixels[i * size_t(channels) + size_t(c)] = plane[i];
    }
    return pixels;
  }

  std::unique_ptr<TFileObject> File(const std::string& name, uint8_t permission = kPermissionRead) {
    auto file = NewOpenFileObject(kJPEGFileType, 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    file->SetPermissions(permission, kPermissionRead);
    EXPECT_EQ(file->Open(), 0);
    return file;
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    drive_.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> Get(const std::string& name) {
    const std::string bytes = drive_.ReadHostFile(name);
    return {bytes.begin(), bytes.end()};
  }
  // Reads the file into a new document with the format.
  CaughtFailure Read(const std::string& name, TJPEGFormat& format, TImageDocument*& document) {
    document = NewDocument();
    auto file = File(name);
    const CaughtFailure caught = CatchAnyFailure([&] { format.ReadFile(document, file.get()); });
    file->CloseAll();
    return caught;
  }
  CaughtFailure Write(TImageDocument* document, TJPEGFormat& format, const std::string& name) {
    Put(name, {});
    auto file = File(name, kPermissionReadWrite);
    const CaughtFailure caught = CatchAnyFailure([&] { format.WriteFile(document, file.get()); });
    file->CloseAll();
    return caught;
  }

  TempDrive drive_{'J'};
  std::vector<TImageDocument*> documents_;
};
