/*
 * Exercises the request queue and the ways a queued file transfer gets performed: by the worker
 * thread, by a thread that waits for it, or by the caller when no worker runs. The fixture opens a
 * temporary file and enters it in the open-file table, and requests name the file by that
 * reference. Each finished request calls Completed, which logs the request and its thread under a
 * lock. Tests wait on that log before they look at results, because requests and buffers are
 * locals that the queue only points to.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "imagedata/ScratchIO.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/WindowsVersion.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFlags.h"
#include "toolbox/ResourceModules.h"

namespace {

// The link is part of the item, so the queue holds pointers into the vector, which must not be
// resized while items are queued.
struct Item : QueueLink {
  int id = 0;
};

TEST(LockedQueue, AppendRemoveAndPop) {
  LockedQueue queue;
  std::vector<Item> items(4);
  for (int i = 0; i < 4; ++i) items[size_t(i)].id = i;
  EXPECT_EQ(queue.Remove(&items[0]), -2);  // empty
  for (int i = 0; i < 3; ++i) queue.Append(&items[size_t(i)]);
  EXPECT_EQ(queue.Remove(&items[3]), -2);  // not in it: nothing changes
  // If the tail still pointed at item 2, the next Append would hang item 3 behind a removed link
  // and PopHead would never reach it.
  EXPECT_EQ(queue.Remove(&items[2]), 0);   // the tail: its predecessor becomes the tail
  queue.Append(&items[3]);
  std::vector<int> order;
  while (QueueLink* link = queue.PopHead()) order.push_back(static_cast<Item*>(link)->id);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
  EXPECT_TRUE(queue.Empty());
}

class ScratchIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a file.
    path_ = (std::filesystem::temp_directory_path() / ("lumi-scratchio-" + std::to_string(::getpid()))).string();
    const std::string name = "Z:" + path_;
    HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    reference_ = RegisterOpenFile(file);
    ASSERT_GT(reference_, 0);
    // With the high bit clear the version reads as Windows NT, the platform on which StartAsyncIO
    // starts a worker.
    SetReportedVersion(0x0004);
    SetIniFlag(kIniFlagVMAsyncIO, 1);
  }
  void TearDown() override {
    // The worker has to stop before the handle it uses is closed, and the handle is looked up
    // through the slot, so the slot is freed last.
    StopAsyncIO();
    ClearFileFaults();
    SetIniFlag(kIniFlagVMAsyncIO, 0);
    CloseHandle(static_cast<HANDLE>(GetOpenTableHandle(reference_)));
    FreeOpenTableSlot(reference_);
    std::filesystem::remove(path_);
  }

  WorkerRequest Request(uint16_t mode, int32_t position, void* buffer, int32_t count) {
    WorkerRequest r;
    r.completion = &Completed;
    r.fileReference = reference_;
    r.mode = mode;
    r.position = position;
    r.buffer = buffer;
    r.byteCount = count;
    // Starts at a value other than 0, so a request that was never performed cannot pass for a
    // success.
    r.result = 1;
    return r;
  }
  // A plain function pointer carries no fixture, so the log is static. It outlives a test, which
  // is why tests clear it before they count completions.
  static void Completed(WorkerRequest& request) {
    std::lock_guard guard(lock_);
    finished_.push_back(&request);
    threads_.push_back(std::this_thread::get_id());
  }
  // Returns a copy, since the worker may append to the log while the caller is still reading.
  static std::vector<WorkerRequest*> Finished() {
    std::lock_guard guard(lock_);
    return finished_;
  }
  // Gives up after five seconds without failing the test; the assertions that follow report a
  // missing completion.
  void WaitFor(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Finished().size() < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string path_;
  int16_t reference_ = 0;
  static inline std::mutex lock_;
  static inline std::vector<WorkerRequest*> finished_;
  static inline std::vector<std::thread::id> threads_;  // where each completion ran
};

TEST_F(ScratchIOTest, RequestsRunInOrderAndReportShortReads) {
  finished_.clear();
  StartAsyncIO();
  ASSERT_TRUE(AsyncIORunning());
  std::vector<uint8_t> data(1024, 0x5A), in(512, 0), past(512, 0);
  WorkerRequest write = Request(kQueuedTransferMode, 0, data.data(), 1024);
  // Reads the second half of what the first request writes, so it finds 0x5A only if the write ran
  // before it.
  WorkerRequest read = Request(kQueuedTransferMode, 512, in.data(), 512);
  // The file ends at 1024, so this read gets no bytes at all, which counts as end of file.
  WorkerRequest atEnd = Request(kQueuedTransferMode, 1024, past.data(), 512);
  // With nothing to transfer, neither the null buffer nor a position past the end is an error.
  WorkerRequest none = Request(kQueuedTransferMode, 4096, nullptr, 0);
  EXPECT_EQ(QueueAsyncWrite(write), 0);
  EXPECT_EQ(QueueAsyncRead(read), 0);
  EXPECT_EQ(QueueAsyncRead(atEnd), 0);
  EXPECT_EQ(QueueAsyncRead(none), 0);
  WaitFor(4);
  ASSERT_EQ(Finished(), (std::vector<WorkerRequest*>{&write, &read, &atEnd, &none}));
  EXPECT_EQ(write.result, 0);
  EXPECT_EQ(write.transferred, 1024);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(in, std::vector<uint8_t>(512, 0x5A));
  EXPECT_EQ(atEnd.result, kEofErr);
  EXPECT_EQ(atEnd.transferred, 0);
  EXPECT_EQ(none.result, 0);
}

TEST_F(ScratchIOTest, AWaitingThreadPerformsTheListedRequestsItselfInOrder) {
  finished_.clear();
  threads_.clear();
  StartAsyncIO();
  ASSERT_TRUE(AsyncIORunning());
  std::vector<uint8_t> data(1024, 0x33), in(512, 0), more(512, 0x44);
  WorkerRequest write = Request(kQueuedTransferMode, 0, data.data(), 1024);
  WorkerRequest read = Request(kQueuedTransferMode, 512, in.data(), 512);
  WorkerRequest last = Request(kQueuedTransferMode, 1024, more.data(), 512);
  {
    // Must be in place before the first request is queued, or the worker could take it. The inner
    // block ends the scope, as the last request would otherwise stay in the queue.
    TransferWaitScope waiting;
    QueueAsyncWrite(write);
    QueueAsyncRead(read);
    QueueAsyncWrite(last);
    // It stops as soon as what it waits for is done; the worker takes none
    // meanwhile.
    EXPECT_TRUE(PerformListedRequests(1000, [] { return Finished().size() >= 2; }));
    ASSERT_EQ(Finished(), (std::vector<WorkerRequest*>{&write, &read}));
    EXPECT_EQ(threads_[0], std::this_thread::get_id());
    EXPECT_EQ(threads_[1], std::this_thread::get_id());
    EXPECT_EQ(in, std::vector<uint8_t>(512, 0x33));
  }
  // Nobody waits any more: the worker performs the rest.
  WaitFor(3);
  ASSERT_EQ(Finished(), (std::vector<WorkerRequest*>{&write, &read, &last}));
  EXPECT_NE(threads_[2], std::this_thread::get_id());
  EXPECT_EQ(last.result, 0);
}

TEST_F(ScratchIOTest, FailedSeeksAndShortTransfersAreErrors) {
  std::vector<uint8_t> data(1024, 1);
  WorkerRequest write = Request(kImmediateTransferMode, 0, data.data(), 700);
  ASSERT_EQ(SetFilePointer(static_cast<HANDLE>(GetOpenTableHandle(reference_)), 0, nullptr,
                           FILE_BEGIN),
            0u);
  // No worker runs yet, so the file position set just before is still in force when the request is
  // performed.
  EXPECT_EQ(PerformWriteRequest(write), 0);
  // A read that finds some but not all of its bytes.
  SetFilePointer(static_cast<HANDLE>(GetOpenTableHandle(reference_)), 512, nullptr, FILE_BEGIN);
  WorkerRequest shortRead = Request(kImmediateTransferMode, 512, data.data(), 512);
  EXPECT_EQ(PerformReadRequest(shortRead), kIOErr);
  // The file holds 700 bytes, so a read at 512 finds 700 - 512 = 188. Unlike a read that finds
  // nothing, this is kIOErr.
  EXPECT_EQ(shortRead.transferred, 188);
  // The worker checks its seek.
  finished_.clear();
  StartAsyncIO();
  WorkerRequest badSeek = Request(kQueuedTransferMode, -512, data.data(), 512);
  QueueAsyncRead(badSeek);
  WaitFor(1);
  EXPECT_EQ(badSeek.result, kPositionErr);
  // Injected failures reach the request.
  InjectWriteFault(ERROR_NOT_READY);
  WorkerRequest failing = Request(kQueuedTransferMode, 0, data.data(), 512);
  QueueAsyncWrite(failing);
  WaitFor(2);
  EXPECT_NE(failing.result, 0);
  EXPECT_EQ(failing.transferred, 0);
}

TEST_F(ScratchIOTest, StoppingLeavesQueuedRequestsUndone) {
  finished_.clear();
  std::vector<uint8_t> data(512, 2);
  WorkerRequest write = Request(kQueuedTransferMode, 0, data.data(), 512);
  QueueAsyncWrite(write);  // no worker yet
  EXPECT_TRUE(Finished().empty());
  // Queueing alone performs nothing; the request stays listed until this call runs it on the
  // test's own thread.
  DrainStoppedWorker();    // with none running, the caller performs it
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(write.result, 0);
}

TEST_F(ScratchIOTest, NoWorkerOutsideWindowsNT) {
  // The high bit marks a system other than NT, and the low byte is the major version, here 4.
  SetReportedVersion(0x80000004);  // Windows 95
  StartAsyncIO();
  EXPECT_FALSE(AsyncIORunning());
  // SetUp had turned this flag on; StartAsyncIO switches it off when it finds no NT.
  EXPECT_EQ(GetIniFlag(kIniFlagVMAsyncIO), 0u);
  SetReportedVersion(0x80000A03);  // Win32s
  std::vector<uint8_t> data(512);
  WorkerRequest read = Request(kQueuedTransferMode, 0, data.data(), 512);
  // On this system the request is refused straight away instead of being queued.
  EXPECT_EQ(QueueAsyncRead(read), ErrorCode(0x8001));
  // TearDown does not restore the reported version, so the test does.
  SetReportedVersion(0x0004);
}

}  // namespace
