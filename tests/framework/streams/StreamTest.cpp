/*
 * Checks that typed readers and writers turn numbers, strings and hex text into the right bytes
 * over memory handles, files and a printer. The handle and file tests mostly build a backing
 * store, get a reader or writer from a factory, move data through it and compare the raw bytes
 * left behind. The stream does not own its backing store: it is freed first, and the handle is
 * disposed or the file closed afterwards. The file tests run both with and without the background
 * worker, which depends on a process-wide flag that each test saves and puts back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/streams/FileWorker.h"
#include "framework/streams/Stream.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamFile.h"
#include "framework/streams/StreamHandle.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/Thread.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileObject.h"
#include "toolbox/IniFlags.h"
#include "toolbox/ResourceModules.h"

namespace {

// The caller owns the handle and must dispose it. A plain literal passed here ends at its first
// zero byte, so data holding zeros needs a std::string with an explicit length.
MemoryHandle HandleWith(const std::string& bytes) {
  MemoryHandle h = NewMemoryHandle(int32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
  return h;
}

// Copies by count, not up to a terminator, so zero bytes inside the data are kept and compared.
std::string BytesOf(MemoryHandle h, int32_t size) { return std::string(HandleData<char>(h), size_t(size)); }

}  // namespace

TEST(Streams, ByteOrderOfReaderAndWriter) {
  MemoryHandle h = HandleWith("\x12\x34\x12\x34\x56\x78");
  TStreamReader* reader = NewHandleReadStream(h);
  EXPECT_EQ(reader->ReadShort(), 0x1234);
  // SetByteOrder returns the order it replaces, which shows that a new reader starts big-endian.
  // The change affects later reads only: bytes 12 34 now give 0x3412.
  EXPECT_EQ(reader->SetByteOrder(kLittleEndian), kBigEndian);
  EXPECT_EQ(reader->ReadShort(), 0x3412);
  EXPECT_EQ(reader->ReadShort(), 0x7856);
  reader->SetPosition(0);
  reader->SetByteOrder(7);  // anything but 1 is big-endian
  EXPECT_EQ(reader->ReadLong(), 0x12341234);
  reader->Free();

  MemoryHandle out = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(out);
  writer->WriteShort(0x1234);
  writer->SetByteOrder(kLittleEndian);
  writer->WriteShort(0x1234);
  writer->WriteLong(0x01020304);
  writer->WriteRect(ShortRect{1, 2, 3, 4});
  // 2 + 2 + 4 + 8 bytes. Only the first short went out big-endian; the rectangle's four shorts
  // follow the little-endian order as well.
  EXPECT_EQ(writer->GetLength(), 16);
  writer->Free();
  EXPECT_EQ(BytesOf(out, 16), std::string("\x12\x34\x34\x12\x04\x03\x02\x01\x01\x00\x02\x00\x03\x00\x04\x00", 16));
  DisposeMemoryHandle(out);
  DisposeMemoryHandle(h);
}

TEST(Streams, FixedWidthCountedStrings) {
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(h);
  writer->WritePString("abc", 0);
  // Width 0 stores the length byte and the text alone, 1 + 3 = 4. A width of 8 takes 1 + 8 = 9
  // whatever the text, which gives 13 below.
  EXPECT_EQ(writer->GetLength(), 4);
  writer->WritePString("abc", 8);
  EXPECT_EQ(writer->GetLength(), 13);
  writer->WritePString("abcdefghij", 4);  // cut to the width
  writer->Free();
  // The literals are split after each length byte because a, b and c are hex digits and would
  // otherwise be taken into the \x escape.
  EXPECT_EQ(BytesOf(h, 18), std::string("\x03" "abc" "\x03" "abc\0\0\0\0\0" "\x04" "abcd", 18));

  TStreamReader* reader = NewHandleReadStream(h);
  // Room for a length byte, the longest counted text of 255 and a closing zero.
  uint8_t text[257];
  reader->ReadPString(text, 0);
  // The fifth byte is a zero added by the reader: in the handle, the next string's length byte 3
  // stands there.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 5), std::string("\x03" "abc\0", 5));
  reader->ReadPString(text, 8);
  EXPECT_EQ(text[0], 3);
  EXPECT_EQ(reader->GetPosition(), 13);
  reader->ReadPString(text, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text) + 1), "abcd");
  reader->Free();
  DisposeMemoryHandle(h);
}

TEST(Streams, ClampedReadsAndBooleans) {
  MemoryHandle h = HandleWith(std::string("\x00\x14\xFF\xFF\xFF\xF0\x05", 7));
  TStreamReader* reader = NewHandleReadStream(h);
  // 0x0014 is 20 and is cut to 10; 0xFFFFFFF0 is -16 and is raised to -5; the byte 5 reads as the
  // boolean 1.
  EXPECT_EQ(reader->ReadShortClamped(0, 10), 10);
  EXPECT_EQ(reader->ReadLongClamped(-5, 5), -5);
  EXPECT_EQ(reader->ReadBoolean(), 1);
  EXPECT_FAILURE(kEofErr, reader->ReadByte());  // past the end of the handle
  reader->Free();
  DisposeMemoryHandle(h);
}

TEST(Streams, HandleStreamGrowth) {
  MemoryHandle h = NewMemoryHandle(0);
  THandleStreamObject* exact = new THandleStreamObject;
  exact->OpenOn(h, 0);
  exact->Write("0123456789", 10);
  EXPECT_EQ(GetHandleLogicalSize(h), 10);
  exact->SetPosition(20);  // past the end: the handle grows first
  EXPECT_EQ(GetHandleLogicalSize(h), 20);
  exact->Free();

  THandleStreamObject* chunked = new THandleStreamObject;
  chunked->OpenOn(h, 4096);
  chunked->SetPosition(20);
  chunked->Write("x", 1);
  // The handle was already 20 long, so the seek grew nothing. Writing one byte at 20 adds a whole
  // 4096 chunk rather than a single byte.
  EXPECT_EQ(chunked->GetSize(), 20 + 4096);
  EXPECT_EQ(GetHandleLogicalSize(h), 20 + 4096);
  chunked->Free();
  DisposeMemoryHandle(h);
}

TEST(Streams, HexModeDecodesAndStopsAtTheEnd) {
  MemoryHandle h = HandleWith("12 ab\r\nC d x 9f\n00");
  TStreamReader* reader = NewHandleReadStream(h);
  reader->SetHexMode(1);
  uint8_t bytes[3];
  reader->ReadBytes(3, bytes);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0xAB);
  EXPECT_EQ(bytes[2], 0xCD);
  EXPECT_EQ(reader->GetPosition(), 10);  // just after the last digit used
  // In hex mode a skip counts decoded bytes, not characters: it passes over the x and the pair 9f,
  // so the next byte is 00.
  reader->Skip(1);
  EXPECT_EQ(reader->ReadByte(), 0x00);
  EXPECT_FAILURE(kEofErr, reader->ReadByte());
  reader->Free();
  DisposeMemoryHandle(h);
}

TEST(Streams, BaseStreamCalls) {
  TStreamBase base;
  EXPECT_FAILURE(kUnimplemented, base.GetPosition());
  EXPECT_FAILURE(kUnimplemented, base.Read(nullptr, 1));
  MemoryHandle h = HandleWith("\x05hello");
  THandleStreamObject* s = new THandleStreamObject;
  s->OpenOn(h, 0);
  char text[8];
  // The limit must cover the text and its closing zero: "hello" needs 6, so 5 is refused.
  EXPECT_FAILURE(-50, s->ReadPString(text, 5));
  // Back to the length byte, however much the refused read consumed.
  s->SetPosition(0);
  s->ReadPString(text, 6);
  EXPECT_STREQ(text, "hello");
  s->SetPosition(0);
  s->WriteShort(0x0102);
  // Called on the stream itself, WriteShort puts the low byte first, whereas a new TStreamWriter
  // starts big-endian.
  EXPECT_EQ(BytesOf(h, 2), "\x02\x01");
  s->Free();
  DisposeMemoryHandle(h);
}

TEST(Streams, PrinterWriterCollectsAndFallsBack) {
  // Static, so that the lambdas below can use them without a capture; they are set again at the
  // start for a repeated run.
  static std::string printed;
  static bool refuseLarge;
  printed.clear();
  refuseLarge = true;
  PrinterStreamServices services;
  services.addReserve = [](int32_t delta) {
    if (refuseLarge && delta > 1024) RaiseFailure(kMemFullErr, 0);
  };
  services.passThrough = [](const uint8_t* bytes, int32_t count) {
    printed += "[" + std::string(reinterpret_cast<const char*>(bytes), size_t(count)) + "]";
  };
  SetPrinterStreamServices(services);
  TStreamWriter* writer = new TStreamWriter;
  // The reserve for 100000 bytes raises kMemFullErr, and the writer settles for a 1024-byte buffer
  // instead of failing.
  writer->Attach(nullptr, 100000);
  EXPECT_EQ(writer->BufferCapacity(), 1024);
  writer->WriteBytes(5, "hello");
  writer->SetPosition(2);
  writer->WriteBytes(2, "LL");  // inside the dirty bytes: no flush
  writer->SetPosition(100);
  writer->WriteBytes(3, "end");  // beyond them: the buffer goes out first
  EXPECT_EQ(printed, "[heLLo]");
  writer->Free();
  EXPECT_EQ(printed, "[heLLo][end]");
  // The services are global, so they are cleared for the tests that follow.
  SetPrinterStreamServices({});
}

// File streams, with the worker (ASYNCIO on) and without.
class FileStreamTest : public ::testing::TestWithParam<bool> {
 protected:
  // The flag must be set before the worker is started, since the start reads it and reports
  // whether a thread runs.
  void SetUp() override {
    ClearOpenTable();
    savedFlag_ = GetIniFlag(kIniFlagAsyncIO);
    SetIniFlag(kIniFlagAsyncIO, GetParam() ? 1 : 0);
    EXPECT_EQ(StartFileStreamWorker(), GetParam());
  }
  // Stopping the worker also clears the flag, so the saved value goes back only afterwards.
  void TearDown() override {
    StopFileStreamWorker();
    SetIniFlag(kIniFlagAsyncIO, savedFlag_);
  }
  // Creates the host file first, then opens it by its path on the F drive. Streams get only the
  // raw pointer, so the returned object must outlive them.
  std::unique_ptr<TFileObject> Open(const std::string& name, const std::string& contents,
                                    uint8_t permission) {
    drive_.WriteHostFile(name, contents);
    auto file = NewOpenFileObject(0, 0, true, kResourceUnused, false, false);
    file->SetName(drive_.Path(name));
    file->SetPermissions(permission, kPermissionRead);
    EXPECT_EQ(file->Open(), 0);
    return file;
  }
  // The letters step by 7 and shift by one more every 251 bytes: index 251 gives q, where the
  // plain step would give p. Without the shift the text would repeat every 26 bytes and hide a
  // seek wrong by a multiple of 26.
  static std::string Pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
  }

  TempDrive drive_{'F'};
  uint32_t savedFlag_ = 0;
};

TEST_P(FileStreamTest, OverwriteAfterASeekKeepsTheRest) {
  auto file = Open("w.bin", "", kPermissionReadWrite);
  TStreamWriter* writer = NewFileWriteStream(file.get());
  EXPECT_EQ(static_cast<TFileStreamObject*>(writer->Stream())->Asynchronous(), GetParam());
  std::string hundred = Pattern(100);
  writer->WriteBytes(100, hundred.data());
  writer->SetPosition(10);
  writer->WriteBytes(5, "XXXXX");
  writer->Flush();
  std::string expected = hundred;
  expected.replace(10, 5, "XXXXX");
  EXPECT_EQ(drive_.ReadHostFile("w.bin"), expected);
  writer->WriteBytes(3, "abc");  // goes on after the replaced bytes
  writer->Free();
  // The five X bytes ended at 15, so "abc" replaces bytes 15 to 17 and the file stays 100 long.
  expected.replace(15, 3, "abc");
  EXPECT_EQ(drive_.ReadHostFile("w.bin"), expected);
  file->CloseAll();
}

TEST_P(FileStreamTest, ReadsAcrossChunksAndSeeks) {
  std::string data = Pattern(100000);
  auto file = Open("r.bin", data, kPermissionRead);
  TStreamReader* reader = NewFileReadStream(file.get());
  EXPECT_EQ(reader->GetLength(), 100000);
  std::string got(70000, 0);
  reader->ReadBytes(70000, got.data());
  EXPECT_EQ(got, data.substr(0, 70000));
  for (int32_t at : {65600, 65536, 1000, 99990, 40000}) {  // back within, outside, forward
    reader->SetPosition(at);
    std::string piece(10, 0);
    reader->ReadBytes(10, piece.data());
    EXPECT_EQ(piece, data.substr(size_t(at), 10)) << at;
  }
  // These five bytes end exactly at 100000, so the read succeeds and the next byte raises.
  reader->SetPosition(99995);
  std::string tail(5, 0);
  reader->ReadBytes(5, tail.data());
  EXPECT_EQ(tail, data.substr(99995));
  EXPECT_FAILURE(kEofErr, reader->ReadByte());
  reader->Free();
  file->CloseAll();
}

TEST_P(FileStreamTest, ReadingAtTheEndRaises) {
  auto file = Open("short.bin", "abc", kPermissionRead);
  TStreamReader* reader = NewFileReadStream(file.get());
  char buffer[8];
  // Only three of the eight bytes exist; the read raises rather than returning a short count.
  EXPECT_FAILURE(kEofErr, reader->ReadBytes(8, buffer));
  reader->Free();
  file->CloseAll();
}

TEST_P(FileStreamTest, MovingToTheEndIsAllowedButReadingThereRaises) {
  // A reader may skip the data that ends a file, within the first chunk or
  // on a chunk boundary; only a read there fails.
  for (int32_t size : {3, 65536, 100000}) {
    SCOPED_TRACE(size);
    auto file = Open("end.bin", Pattern(size_t(size)), kPermissionRead);
    TStreamReader* reader = NewFileReadStream(file.get());
    reader->ReadByte();
    EXPECT_FALSE(CatchAnyFailure([&] { reader->SetPosition(size); }).raised);
    EXPECT_EQ(reader->GetPosition(), size);
    EXPECT_FAILURE(kEofErr, reader->ReadByte());
    // A read that failed at the end must leave the stream usable: seeking back one byte still
    // delivers the last one.
    uint8_t last = 0;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   reader->SetPosition(size - 1);
                   last = reader->ReadByte();
                 }).raised);
    EXPECT_EQ(last, uint8_t(Pattern(size_t(size))[size_t(size - 1)]));
    reader->Free();
    file->CloseAll();
  }
}

TEST_P(FileStreamTest, AFullVolumeFailsTheWrite) {
  auto file = Open("full.bin", "", kPermissionReadWrite);
  SetDriveFreeSpaceLimit('F', 50);
  TStreamWriter* writer = NewFileWriteStream(file.get());
  std::string data = Pattern(100);
  // Synchronously the write itself fails; with the worker, the flush that waits for it.
  EXPECT_FAILURE(kDiskFullErr, writer->WriteBytes(100, data.data()); writer->Flush());
  // Free may try the unwritten bytes again and raise once more, so the failure is caught here.
  CatchAnyFailure([&] { writer->Free(); });  // freed either way
  // The part that fitted stays in the file; a failed write is not rolled back.
  EXPECT_EQ(drive_.ReadHostFile("full.bin").size(), 50u);
  file->CloseAll();
}

TEST_P(FileStreamTest, ChunksAreWholeSectors) {
  if (!GetParam()) GTEST_SKIP() << "only asynchronous streams have chunks";
  auto file = Open("c.bin", "x", kPermissionRead);
  // The chunk is the largest multiple of the sector size within 32768: 64 × 512, then 10 × 3000,
  // as 11 would make 33000, then a single 20000.
  for (auto [sector, chunk] : {std::pair{512, 32768}, {3000, 30000}, {20000, 20000}}) {
    // Set before OpenOn, so that the stream being opened meets the new sector size.
    SetDriveSectorSize('F', DWORD(sector));
    auto* stream = new TFileStreamObject;
    stream->OpenOn(file.get(), TFileStreamObject::kReadMode);
    EXPECT_EQ(stream->ChunkSize(), chunk) << sector;
    stream->Free();
  }
  file->CloseAll();
}

INSTANTIATE_TEST_SUITE_P(AsyncIO, FileStreamTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST(FileStreamWorker, NoThreadWithoutTheFlag) {
  uint32_t saved = GetIniFlag(kIniFlagAsyncIO);
  SetIniFlag(kIniFlagAsyncIO, 0);
  EXPECT_FALSE(StartFileStreamWorker());
  EXPECT_FALSE(FileStreamWorkerRunning());
  EXPECT_EQ(RunningThreadCount(), 0);
  SetIniFlag(kIniFlagAsyncIO, 1);
  EXPECT_TRUE(StartFileStreamWorker());
  EXPECT_EQ(RunningThreadCount(), 1);
  StopFileStreamWorker();
  EXPECT_EQ(RunningThreadCount(), 0);
  // Stopping leaves the flag at 0, even though the test had set it to 1.
  EXPECT_EQ(GetIniFlag(kIniFlagAsyncIO), 0u);
  SetIniFlag(kIniFlagAsyncIO, saved);
}

TEST(FileStreamWorker, FactoryFailureFreesTheStream) {
  ClearOpenTable();
  auto file = NewOpenFileObject(0, 0, true, kResourceUnused, false, false);
  file->SetName("F:\\never-opened.bin");
  // The object has a name but was never opened, so the factory raises and the caller gets no
  // stream to free.
  EXPECT_FAILURE(kPositionErr, NewFileReadStream(file.get()));
}
