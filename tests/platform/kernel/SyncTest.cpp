/*
 * Exercises the kernel layer's Win32-style threads, events, mutexes, critical sections and global
 * atoms, each through its public calls only. The thread tests hand one struct of handles to a
 * worker and step it forward with events, so each check runs while the worker is parked at a known
 * point. The last mutex test goes further and starts the test program again as a child process:
 * the parent passes a folder in an environment variable, the child creates the same mutex and
 * prints what it saw, and the parent reads that from a pipe.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/Atom.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {
// Passed by pointer to the worker and kept on the test's stack, so the test has to wait for the
// thread to end before it returns.
struct Shared {
  HANDLE go;
  HANDLE done;
  std::atomic<int> value{0};
};

// Blocks until go is signalled, then stores the value before it signals done, so whoever wakes on
// done can already read 42. The return value becomes the thread's exit code.
DWORD Worker(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  WaitForSingleObject(shared->go, INFINITE);
  shared->value = 42;
  SetEvent(shared->done);
  return 7;
}
}  // namespace

TEST(Sync, ThreadWaitsForAnEventAndEnds) {
  // The second argument picks the kind of event: go is manual-reset and done is auto-reset, and
  // both start unsignalled.
  Shared shared{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Worker, &shared, 0, &id);
  ASSERT_NE(thread, nullptr);
  // The worker is still blocked on go, so this wait has to run out its 20 ms; success here would
  // mean the thread did not wait.
  EXPECT_EQ(WaitForSingleObject(shared.done, 20), WAIT_TIMEOUT);
  SetEvent(shared.go);
  EXPECT_EQ(WaitForSingleObject(shared.done, INFINITE), WAIT_OBJECT_0);
  // Auto-reset: the wait consumed the signal.
  EXPECT_EQ(WaitForSingleObject(shared.done, 0), WAIT_TIMEOUT);
  // A thread handle becomes signalled when the thread ends, and only then is the exit code final;
  // before that GetExitCodeThread would report the thread as still active.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(shared.value, 42);
  // Counts across the process, so it also relies on no earlier test having left a thread running.
  EXPECT_EQ(RunningThreadCount(), 0);
  // Manual reset stays signalled until reset.
  EXPECT_EQ(WaitForSingleObject(shared.go, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(shared.go, 0), WAIT_OBJECT_0);
  ResetEvent(shared.go);
  EXPECT_EQ(WaitForSingleObject(shared.go, 0), WAIT_TIMEOUT);
  for (HANDLE h : {thread, shared.go, shared.done}) EXPECT_TRUE(CloseHandle(h));
}

TEST(Sync, NamedMutexIsSharedAndReportsThatItExisted) {
  HANDLE first = CreateMutex(nullptr, TRUE, "VXUT test");
  // A successful create has to set the last error to ERROR_SUCCESS itself, because that code is
  // how callers tell a new mutex from an existing one.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutex(nullptr, FALSE, "VXUT test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenMutex(0, FALSE, "VXUT test");
  EXPECT_NE(opened, nullptr);
  // The first handle was created with TRUE, so this thread owns the mutex once and one release
  // gives it up.
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_FALSE(ReleaseMutex(first));  // no longer owned
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
  // The name lives as long as any handle to it, so it is gone only after all three are closed.
  EXPECT_EQ(OpenMutex(0, FALSE, "VXUT test"), nullptr);
}

namespace {
// A section that one thread enters twice while another waits to enter it.
struct Reentry {
  CRITICAL_SECTION section;
  HANDLE enteredTwice, leaveOnce, leftOnce, leaveAgain, otherEntered;
};

// Holds the section at depth two, then drops one level per signal, so the test can look at the
// state between the two leaves.
DWORD EnterTwiceThenLeaveTwice(LPVOID parameter) {
  auto* r = static_cast<Reentry*>(parameter);
  EnterCriticalSection(&r->section);
  EnterCriticalSection(&r->section);
  SetEvent(r->enteredTwice);
  WaitForSingleObject(r->leaveOnce, INFINITE);
  LeaveCriticalSection(&r->section);
  SetEvent(r->leftOnce);
  WaitForSingleObject(r->leaveAgain, INFINITE);
  LeaveCriticalSection(&r->section);
  return 0;
}

// Signals otherEntered from inside the section, which makes the event proof that entry was
// granted.
DWORD EnterOnce(LPVOID parameter) {
  auto* r = static_cast<Reentry*>(parameter);
  EnterCriticalSection(&r->section);
  SetEvent(r->otherEntered);
  LeaveCriticalSection(&r->section);
  return 0;
}
}  // namespace

TEST(Sync, CriticalSectionIsReentrantAndKeepsOtherThreadsOutUntilTheLastLeave) {
  // On the heap and left behind when a thread stays stuck in it.
  auto* r = new Reentry;
  InitializeCriticalSection(&r->section);
  // All five are manual-reset: a step once reached stays visible, even to a wait that starts late.
  for (HANDLE* event : {&r->enteredTwice, &r->leaveOnce, &r->leftOnce, &r->leaveAgain, &r->otherEntered})
    *event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE owner = CreateThread(nullptr, 0, EnterTwiceThenLeaveTwice, r, 0, &id);
  // The time limit turns a deadlock into a failure. ASSERT then leaves the test at once, skipping
  // the cleanup, so the stuck thread keeps a valid pointer.
  ASSERT_EQ(WaitForSingleObject(r->enteredTwice, 10000), WAIT_OBJECT_0)
      << "the thread that holds the section cannot enter it again";
  HANDLE other = CreateThread(nullptr, 0, EnterOnce, r, 0, &id);
  EXPECT_EQ(WaitForSingleObject(r->otherEntered, 100), WAIT_TIMEOUT) << "entered while another thread holds it";
  SetEvent(r->leaveOnce);
  ASSERT_EQ(WaitForSingleObject(r->leftOnce, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(r->otherEntered, 100), WAIT_TIMEOUT) << "entered after the first of two leaves";
  SetEvent(r->leaveAgain);
  EXPECT_EQ(WaitForSingleObject(r->otherEntered, 10000), WAIT_OBJECT_0) << "still kept out after the last leave";
  // Both threads must have ended before the section and its events are destroyed, since EnterOnce
  // still has to leave the section after it signals.
  for (HANDLE thread : {owner, other}) ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  for (HANDLE h : {owner, other, r->enteredTwice, r->leaveOnce, r->leftOnce, r->leaveAgain, r->otherEntered})
    CloseHandle(h);
  DeleteCriticalSection(&r->section);
  delete r;
}

TEST(Atoms, CountReferencesAndIgnoreCase) {
  ATOM a = GlobalAddAtom("-p C:\\photo.kqd");
  ASSERT_NE(a, 0);
  // The other casing finds the existing atom and raises its count to two; the text keeps the
  // spelling of the first add, as the next checks show.
  EXPECT_EQ(GlobalAddAtom("-P c:\\PHOTO.KQD"), a);
  char text[256];
  EXPECT_EQ(GlobalGetAtomName(a, text, sizeof text), 15u);
  EXPECT_STREQ(text, "-p C:\\photo.kqd");
  // Two adds need two deletes: after this one the atom can still be found, after the next it
  // cannot.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("-p C:\\photo.kqd"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("-p C:\\photo.kqd"), 0);
  // Atom names hold at most 255 characters, so 256 is one too many and gives 0.
  EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
}

namespace {

constexpr const char* kOtherProcessFolder = "LUMI_NAMED_OBJECT_FOLDER";

// What CreateMutex of the shared name tells another process using the folder.
std::string MutexInAnotherProcess(const std::string& folder) {
  // The shard variables are removed because a child that inherited them could assign its only test
  // to another shard and run nothing. The child is this same executable, found through
  // /proc/self/exe.
  const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(kOtherProcessFolder) + "='" + folder + "' '" +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=NamedMutexOtherProcess.DISABLED_CreatesTheSharedMutex 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return "";
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  pclose(out);
  // Skips the seven characters of "mutex: " to return "exists" or "new". With neither answer the
  // whole output is returned, so the failed comparison shows what the child printed.
  for (const char* answer : {"mutex: exists", "mutex: new"})
    if (text.find(answer) != std::string::npos) return answer + 7;
  return text;
}

}  // namespace

// Run in a process of its own by the test below.
TEST(NamedMutexOtherProcess, DISABLED_CreatesTheSharedMutex) {
  // Set only by the parent's command line, so running this test by hand without it fails here.
  const char* folder = std::getenv(kOtherProcessFolder);
  ASSERT_NE(folder, nullptr);
  // The same folder as the parent's, reached through the root drive.
  SetNamedObjectFolder(HostPathToProgram(folder));
  HANDLE mutex = CreateMutex(nullptr, TRUE, "Shared Guard 1.0");
  std::printf("mutex: %s\n", GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "new");
  CloseHandle(mutex);
  SetNamedObjectFolder("");
}

TEST(Sync, ANamedMutexIsSeenByTheOtherProcessesOfItsFolderWhileAHandleIsOpen) {
  TempDrive drive('N');
  const std::string folder = drive.Path("Settings");
  std::filesystem::create_directories(drive.Host("Settings"));
  SetNamedObjectFolder(folder);
  HANDLE mutex = CreateMutex(nullptr, TRUE, "Shared Guard 1.0");
  EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // The child runs to its end while this process still holds its handle, so it must find the
  // mutex.
  EXPECT_EQ(MutexInAnotherProcess(drive.Host("Settings")), "exists");
  CloseHandle(mutex);
  EXPECT_EQ(MutexInAnotherProcess(drive.Host("Settings")), "new");
  // Without the folder the mutex is this process's alone.
  SetNamedObjectFolder("");
  mutex = CreateMutex(nullptr, TRUE, "Shared Guard 1.0");
  EXPECT_EQ(MutexInAnotherProcess(drive.Host("Settings")), "new");
  CloseHandle(mutex);
}
