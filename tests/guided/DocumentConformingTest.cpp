// What the guided interface makes of an opened photo: the product's own
// save format, 8-bit RGB, a layer in place of the plain background and a
// new untitled name; and the guided open, which brings a photo already
// open to the front instead of opening it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/FormatsStartup.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedOpen.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "appframe/DocumentOpening.h"
#include "plugins/acquire/AcquiringFlag.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;

// A baseline greyscale TIFF of h x w pixels, all of one level, uncompressed.
std::string WriteGreyTiff(const TempDrive& drive, const std::string& name, uint16_t h, uint16_t w, uint8_t level) {
  // The eight header bytes are the byte order mark II (low byte first), the number 42, and a
  // 32-bit offset of 8, which puts the tag directory straight after the header.
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Takes 32 bits so that put32 can pass either half. The casts keep only the low 16 bits, low
  // byte first, to agree with the II mark.
  auto put16 = [&](uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // Offset of the pixel data: header 8, entry count 2, nine entries of 12 bytes and the closing
  // offset of 4 make 122. The 9 must agree with the rows of the table below and with put16(9), or
  // tag 273 points at the wrong byte.
  const uint32_t pixels = 8 + 2 + 9 * 12 + 4;
  // Each row is tag, type (3 is 16-bit, 4 is 32-bit) and value, in ascending tag order as TIFF
  // requires. The zeros of 273 and 279 are never written: the loop puts the strip's offset and
  // byte count there, since h * w may not fit in 16 bits.
  const uint16_t tags[][3] = {{256, 3, w},   {257, 3, h}, {258, 3, 8}, {259, 3, 1},         {262, 3, 1},
                              {273, 4, 0},   {277, 3, 1}, {278, 3, h}, {279, 4, 0}};
  put16(9);
  for (const auto& tag : tags) {
    put16(tag[0]);
    put16(tag[1]);
    put32(1);
    // The value field is four bytes wide for both types. In low-byte-first order a 16-bit value
    // sits in the first two of them, so put32 serves every row.
    if (tag[0] == 273)
      put32(pixels);
    else if (tag[0] == 279)
      put32(uint32_t(h) * w);
    else
      put32(tag[2]);
  }
  // A next-directory offset of zero ends the chain. It also brings the file to 122 bytes, exactly
  // where the pixels must begin.
  put32(0);
  bytes.insert(bytes.end(), size_t(h) * w, level);
  // Built from iterators, because the bytes contain zeros and a C string would end at the first
  // one.
  drive.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
  return drive.Path(name);
}

TEST(DocumentConformingTest, AnOpenedGreyTiffBecomesAnUntitledLayeredRGBDocumentOfTheNativeFormat) {
  InstallFileFormats();
  TempDrive drive('D');
  const std::string path = WriteGreyTiff(drive, "grey.tif", 6, 4, 100);
  // Apart from the empty name, the starting values all fail the checks at the end, so a step that
  // never fills this in cannot pass unnoticed.
  struct Seen {
    ImageMode mode = kModeBitmap;
    int16_t depth = 0, format = -1, layers = 0;
    bool flat = true;
    std::string name;
    int32_t changes = 0;
    uint8_t red = 0;
  } seen;
  const int result = RunGuided("conform-tiff", {[&] {
    EXPECT_TRUE(GetDocumentServices().conformOpenedDocument) << "the program's start fills the conforming hook";
    FailureFrame frame;
    // A failed open is reported here with its error and message, and the run goes on to the next
    // step.
    if (!frame.Try([&] { OpenDocumentFromCommand(31568, 0, path); })) {
      ADD_FAILURE() << "open failed " << frame.Error() << " " << frame.Message();
      frame.Catch();
    }
    frame.Pop();
  },
                                                [&] {
                                                  TImageDocument* document = FirstDocument();
                                                  // ASSERT leaves only this lambda. The run continues,
                                                  // and the checks after it then fail on the untouched
                                                  // starting values.
                                                  ASSERT_NE(document, nullptr);
                                                  seen.mode = document->Mode();
                                                  seen.depth = document->Depth();
                                                  seen.format = document->OwnFormat()->RegistryIndex();
                                                  const TLayeredImage* image = document->GetLayeredImage();
                                                  seen.flat = image->HasNoLayers();
                                                  seen.layers = image->CountLayers();
                                                  CountedString name;
                                                  document->GetName(name);
                                                  seen.name = name.ToString();
                                                  seen.changes = document->GetChangeCount();
                                                  // The composite must be up to date before its
                                                  // channel is read. The photo is one even level, so
                                                  // any pixel inside the 6 x 4 area would serve.
                                                  document->EnsureComposite();
                                                  seen.red = document->GetCompositeChannelRef(0)->GetPixel(2, 2);
                                                }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen.mode, kModeRGB);
  EXPECT_EQ(seen.depth, 8);
  EXPECT_EQ(seen.format, 0);
  EXPECT_FALSE(seen.flat) << "the plain background stayed";
  EXPECT_EQ(seen.layers, 1);
  // The untitled name itself is not pinned down; it is enough that nothing of the file's name is
  // left in it.
  EXPECT_EQ(seen.name.find("grey"), std::string::npos) << seen.name;
  EXPECT_GE(seen.changes, 10000) << "an untitled document counts as changed";
  EXPECT_EQ(seen.red, 100);
}

// A native RGB file of `layers` layers of 2 x 2, each its own level.
std::string WriteLayeredNative(const TempDrive& drive, const std::string& name, int layers) {
  NativeFileBytes file;
  std::vector<LayerBytes> each;
  for (int i = 0; i < layers; ++i) {
    LayerBytes layer;
    layer.rect = {0, 0, 2, 2};
    layer.channels.push_back({-1, std::vector<uint8_t>(4, 255)});
    // All three colours of a layer share one level: 10, 30, 50 and so on, up to 130 for the
    // seventh. From the fourteenth layer the sum passes 255 and would wrap in the cast.
    for (int16_t c = 0; c < 3; ++c) layer.channels.push_back({c, std::vector<uint8_t>(4, uint8_t(10 + 20 * i))});
    each.push_back(layer);
  }
  file.layers = LayerSection(each);
  drive.WriteHostFile(name, file.Filled(9).Bytes());
  return drive.Path(name);
}

// What the opening leaves of each file: a native layered file keeps its
// format and title; a TIFF acquired is converted but keeps its title; seven
// layers are merged into one after alert 10014 and the photo made untitled.
TEST(DocumentConformingTest, NativeAndAcquiredDocumentsKeepTheirTitlesAndSevenLayersAreMergedAfterAnAlert) {
  InstallFileFormats();
  TempDrive drive('D');
  const std::string native = WriteLayeredNative(drive, "two layers.kqd", 2);
  const std::string seven = WriteLayeredNative(drive, "seven layers.kqd", 7);
  const std::string acquired = WriteGreyTiff(drive, "scan.tif", 4, 4, 60);
  struct Seen {
    std::string name;
    int16_t format = -1, layers = 0;
    ImageMode mode = kModeBitmap;
  };
  // Records the document, then closes it, so that FirstDocument finds the next file's photo in the
  // following round. Each opening therefore needs its own call before the next file is opened.
  const auto seeDocument = [](Seen& seen) {
    TImageDocument* document = FirstDocument();
    ASSERT_NE(document, nullptr);
    CountedString name;
    document->GetName(name);
    // The values go in by position and must follow the order in which Seen declares its members.
    seen = {name.ToString(), document->OwnFormat()->RegistryIndex(), document->GetLayeredImage()->CountLayers(),
            document->Mode()};
    // Resetting the count makes the document unchanged before it is closed; a converted one could
    // otherwise still count as changed.
    document->SetChangeCount(0);
    document->CloseAndFree();
  };
  Seen nativeSeen, acquiredSeen, sevenSeen;
  // Starts true, so the check for false passes only if the flag was really read after the opening.
  bool acquiringAfter = true;
  std::string alert;
  // The files are opened one after another, each with its own look. Only the seven-layer file
  // needs its alert answered first, with one empty step between the answer and the look.
  const int result = RunGuided(
      "conform-kept-titles",
      {[&] { OpenDocumentFromCommand(31568, 0, native); }, [&] { seeDocument(nativeSeen); },
       [&] {
         AcquiringFlag() = true;
         OpenDocumentFromCommand(31568, 0, acquired);
         acquiringAfter = AcquiringFlag();
       },
       [&] { seeDocument(acquiredSeen); }, [&] { OpenDocumentFromCommand(31568, 0, seven); },
       [&] { alert = AnswerAlert(); }, [] {}, [&] { seeDocument(sevenSeen); }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(nativeSeen.name, "two layers.kqd");
  EXPECT_EQ(nativeSeen.format, 0);
  EXPECT_EQ(nativeSeen.layers, 2);
  EXPECT_EQ(acquiredSeen.name, "scan.tif") << "an acquired photo is never made untitled";
  EXPECT_EQ(acquiredSeen.mode, kModeRGB);
  EXPECT_EQ(acquiredSeen.format, 0);
  EXPECT_EQ(acquiredSeen.layers, 1);
  EXPECT_FALSE(acquiringAfter) << "the acquiring flag is used once";
  EXPECT_NE(alert.find("its layers were merged into one"), std::string::npos) << "alert 10014: " << alert;
  EXPECT_EQ(sevenSeen.layers, 1);
  EXPECT_EQ(sevenSeen.name.find("seven"), std::string::npos) << sevenSeen.name;
}

TEST(DocumentConformingTest, TheGuidedOpenOfAPhotoAlreadyOpenBringsItToTheFront) {
  InstallFileFormats();
  TempDrive drive('D');
  const std::string path = WriteGreyTiff(drive, "photo.tif", 6, 4, 50);
  program_script::AnswerNewImage(20, 20);
  TImageDocument* photo = nullptr;
  TImageDocument* frontBefore = nullptr;
  TImageDocument* frontAfter = nullptr;
  int32_t documents = 0;
  const int result = RunGuided(
      "guided-open", {[&] {
                        // Opened as it stands, as a native document keeps its title.
                        DocumentServices& services = GetDocumentServices();
                        // The hook belongs to the shared services, so it is kept and put back
                        // after this one open. With it in place the TIFF would become untitled, as
                        // the first test shows, and lose its tie to photo.tif.
                        const auto conform = services.conformOpenedDocument;
                        services.conformOpenedDocument = nullptr;
                        OpenDocumentFromCommand(31568, 0, path);
                        services.conformOpenedDocument = conform;
                      },
                      [&] { photo = FirstDocument(); }, program_script::NewDocument(),
                      [&] {
                        // The new 20 x 20 document was made after the photo and should now be in
                        // front, which gives the guided open something to change.
                        frontBefore = GuideDocument();
                        auto* files = new TFileObjectList;
                        auto* file = gApplication->NewFileObject(20);
                        file->Init(0x00202020, 0, true, kResourceUnused, false, false);
                        file->SetName(path);
                        files->Append(file);
                        TGuidedOpenFilesCommand* command = NewGuidedOpenFilesCommand(files);
                        command->DoIt();
                        command->Free();
                      },
                      [&] {
                        frontAfter = GuideDocument();
                        documents = gApplication->Documents().GetSize();
                      }});
  EXPECT_EQ(result, 0);
  // Needed before the comparisons: if no photo was found, a null frontAfter would equal it and the
  // test would pass for nothing.
  ASSERT_NE(photo, nullptr);
  EXPECT_NE(frontBefore, photo) << "the new document was not in front";
  EXPECT_EQ(frontAfter, photo);
  // The photo and the new document make two; opening the file again would make three.
  EXPECT_EQ(documents, 2) << "the photo was opened a second time";
}

}  // namespace
