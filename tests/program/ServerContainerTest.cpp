// The program as a document server, driven in process by a test container as
// a word processor would drive it: objects inserted, shown, titled after the
// container, saved into their storages and loaded again, opened and saved by
// file name, and the program ending with the last object of a run started to
// serve them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/FormatsStartup.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Menu.h"
#include "appframe/ServerClassFactory.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/TestContainer.h"

namespace {

using namespace program_script;
using namespace test_container;

// Each test gives RunScript a list of steps to run inside the live program, started with this
// switch. A later step relies on what earlier ones left behind: objects inserted in one step are
// looked at, saved and removed in the next ones. Site stands for the container: it holds the
// object and its storage and counts the calls made back to it. The helpers read the program
// through its document list and menu, or read a compound file back from the temporary drive. What
// a step sees is copied into locals of the test, so that it can be checked once the run has ended.
constexpr const char* kEmbedding = "-Embedding";

std::string Name(TBaseDocument* document) {
  CountedString name;
  if (document != nullptr) document->GetName(name);
  return name.ToString();
}

std::string MenuItem(UINT command) {
  char text[256] = {};
  return GetMenuString(GetMenu(GetFrameWindow()), command, text, sizeof text, MF_BYCOMMAND) > 0 ? text : "<none>";
}

// The index counts from 1: DocumentAt(2) is the second document. The result is null when no
// application runs, when the list is shorter than the index, or when the entry is of another type.
TImageDocument* DocumentAt(int32_t index) {
  if (gApplication == nullptr || gApplication->Documents().GetSize() < index) return nullptr;
  return dynamic_cast<TImageDocument*>(gApplication->Documents().At(index));
}

// The stream "CONTENTS" of a compound file.
std::string Contents(const std::u16string& file) {
  IStorage* storage = nullptr;
  // Exclusive sharing means the file opens only when nobody else holds it, so the tests call this
  // after the run. A failure gives a readable marker that can't match the expected first bytes.
  if (StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage) != S_OK)
    return "<no file>";
  IStream* stream = nullptr;
  std::string bytes = "<no CONTENTS>";
  if (storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
    STATSTG stat;
    // STATFLAG_NONAME leaves out the stream's name, which the caller would otherwise have to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes.assign(size_t(stat.cbSize), 0);
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    stream->Release();
  }
  storage->Release();
  return bytes;
}

// Whether the document shows the test pattern at a few of its pixels.
bool HoldsPattern(TImageDocument* document) {
  // The loop below indexes three planes, so a document with fewer channels fails here first.
  if (document == nullptr || document->GetStoredChannelCount() < 3) return false;
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const LongRect bounds = document->BoundsRef();
  for (int c = 0; c < 3; ++c) {
    std::vector<uint8_t> row(size_t(bounds.right - bounds.left));
    // A picture 20 high and 30 wide is read at rows 0, 7 and 19 and columns 0, 5 and 29. It needs
    // at least 8 rows and 6 columns, with its origin at 0, for these positions to lie inside it.
    for (int32_t v : {0, 7, bounds.bottom - 1}) {
      CopyPlaneRowsOut(*planes[c], LongRect{v, bounds.left, v + 1, bounds.right}, row.data(), int32_t(row.size()));
      for (int32_t h : {0, 5, bounds.right - 1})
        if (row[size_t(h)] != PatternSample(c, v, h)) return false;
    }
  }
  return true;
}

TEST(ServerContainerTest, ObjectsAreTitledAfterTheContainerAndTheLastOneEndsAnEmbeddingRun) {
  TempDrive drive('T');
  InstallFileFormats();
  const std::u16string first = ProgramTextToWide(drive.Path("first.doc"));
  const std::u16string second = ProgramTextToWide(drive.Path("second.doc"));
  Site one, two;
  IPersistStorage* persist = nullptr;
  std::string firstTitle, secondTitle, update, close, exit, save;
  bool stillServing = false, revoked = false, ranAfterTheLast = false;
  // The steps capture the locals above by reference, which is why those are declared before the
  // run and outlive it.
  const int result = RunScript(
      "server-container",
      {[&] {
         AnswerNewImage(120, 200);
         // A failed ASSERT returns from this step's lambda only, not from the test.
         ASSERT_EQ(Insert(one, first, u"Doc1"), S_OK);
         // This reference is kept through several steps and released just before the object is
         // removed.
         persist = Ask<IPersistStorage>(one.object, IID_IPersistStorage);
         EXPECT_EQ(persist->InitNew(one.storage), E_UNEXPECTED);
         EXPECT_EQ(one.object->DoVerb(OLEIVERB_OPEN, nullptr, &one, 0, nullptr, nullptr), S_OK);
       },
       [&] {
         TImageDocument* document = FirstDocument();
         ASSERT_NE(document, nullptr);
         firstTitle = Name(document);
         // The menu texts depend on the documents open, so the menus are set up before they are
         // read.
         gApplication->SetupMenus();
         update = MenuItem(430);
         close = MenuItem(431);
         exit = MenuItem(436);
         save = MenuItem(30);
         EXPECT_GE(one.shows, 1);
         EXPECT_GE(one.windowShown, 1);
         EXPECT_EQ(one.locks, 1) << "the container is kept running";
         ASSERT_EQ(Insert(two, second, u"Doc1"), S_OK);
         EXPECT_EQ(two.object->DoVerb(OLEIVERB_OPEN, nullptr, &two, 0, nullptr, nullptr), S_OK);
       },
       [&] {
         secondTitle = Name(DocumentAt(2));
         // For a person to look at: the frame with both served documents.
         DrawAtIdle();
         SaveScreen("server-container-two-objects");
         // Save's key on the front (second) document asks its container to
         // save it: the document has no file of its own.
         SendMessage(GetFrameWindow(), WM_COMMAND, 30, 0);
         EXPECT_EQ(two.saveRequests, 1);
         EXPECT_EQ(two.lastSave, S_OK);
         // The first document with a picture, saved into its storage.
         FillPattern(FirstDocument());
         // S_OK means changed and S_FALSE unchanged. Both are success codes, so they are compared
         // exactly.
         EXPECT_EQ(persist->IsDirty(), S_OK);
         EXPECT_EQ(one.SaveObject(), S_OK);
         EXPECT_EQ(persist->IsDirty(), S_FALSE) << "saved";
         EXPECT_EQ(one.saves, 1) << "SaveCompleted tells the sinks";
         EXPECT_GE(one.dataChanges, 1);
         // The null storage is refused without starting a save, as the Save after it still
         // succeeds.
         EXPECT_EQ(persist->Save(nullptr, FALSE), E_POINTER);
         ASSERT_EQ(persist->Save(one.storage, TRUE), S_OK);
         EXPECT_EQ(persist->Save(one.storage, TRUE), E_UNEXPECTED) << "no second save before SaveCompleted";
         // Null is right here because the save went to the object's own storage, which it goes on
         // using.
         EXPECT_EQ(persist->SaveCompleted(nullptr), S_OK);
         // The picture the container's cache asks for.
         IDataObject* data = Ask<IDataObject>(one.object, IID_IDataObject);
         const FORMATETC dib{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
         STGMEDIUM medium;
         ASSERT_EQ(data->GetData(&dib, &medium), S_OK);
         const auto* header = static_cast<const uint8_t*>(GlobalLock(medium.handle));
         // Width and height start at bytes 4 and 8 of the header, low byte first. Both are under
         // 256, so one byte of each is enough.
         EXPECT_EQ(header[4], 200);
         EXPECT_EQ(header[8], 120);
         // Pixel (0, 5) of the top row is the last row of the bottom-up DIB.
         const size_t rowBytes = (200 * 3 + 3) & ~size_t(3);
         // A row takes 600 bytes, already a multiple of 4, so the top row starts after the 40-byte
         // header and 119 rows, at 71440.
         const uint8_t* top = header + 40 + 119 * rowBytes;
         // DIB pixels are stored blue, green, red, so channel 0 is at offset 2 and channel 1 at
         // offset 1.
         EXPECT_EQ(top[5 * 3 + 2], PatternSample(0, 0, 5));
         EXPECT_EQ(top[5 * 3 + 1], PatternSample(1, 0, 5));
         GlobalUnlock(medium.handle);
         ReleaseStgMedium(&medium);
         const FORMATETC picture{CLIPFORMAT(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
         ASSERT_EQ(data->GetData(&picture, &medium), S_OK);
         EXPECT_NE(static_cast<METAFILEPICT*>(GlobalLock(medium.handle))->hMF, nullptr);
         GlobalUnlock(medium.handle);
         // For this kind of medium the release frees the metafile as well as the memory block that
         // holds its handle.
         ReleaseStgMedium(&medium);
         data->Release();
         SIZEL extent{};
         ASSERT_EQ(one.object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
         // HIMETRIC has 2540 units to the inch. At 96 pixels per inch, 200 pixels are 5291.67
         // units, rounded to 5292, and 120 pixels are exactly 3175.
         EXPECT_EQ(extent.cx, 5292) << "200 pixels in HIMETRIC";
         EXPECT_EQ(extent.cy, 3175);
       },
       [&] {
         // The second object goes without being saved; the first serves on.
         const int asked = two.saveRequests;
         Remove(two, OLECLOSE_NOSAVE);
         EXPECT_EQ(two.saveRequests, asked) << "closed without a save";
         // Sampled between the two removals, while one object is still being served.
         stillServing = ServerClassObjectRegistered();
         persist->Release();
         Remove(one, OLECLOSE_SAVEIFDIRTY);
         // Read in the same step as the removal, because no later step is expected to run.
         revoked = !ServerClassObjectRegistered();
       },
       [&] { ranAfterTheLast = true; }},
      kEmbedding);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(firstTitle, "Lumicrafter Image 1 in Doc1");
  EXPECT_EQ(secondTitle, "Lumicrafter Image 2 in Doc1");
  EXPECT_EQ(update, "&Update");
  // The text after the tab is the shortcut. Without a tab, find gives npos and the whole text is
  // compared.
  EXPECT_EQ(close.substr(0, close.find('\t')), "&Close and Return to Doc1");
  EXPECT_EQ(exit.substr(0, exit.find('\t')), "E&xit and Return to Writer");
  EXPECT_EQ(save, "<none>") << "Save became Update";
  EXPECT_TRUE(stillServing);
  EXPECT_TRUE(revoked);
  EXPECT_FALSE(ranAfterTheLast) << "the program ended with its last object";
  EXPECT_EQ(Contents(first).substr(0, 4), "8BTG");
}

TEST(ServerContainerTest, ObjectsLoadFromTheirStoragesAndFilesOpenByName) {
  TempDrive drive('T');
  InstallFileFormats();
  const std::u16string stored = ProgramTextToWide(drive.Path("stored.doc"));
  const std::u16string empty = ProgramTextToWide(drive.Path("empty.doc"));
  // The two escaped bytes are one UTF-8 letter outside ASCII, so the name must survive conversion
  // to wide text and back into the title.
  const std::string byName = drive.Path("by name \xc3\xa9.kqd");
  Site one, two, three;
  bool loaded = false, opened = false, keptRunning = false, ranToTheEnd = false;
  std::string openedTitle, byNameContents, embedSource;
  const int result = RunScript(
      "server-load",
      {[&] {
         // A document the person made: the program serves on when the
         // objects are gone.
         AnswerNewImage(20, 30);
         // Posted rather than sent, so the step returns before the command is handled.
         PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
       },
       [&] {
         ASSERT_EQ(Insert(one, stored, u"Doc2"), S_OK);
         ASSERT_EQ(one.object->DoVerb(OLEIVERB_SHOW, nullptr, &one, 0, nullptr, nullptr), S_OK);
         EXPECT_EQ(gApplication->Documents().GetSize(), 1) << "SHOW makes no document";
         ASSERT_EQ(one.object->DoVerb(OLEIVERB_OPEN, nullptr, &one, 0, nullptr, nullptr), S_OK);
       },
       [&] {
         // The person's own document is the first in the list, so the object's is the second.
         FillPattern(DocumentAt(2));
         EXPECT_EQ(one.SaveObject(), S_OK);
         // "Embed Source": the whole object into another storage.
         ILockBytes* bytes = nullptr;
         // TRUE ties the memory block to the lock bytes, which free it on their last release. The
         // storage built on them is therefore released first.
         CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
         IStorage* storage = nullptr;
         StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
         IDataObject* data = Ask<IDataObject>(one.object, IID_IDataObject);
         const FORMATETC source{CLIPFORMAT(RegisterClipboardFormat("Embed Source")), nullptr, DVASPECT_CONTENT, -1,
                                TYMED_ISTORAGE};
         STGMEDIUM medium;
         // GetDataHere writes into a medium the caller supplies, so the storage is set beforehand
         // and stays the test's to release.
         medium.pstg = storage;
         EXPECT_EQ(data->GetDataHere(&source, &medium), S_OK);
         IStream* stream = nullptr;
         if (storage->OpenStream(u"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
           char head[4] = {};
           stream->Read(head, 4, nullptr);
           embedSource.assign(head, 4);
           stream->Release();
         }
         data->Release();
         storage->Release();
         bytes->Release();
         // By file name: a compound file whose "CONTENTS" holds the document.
         IPersistFile* file = Ask<IPersistFile>(one.object, IID_IPersistFile);
         EXPECT_EQ(file->Save(ProgramTextToWide(byName).c_str(), TRUE), S_OK);
         file->Release();
         Remove(one, OLECLOSE_NOSAVE);
       },
       [&] {
         // Loaded from the storage: the document as it was saved.
         one.object = CreateObject();
         ASSERT_NE(one.object, nullptr);
         // The exclusive open succeeds only if removing the object in the step before let go of
         // this file.
         ASSERT_EQ(StgOpenStorage(stored.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                                  nullptr, 0, &one.storage),
                   S_OK);
         IPersistStorage* persist = Ask<IPersistStorage>(one.object, IID_IPersistStorage);
         EXPECT_EQ(persist->Load(one.storage), S_OK);
         persist->Release();
         loaded = HoldsPattern(DocumentAt(2));
         // A storage without "CONTENTS" is refused.
         two.object = CreateObject();
         StgCreateDocfile(empty.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &two.storage);
         persist = Ask<IPersistStorage>(two.object, IID_IPersistStorage);
         // The storage is valid but newly created, so it has no stream to load from.
         EXPECT_EQ(persist->Load(two.storage), STG_E_READFAULT);
         persist->Release();
         Remove(two, OLECLOSE_NOSAVE);
         // The file saved by name opens by name, titled with it.
         three.object = CreateObject();
         IPersistFile* file = Ask<IPersistFile>(three.object, IID_IPersistFile);
         EXPECT_EQ(file->Load(ProgramTextToWide(byName).c_str(), 0), S_OK);
         file->Release();
         // Third in the list, after the person's document and the one loaded from storage: the
         // refused load left no document behind.
         TImageDocument* document = DocumentAt(3);
         opened = HoldsPattern(document);
         openedTitle = Name(document);
       },
       [&] {
         Remove(three, OLECLOSE_NOSAVE);
         Remove(one, OLECLOSE_NOSAVE);
         // Both objects are gone, yet the person's document keeps the program serving, unlike in
         // the test above.
         keptRunning = ServerClassObjectRegistered();
       },
       [&] { ranToTheEnd = true; }},
      kEmbedding);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(embedSource, "8BTG");
  // StgIsStorageFile answers S_FALSE for a file that isn't a compound file, so only S_OK will do.
  EXPECT_EQ(StgIsStorageFile(ProgramTextToWide(byName).c_str()), S_OK);
  EXPECT_EQ(Contents(ProgramTextToWide(byName)).substr(0, 4), "8BTG");
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(opened);
  EXPECT_EQ(openedTitle, "by name \xc3\xa9.kqd");
  EXPECT_TRUE(keptRunning);
  EXPECT_TRUE(ranToTheEnd);
}

}  // namespace
