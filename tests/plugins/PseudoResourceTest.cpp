// Pseudo-resources: the per-document list, the suite modules reach it
// through, and the blocks 4000 on that carry it through a native file.
#include <gtest/gtest.h>

#include "formats/NativeFormat.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceLink.h"
#include "plugins/resources/PseudoResourceList.h"
#include "plugins/resources/PseudoResourceSuite.h"
#include "tests/formats/NativeFileBytes.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FileObject.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// Exercises typed pseudo-resources at three levels: the list alone, the procedures a module calls,
// and a trip through a native file. The fixture owns the handles that Block makes and disposes of
// them after the test, which works because a list stores copies. The suite procedures take no
// document argument; they act on whichever one SetPlugInTargetDocument named last, so a test sets
// that first. File tests write or assemble bytes on a temporary drive, read them into a new
// document, and compare the contents by type and number.
class PseudoResourceTest : public CommandTest {
 protected:
  // The target document is state shared beyond the fixture, so it is cleared before anything is
  // disposed of; otherwise the next test could start with this one's document as target.
  void TearDown() override {
    SetPlugInTargetDocument(nullptr);
    for (MemoryHandle handle : handles_) DisposeMemoryHandle(handle);
    CommandTest::TearDown();
  }
  // The returned handle stays the fixture's: callers may pass it to a list or procedure but must
  // not dispose of it, or TearDown would do so a second time. An empty string gives a handle of
  // size 0 with nothing copied into it.
  MemoryHandle Block(const std::string& bytes) {
    MemoryHandle handle = NewMemoryHandle(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(handle), bytes.data(), bytes.size());
    handles_.push_back(handle);
    return handle;
  }
  // Takes the length from the handle's logical size, not from a terminating zero. A null handle
  // becomes "(none)", so a missing resource shows up as a readable mismatch instead of a crash.
  static std::string Text(MemoryHandle handle) {
    return handle == nullptr ? "(none)" : std::string(HandleData<char>(handle), size_t(GetHandleLogicalSize(handle)));
  }
  // Numbers run from 1 to Count inclusive. A hole in the numbering would appear as "(none)" in the
  // result.
  static std::vector<std::string> Texts(const PseudoResourceList& list, FourCharCode type) {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= list.Count(type); ++i) out.push_back(Text(list.Get(type, i)));
    return out;
  }

  // The document through a native file and back.
  TImageDocument* ThroughNativeFile(TImageDocument* document) {
    auto file = NewOpenFileObject(kNativeFileType, FourCC("VXUT"), true, kResourceUnused, false, false);
    file->SetName(drive_.Path("pseudo.kqd"));
    file->SetPermissions(kPermissionExclusive, kPermissionExclusive);
    EXPECT_EQ(file->Create(), 0);
    EXPECT_EQ(file->Open(), 0);
    TNativeFormat writer(TNativeFormat::Kind::kProduct);
    // Estimate and write share one catch, so a failure raised by either is reported here as a
    // failed expectation.
    EXPECT_FALSE(CatchAnyFailure([&] {
                   writer.EstimateWriteSize(document);
                   writer.WriteFile(document, file.get());
                 }).raised);
    // Closed before the bytes are fetched from the host side, so that the copy is taken from a
    // finished file.
    file->CloseAll();
    return Open(drive_.ReadHostFile("pseudo.kqd"));
  }
  // Also serves tests that assemble a file by hand. The expectations here are not fatal: after a
  // failed read the document is still returned, possibly incomplete, so callers assert on its list
  // before using it.
  TImageDocument* Open(const std::string& bytes) {
    drive_.WriteHostFile("in.kqd", bytes);
    auto file = NewOpenFileObject(kNativeFileType, 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path("in.kqd"));
    EXPECT_EQ(file->Open(), 0);
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    // Recorded before the read, so the fixture keeps hold of the document even if reading raises.
    documents_.push_back(document);
    TNativeFormat reader(TNativeFormat::Kind::kProduct);
    const CaughtFailure caught = CatchAnyFailure([&] {
      reader.ReadFile(document, file.get());
      reader.AfterRead();
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    file->CloseAll();
    return document;
  }

  std::vector<MemoryHandle> handles_;
  TempDrive drive_{'Q'};
  TPseudoResourceLink link_;
};

TEST_F(PseudoResourceTest, TheListKeepsCopiesNumberedByType) {
  PseudoResourceList list;
  const FourCharCode a = FourCC("AAAA"), b = FourCC("BBBB");
  MemoryHandle mine = Block("one");
  list.Add(a, mine);
  list.Add(a, Block("two"));
  list.Add(b, Block("bee"));
  list.Add(a, Block("three"));
  EXPECT_EQ(list.Total(), 4);
  ASSERT_NE(list.Get(a, 1), mine);
  HandleData(mine)[0] = 'X';  // the module's handle, not the list's
  EXPECT_EQ(Texts(list, a), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(list.Get(a, 4), nullptr);
  EXPECT_EQ(list.Get(a, 0), nullptr);
  EXPECT_EQ(list.Get(FourCC("none"), 1), nullptr);

  // Removing number 1 moves "two" from 2 to 1 and "three" from 3 to 2, so a number is valid only
  // until the next delete of its type.
  list.Delete(a, 1);
  EXPECT_EQ(Texts(list, a), (std::vector<std::string>{"two", "three"})) << "renumbered";
  list.Delete(a, 9);  // nothing
  list.Delete(b, 1);
  EXPECT_EQ(list.Count(b), 0);
  EXPECT_EQ(list.Types().size(), 1u) << "an emptied type goes";
  // Four were added, one was deleted from each type, and the delete of number 9 changed nothing: 4
  // - 2 = 2.
  EXPECT_EQ(list.Total(), 2);

  const auto copy = BuildPseudoResourceList(list);
  EXPECT_EQ(Texts(*copy, a), Texts(list, a));
  // Equal contents under different handles: the built list has its own blocks and does not share
  // those of its source.
  EXPECT_NE(copy->Get(a, 1), list.Get(a, 1));
}

TEST_F(PseudoResourceTest, TheListHoldsAThousandAtMost) {
  PseudoResourceList list;
  MemoryHandle small = Block("x");
  // One handle can be added over and over because each add makes its own copy.
  for (int i = 0; i < kMostPseudoResources; ++i) list.Add(FourCC("many"), small);
  // The limit applies to the whole list, not to each type: "more" has no entries yet and is still
  // refused.
  EXPECT_FAILURE(kMemFullErr, list.Add(FourCC("more"), small));
  EXPECT_EQ(list.Total(), kMostPseudoResources);
  // The refused add must not leave an empty "more" type behind.
  EXPECT_EQ(list.Types().size(), 1u);
}

TEST_F(PseudoResourceTest, TheSuiteWorksOnTheCurrentDocument) {
  SetUpPlugInSuites();
  // Procedures are numbered from 1, in the order count, get, delete, add. The casts are unchecked,
  // so a change in that order would call a function through the wrong signature.
  auto count = reinterpret_cast<pseudo_resource_suite::Count>(PseudoResourceSuite().Procedure(1));
  auto get = reinterpret_cast<pseudo_resource_suite::Get>(PseudoResourceSuite().Procedure(2));
  auto remove = reinterpret_cast<pseudo_resource_suite::Delete>(PseudoResourceSuite().Procedure(3));
  auto add = reinterpret_cast<pseudo_resource_suite::Add>(PseudoResourceSuite().Procedure(4));
  const FourCharCode type = FourCC("sett");

  SetPlugInTargetDocument(nullptr);
  EXPECT_EQ(add(type, Block("lost")), 0) << "no document: answered 0, nothing kept";
  EXPECT_EQ(count(type), 0);
  EXPECT_EQ(get(type, 1), nullptr);
  // There is no result to test; the point is that deleting without a target document simply
  // returns.
  remove(type, 1);

  TImageDocument* document = Document(2, 2, false);
  SetPlugInTargetDocument(document);
  EXPECT_EQ(document->PseudoResources(), nullptr);
  EXPECT_EQ(add(type, Block("first")), 0);
  EXPECT_EQ(add(type, Block("second")), 0);
  ASSERT_NE(document->PseudoResources(), nullptr) << "made by the first add";
  EXPECT_EQ(count(type), 2);
  EXPECT_EQ(Text(get(type, 2)), "second");
  remove(type, 1);
  EXPECT_EQ(Text(get(type, 1)), "second");
  // Starts from the one resource left after the delete, so the loop brings the total exactly to
  // the limit and the next add is one over.
  for (int i = document->PseudoResources()->Total(); i < kMostPseudoResources; ++i) add(type, Block("x"));
  // The list raises this failure, while the procedure hands it back to the module as a return
  // value.
  EXPECT_EQ(add(type, Block("one too many")), kMemFullErr);
}

TEST_F(PseudoResourceTest, ResourcesTravelAsBlocksFrom4000InOrder) {
  TImageDocument* document = Document(2, 2, false);
  PseudoResourceList* list = DocumentPseudoResources(*document, true);
  // The types are added interleaved, but the file groups them: a1, a2, then b1, which therefore
  // takes block 4002 although it was added second.
  list->Add(FourCC("AAAA"), Block("a1"));
  list->Add(FourCC("BBBB"), Block("b1"));
  list->Add(FourCC("AAAA"), Block("a2"));
  TImageDocument* read = ThroughNativeFile(document);
  ASSERT_NE(read->PseudoResources(), nullptr);
  const PseudoResourceList& back = *read->PseudoResources();
  EXPECT_EQ(Texts(back, FourCC("AAAA")), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(Texts(back, FourCC("BBBB")), std::vector<std::string>{"b1"});
  // The A resources came first (blocks 4000 and 4001), so A is the first type.
  EXPECT_EQ(back.Types().front()->Type(), FourCC("AAAA"));
}

TEST_F(PseudoResourceTest, ReadingStopsAtTheFirstMissingBlock) {
  // A block's data is four type bytes followed by the resource's contents. Block 4001 below
  // bypasses this helper because its three bytes are too few to hold even the type.
  auto block = [](int16_t id, const std::string& type, const std::string& bytes) {
    std::vector<uint8_t> data(type.rbegin(), type.rend());  // the type, little-endian
    data.insert(data.end(), bytes.begin(), bytes.end());
    return ResourceBlock(id, data);
  };
  NativeFileBytes file;
  file.resources = Joined({block(4000, "AAAA", "one"), ResourceBlock(4001, {1, 2, 3}), block(4002, "AAAA", "two"),
                           block(4004, "AAAA", "after the gap")});
  file.Filled(0);
  TImageDocument* read = Open(file.Bytes());
  ASSERT_NE(read->PseudoResources(), nullptr);
  // 4001 has 3 bytes: passed over; 4003 is missing: 4004 is never read.
  EXPECT_EQ(Texts(*read->PseudoResources(), FourCC("AAAA")), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
