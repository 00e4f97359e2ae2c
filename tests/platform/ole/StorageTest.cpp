// Structured storage through its interfaces: compound files on disk and in
// memory, transacted and direct, with their elements' rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/ole/Storage.h"
#include "platform/user/Clipboard.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/EndedRuns.h"

namespace {

// Drives structured storage through its COM interfaces and checks results both in the open storage
// and in what reaches the disk or byte array. Small helpers write a stream, read it back, or open
// the file afresh, so a test can set pending changes against committed ones. File tests work in a
// temporary drive, where injected faults, a killed process and file permissions interrupt commits.
// Elements are opened exclusively, so each stream or storage has to be released before it is
// opened again, replaced or destroyed.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Without STGM_CREATE an existing element or file is not replaced: creating with this mode reports
// STG_E_FILEALREADYEXISTS.
constexpr DWORD kOpen = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::u16string Wide(const std::string& text) { return ProgramTextToWide(text); }

// An element of the same name is replaced, because kCreate carries STGM_CREATE. A failed ASSERT
// leaves this helper but not the calling test. The release at the end matters, as the stream could
// not be opened again while it is held.
void WriteStream(IStorage* storage, const char16_t* name, const std::string& bytes) {
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
  EXPECT_EQ(written, bytes.size());
  stream->Release();
}

// The stream's bytes, or "<missing>".
std::string ReadStream(IStorage* storage, const char16_t* name) {
  IStream* stream = nullptr;
  if (storage->OpenStream(name, nullptr, kRead, 0, &stream) != S_OK) return "<missing>";
  STATSTG stat;
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here; the size
  // is all that is needed.
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string bytes(size_t(stat.cbSize), 0);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  stream->Release();
  // Cut to what was really read, so a short read shows up as a shorter string instead of trailing
  // zeros.
  return bytes.substr(0, read);
}

// Opens the file a second time instead of using the test's own root, so it sees what has been
// committed to disk and not what is still pending. Tests call it while their transacted root is
// open.
std::string ReadFileStream(const std::u16string& path, const char16_t* name) {
  IStorage* storage = nullptr;
  if (StgOpenStorage(path.c_str(), nullptr, kRead, nullptr, 0, &storage) != S_OK) return "<no file>";
  std::string bytes = ReadStream(storage, name);
  storage->Release();
  return bytes;
}

TEST(StorageTest, ATransactedFileChangesOnlyWhenCommitted) {
  TempDrive drive('Q');
  const std::u16string path = Wide(drive.Path("doc.cfb"));
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate | STGM_TRANSACTED, 0, &root), S_OK);
  EXPECT_EQ(StgIsStorageFile(path.c_str()), S_OK) << "the file is made at once, empty";
  WriteStream(root, u"CONTENTS", "first");
  // The new stream exists in the open root's transaction only; the file on disk is still an empty
  // compound file.
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "<missing>");
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "first");

  // Changed again, then reverted: the stream open under it is cut off.
  IStream* open = nullptr;
  ASSERT_EQ(root->OpenStream(u"contents", nullptr, kOpen, 0, &open), S_OK) << "names without regard to case";
  ASSERT_EQ(open->Write("X", 1, nullptr), S_OK);
  EXPECT_EQ(root->Revert(), S_OK);
  EXPECT_EQ(open->Write("Y", 1, nullptr), STG_E_REVERTED);
  // Even a read of no bytes into no buffer reports the revert, so the state of the stream is what
  // decides the result.
  EXPECT_EQ(open->Read(nullptr, 0, nullptr), STG_E_REVERTED);
  open->Release();
  // Had the reverted write survived, its one byte at the start would have made this "Xirst".
  EXPECT_EQ(ReadStream(root, u"CONTENTS"), "first");

  // Released without a commit: the file keeps what was committed.
  WriteStream(root, u"Other", "lost");
  root->Release();
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "first");
  EXPECT_EQ(ReadFileStream(path, u"Other"), "<missing>");
}

TEST(StorageTest, ADirectFileKeepsItsChangesAndATransactedChildCommitsToItsParent) {
  TempDrive drive('Q');
  const std::u16string path = Wide(drive.Path("direct.cfb"));
  IStorage* root = nullptr;
  // No STGM_TRANSACTED, so the root is direct: what is written into it needs no Commit to last.
  ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, &root), S_OK);
  IStorage* child = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Object 1", kCreate | STGM_TRANSACTED, 0, 0, &child), S_OK);
  WriteStream(child, u"CONTENTS", "inside");
  EXPECT_EQ(root->DestroyElement(u"Object 1"), STG_E_ACCESSDENIED) << "open elements stay";
  IStorage* again = nullptr;
  // The name in other letters finds the same element, which is refused because the first child
  // still has it open.
  EXPECT_EQ(root->OpenStorage(u"OBJECT 1", nullptr, kOpen, nullptr, 0, &again), STG_E_ACCESSDENIED);
  child->Release();  // not committed
  // The storage itself was created in the direct root and is there, while the stream written under
  // the child's transaction is gone. It is opened without STGM_TRANSACTED this time; Commit on it
  // still answers S_OK.
  EXPECT_EQ(root->OpenStorage(u"Object 1", nullptr, kOpen, nullptr, 0, &child), S_OK);
  EXPECT_EQ(ReadStream(child, u"CONTENTS"), "<missing>");
  WriteStream(child, u"CONTENTS", "inside");
  ASSERT_EQ(child->Commit(STGC_DEFAULT), S_OK);
  child->Release();
  WriteStream(root, u"Plain", "direct");
  root->Release();

  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kRead, nullptr, 0, &root), S_OK);
  EXPECT_EQ(ReadStream(root, u"Plain"), "direct");
  ASSERT_EQ(root->OpenStorage(u"Object 1", nullptr, kRead, nullptr, 0, &child), S_OK);
  EXPECT_EQ(ReadStream(child, u"CONTENTS"), "inside");
  // The missing out pointer is reported ahead of the read-only mode: the same call with a pointer,
  // below, gets STG_E_ACCESSDENIED.
  EXPECT_EQ(child->CreateStream(u"x", kCreate, 0, 0, nullptr), STG_E_INVALIDPOINTER);
  IStream* stream = nullptr;
  EXPECT_EQ(child->CreateStream(u"x", kCreate, 0, 0, &stream), STG_E_ACCESSDENIED) << "read-only storage";
  child->Release();
  root->Release();
}

TEST(StorageTest, CreatingOverAnExistingFileTakesTheModeAsked) {
  TempDrive drive('Q');
  drive.WriteHostFile("plain.kqd", "native bytes");
  const std::u16string plain = Wide(drive.Path("plain.kqd"));
  IStorage* root = nullptr;
  // Neither STGM_CREATE nor STGM_CONVERT is given, so the existing file may not be touched.
  // Opening it reports the same code because it is not a compound file.
  EXPECT_EQ(StgCreateDocfile(plain.c_str(), kOpen, 0, &root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage(plain.c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgIsStorageFile(plain.c_str()), S_FALSE);

  // Converted: the bytes are the stream "CONTENTS"; the file is untouched
  // until a commit.
  ASSERT_EQ(StgCreateDocfile(plain.c_str(), kOpen | STGM_CONVERT | STGM_TRANSACTED, 0, &root), STG_S_CONVERTED);
  EXPECT_EQ(ReadStream(root, u"CONTENTS"), "native bytes");
  // Released without a commit, the conversion is dropped and the host file keeps its plain bytes.
  // The second conversion commits and makes the change real.
  root->Release();
  EXPECT_EQ(drive.ReadHostFile("plain.kqd"), "native bytes");
  ASSERT_EQ(StgCreateDocfile(plain.c_str(), kOpen | STGM_CONVERT | STGM_TRANSACTED, 0, &root), STG_S_CONVERTED);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  root->Release();
  EXPECT_EQ(StgIsStorageFile(plain.c_str()), S_OK);
  EXPECT_EQ(ReadFileStream(plain, u"CONTENTS"), "native bytes");
  // A compound file already is opened as it is.
  ASSERT_EQ(StgCreateDocfile(plain.c_str(), kOpen | STGM_CONVERT, 0, &root), S_OK);
  // The result was S_OK and not STG_S_CONVERTED. Converting a second time would have put the whole
  // compound file into "CONTENTS" instead of these bytes.
  EXPECT_EQ(ReadStream(root, u"CONTENTS"), "native bytes");
  root->Release();
  // STGM_CREATE starts afresh.
  ASSERT_EQ(StgCreateDocfile(plain.c_str(), kCreate, 0, &root), S_OK);
  EXPECT_EQ(ReadStream(root, u"CONTENTS"), "<missing>");
  root->Release();

  const std::u16string missing = Wide(drive.Path("missing.cfb"));
  EXPECT_EQ(StgOpenStorage(missing.c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_FILENOTFOUND);
  // A file that is not there is an error, whereas one that exists but is no compound file gives
  // S_FALSE, as above.
  EXPECT_EQ(StgIsStorageFile(missing.c_str()), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgCreateDocfile(nullptr, kCreate, 0, &root), STG_E_INVALIDNAME);
  // A new file cannot be made in read-only mode, and on the next line creating and converting
  // exclude each other.
  EXPECT_EQ(StgCreateDocfile(missing.c_str(), STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &root), STG_E_INVALIDFLAG);
  EXPECT_EQ(StgCreateDocfile(missing.c_str(), kCreate | STGM_CONVERT, 0, &root), STG_E_INVALIDFLAG);
  // The pointer still held the address of the storage released above, so this shows that the
  // failing calls clear it.
  EXPECT_EQ(root, nullptr);
}

TEST(StorageTest, AFailedCommitLeavesTheOldFile) {
  TempDrive drive('Q');
  const std::u16string path = Wide(drive.Path("kept.cfb"));
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate | STGM_TRANSACTED, 0, &root), S_OK);
  WriteStream(root, u"CONTENTS", "old");
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  const std::string before = drive.ReadHostFile("kept.cfb");
  // With 100000 bytes to write, a volume that fills up after 1000 stops the commit partway.
  WriteStream(root, u"CONTENTS", std::string(100000, 'n'));
  InjectFullVolumeAfter(1000);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
  ClearFileFaults();
  EXPECT_EQ(drive.ReadHostFile("kept.cfb"), before);
  // Here the new contents can be written and the step that puts them in place of the old file
  // fails, so the old file has to survive this too.
  InjectMoveFault(ERROR_ACCESS_DENIED);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
  ClearFileFaults();
  EXPECT_EQ(drive.ReadHostFile("kept.cfb"), before);
  // Nothing of the failed attempts is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.Host()), {}), 1);
  // Two failed commits have not used up the transaction; with the faults cleared the same changes
  // go through.
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK) << "the changes are still there to commit";
  root->Release();
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS").size(), 100000u);
}

// A commit replaces the file as a document save does: through a link the
// file it leads to, with the link kept; what a run killed at the commit's
// rename left goes with the next commit; a write-protected file is refused
// and stays as it was.
TEST(StorageTest, ACommitReplacesTheFileAsADocumentSaveDoes) {
  namespace fs = std::filesystem;
  TempDrive drive('Q');
  fs::create_directory(drive.Host("real"));
  // The link is made before its target exists, and the target is given relative to the link's own
  // directory. Creating the docfile through it has to make the file in "real".
  fs::create_symlink("real/linked.cfb", drive.Host("link.cfb"));
  const std::u16string path = Wide(drive.Path("link.cfb"));
  // Lists the directory the link leads to, where a leftover would lie. The iterator's order is
  // unspecified, so with two entries only their number is compared.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drive.Host("real"))) names.push_back(entry.path().filename());
    return names;
  };
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate | STGM_TRANSACTED, 0, &root), S_OK);
  WriteStream(root, u"CONTENTS", "first");
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  EXPECT_TRUE(fs::is_symlink(drive.Host("link.cfb")));
  EXPECT_EQ(entries(), std::vector<std::string>{"linked.cfb"});

  WriteStream(root, u"CONTENTS", "second");
  // The commit is cut down in a process of its own, so the root in this one keeps its pending
  // change and can commit it afterwards.
  InEndedProcess([&] {
    InjectKillAtMove();
    return root->Commit(STGC_DEFAULT) == S_OK;
  });
  // The old file and the leftover of the killed commit; reading through the link still gives the
  // old contents.
  EXPECT_EQ(entries().size(), 2u);
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "first");
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(entries(), std::vector<std::string>{"linked.cfb"});
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "second");

  WriteStream(root, u"CONTENTS", "third");
  fs::permissions(drive.Host("real/linked.cfb"), fs::perms::owner_read);
  // On a POSIX host a rename needs write permission on the directory and not on the file it
  // replaces, so the refusal has to come from looking at the file itself.
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
  EXPECT_EQ(ReadFileStream(path, u"CONTENTS"), "second");
  EXPECT_EQ(entries(), std::vector<std::string>{"linked.cfb"});
  fs::permissions(drive.Host("real/linked.cfb"), fs::perms::owner_all);
  root->Release();
}

TEST(StorageTest, ElementsFollowTheirRules) {
  ILockBytes* bytes = nullptr;
  // A null handle has the byte array allocate its own block, and TRUE has it free that block on
  // its last release.
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  // Of the names tried below, the last has 32 characters, one more than the 31 a directory entry
  // can hold besides its ending zero.
  IStream* stream = nullptr;
  // Names.
  for (const char16_t* bad : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"})
    EXPECT_EQ(root->CreateStream(bad, kCreate, 0, 0, &stream), STG_E_INVALIDNAME);
  // Modes: elements are exclusive, streams never transacted.
  EXPECT_EQ(root->CreateStream(u"s", STGM_CREATE | STGM_READWRITE | STGM_SHARE_DENY_WRITE, 0, 0, &stream),
            STG_E_INVALIDFLAG);
  EXPECT_EQ(root->CreateStream(u"s", kCreate | STGM_TRANSACTED, 0, 0, &stream), STG_E_INVALIDFLAG);
  WriteStream(root, u"Beta", "b");
  // The mode lacks STGM_CREATE, and "BETA" counts as the "Beta" just written.
  EXPECT_EQ(root->CreateStream(u"BETA", kOpen, 0, 0, &stream), STG_E_FILEALREADYEXISTS);
  WriteStream(root, u"Alpha", "aa");
  IStorage* storage = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Gamma", kCreate, 0, 0, &storage), S_OK);
  IStorage* replaced = nullptr;
  // STGM_CREATE would replace the element, but not while another pointer holds it open.
  EXPECT_EQ(root->CreateStorage(u"Gamma", kCreate, 0, 0, &replaced), STG_E_ACCESSDENIED) << "it is open";
  storage->Release();
  EXPECT_EQ(root->OpenStream(u"Gamma", nullptr, kOpen, 0, &stream), STG_E_FILENOTFOUND) << "a storage";
  EXPECT_EQ(root->OpenStream(u"Delta", nullptr, kOpen, 0, &stream), STG_E_FILENOTFOUND);
  // A write-only stream is not read.
  ASSERT_EQ(root->OpenStream(u"Alpha", nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
  char c = 0;
  EXPECT_EQ(stream->Read(&c, 1, nullptr), STG_E_ACCESSDENIED);
  stream->Release();

  // The clash is found without regard to case: "beta" is taken by "Beta".
  EXPECT_EQ(root->RenameElement(u"Alpha", u"beta"), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(root->RenameElement(u"Alpha", u"Zeta"), S_OK);
  EXPECT_EQ(root->DestroyElement(u"Beta"), S_OK);
  EXPECT_EQ(root->DestroyElement(u"Beta"), STG_E_FILENOTFOUND);
  ASSERT_EQ(root->SetClass(GUID{7, 8, 9, {}}), S_OK);
  CLSID clsid;
  ASSERT_EQ(ReadClassStg(root, &clsid), S_OK);
  EXPECT_EQ(clsid, (GUID{7, 8, 9, {}}));

  // The elements in name order (shorter names first), their kinds and sizes.
  IEnumSTATSTG* elements = nullptr;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, &elements), S_OK);
  STATSTG stats[4];
  ULONG fetched = 0;
  // Beta was destroyed and Alpha renamed, so two elements answer a request for four. Zeta with
  // four letters comes before Gamma with five, although G sorts before Z.
  EXPECT_EQ(elements->Next(4, stats, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(std::u16string(stats[0].pwcsName), u"Zeta");
  EXPECT_EQ(stats[0].type, STGTY_STREAM);
  EXPECT_EQ(stats[0].cbSize, 2u);
  EXPECT_EQ(std::u16string(stats[1].pwcsName), u"Gamma");
  EXPECT_EQ(stats[1].type, STGTY_STORAGE);
  // The enumerator allocated each name for the caller, who has to free it.
  for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(stats[i].pwcsName);
  elements->Release();

  // Copied into another storage, under the same names.
  ILockBytes* otherBytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &otherBytes), S_OK);
  IStorage* other = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(otherBytes, kCreate, 0, &other), S_OK);
  // No exclusions are given, so the streams, the nested storage and the class all go across.
  ASSERT_EQ(root->CopyTo(0, nullptr, nullptr, other), S_OK);
  EXPECT_EQ(ReadStream(other, u"Zeta"), "aa");
  ASSERT_EQ(ReadClassStg(other, &clsid), S_OK);
  EXPECT_EQ(clsid, (GUID{7, 8, 9, {}}));
  other->Release();
  otherBytes->Release();
  // The test's own reference on the byte array keeps its contents after the root is gone, which
  // lets the storage be opened from it again.
  root->Release();

  // The byte array holds the file: it opens again.
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRead, nullptr, 0, &root), S_OK);
  EXPECT_EQ(ReadStream(root, u"Zeta"), "aa");
  root->Release();
  bytes->Release();
}

TEST(StorageTest, TheUserTypeAndFormatReadBackFromCompObj) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), S_OK);
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kCreate, 0, &root), S_OK);
  const CLIPFORMAT registered = CLIPFORMAT(RegisterClipboardFormat("Velna Test Picture"));
  // A registered format, a predefined number and no format at all, the last with an empty type;
  // the first type also has a letter outside ASCII. Each round overwrites the record of the one
  // before.
  const std::pair<CLIPFORMAT, std::u16string> cases[] = {
      {registered, u"Velna Test \u00c9picture"}, {CLIPFORMAT(8), u"Bitmap"}, {CLIPFORMAT(0), u""}};
  for (const auto& [format, type] : cases) {
    ASSERT_EQ(WriteFmtUserTypeStg(root, format, type.c_str()), S_OK);
    // Starts at 1 so that the case with format 0 passes only if the call really writes the result.
    CLIPFORMAT readFormat = 1;
    LPOLESTR readType = nullptr;
    ASSERT_EQ(ReadFmtUserTypeStg(root, &readFormat, &readType), S_OK);
    EXPECT_EQ(readFormat, format);
    EXPECT_EQ(std::u16string(readType), type);
    CoTaskMemFree(readType);
  }
  // A stream cut short is refused.
  IStream* stream = nullptr;
  // The name begins with the character 1. The octal escape ends at the C, which a hexadecimal
  // escape would have swallowed as a digit.
  ASSERT_EQ(root->OpenStream(u"\1CompObj", nullptr, kOpen, 0, &stream), S_OK);
  stream->SetSize(30);
  // Released before the read, since the element is open exclusively until then.
  stream->Release();
  CLIPFORMAT format = 0;
  EXPECT_EQ(ReadFmtUserTypeStg(root, &format, nullptr), STG_E_READFAULT);
  root->Release();
  bytes->Release();
}

}  // namespace
