#pragma once
// EPS files written and read on the fixture's drive: documents saved with
// the format's options (the plate files of a DCS save put in place as the
// save does), files read into new documents with the alerts answered and
// recorded, and the plain stand-ins of the operations the previews need
// (nearest sampling, a threshold, a palette of greys).
#include <string>
#include <vector>

#include "formats/TIFFStripCoding.h"
#include "formats/eps/EPSFormat.h"
#include "formats/postscript/OutputPictureServices.h"
#include "framework/documents/DocumentServices.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/imagedata/PlainGreyConversion.h"

class EPSDocumentFixture : public PostScriptDocumentFixture {
 protected:
  void SetUp() override {
    PostScriptDocumentFixture::SetUp();
    UsePlainGreyConversion();
    UsePlainOutputServices();
    InstallTIFFStripRoutines();
    GetEngineServiceHooks().showAlertChecked = [this](int16_t alert) {
      alerts_.push_back(alert);
      return answer_;
    };
  }
  void TearDown() override {
    GetOutputPictureServices() = OutputPictureServices{};
    GetDocumentServices().runAlert = nullptr;
    PostScriptDocumentFixture::TearDown();
  }

  static void UsePlainOutputServices() {
    OutputPictureServices& services = GetOutputPictureServices();
    services.resample = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& from,
                           const LongRect& to, bool) {
      const Samples in = Rows(*source, from);
      const int32_t sw = from.right - from.left, sh = from.bottom - from.top;
      const int32_t dw = to.right - to.left, dh = to.bottom - to.top;
      Samples out(size_t(dw * dh));
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x) out[size_t(y * dw + x)] = in[size_t((y * sh / dh) * sw + x * sw / dw)];
      SetRows(*destination, to, out);
    };
    services.grayToBitmap = [](const PlaneRef& gray, const PlaneRef& bits, const LongRect& from, const LongRect& to,
                               int16_t) {
      const Samples in = Rows(*gray, from);
      const int32_t sw = from.right - from.left, sh = from.bottom - from.top;
      const int32_t dw = to.right - to.left, dh = to.bottom - to.top, rowBytes = (dw + 7) / 8;
      Samples out(size_t(rowBytes * dh), 0);
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
          if (in[size_t((y * sh / dh) * sw + x * sw / dw)] < 128)
            out[size_t(y * rowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
      SetRows(*bits, to, out);
    };
    services.loadSystemPalette = [](ColorTable768& table) {
      for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i % 256);
    };
  }
  static EPSOptions Options(uint8_t preview, uint8_t encoding, uint8_t dcs = 0) {
    EPSOptions options;
    options.previewKind = preview;
    options.encoding = encoding;
    options.dcsMode = dcs;
    return options;
  }
  // Saves the document as the program's save does, AfterWrite included.
  CaughtFailure Save(TImageDocument* document, const EPSOptions& options, const std::string& name) {
    TEPSFormat format;
    format.SetOptions(options);
    Put(name, {});
    auto file = File(name, kPermissionReadWrite);
    CaughtFailure caught = CatchAnyFailure([&] {
      format.WriteFile(document, file.get());
      file->CloseAll();
      format.AfterWrite();
    });
    file->CloseAll();
    return caught;
  }
  // Reads the file into a new document with the format given (a new one
  // when none).
  CaughtFailure Open(const std::string& name, TImageDocument*& document, TFileFormat* format = nullptr) {
    TEPSFormat own;
    document = NewDocument();
    auto file = File(name);
    TFileFormat& reading = format != nullptr ? *format : own;
    const CaughtFailure caught = CatchAnyFailure([&] { reading.ReadFile(document, file.get()); });
    file->CloseAll();
    return caught;
  }
  std::string Text(const std::string& name) {
    const auto bytes = Get(name);
    return std::string(bytes.begin(), bytes.end());
  }

  std::vector<int16_t> alerts_;
  int answer_ = 1;
};
