/*
 * Keeps kernel objects behind handle values in one locked table and implements events, mutexes and
 * critical sections on top. Each handle holds a shared reference, so an object lives until its
 * last handle is closed and no running call still uses it. Named events and mutexes are also found
 * through maps of weak references, guarded by gNamedLock, which do not keep them alive. Waits go
 * from WaitForSingleObject to the object's own WaitSignalled, outside the table lock, so a blocked
 * thread does not hold up other handle calls.
 */
#include "platform/kernel/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"

bool KernelObject::WaitSignalled(DWORD) { return false; }

namespace {

// Values start at 0x1000 and go up by 4 (0x1000, 0x1004, ...). A closed value is not given out
// again, so a stale handle finds nothing instead of another object.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // lives past static destruction
  return *table;
}

// A flag under a lock. A manual event stays signalled until Reset, while an automatic one is
// cleared by the wait that sees it, so one Set lets one waiter through.
class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
  bool WaitSignalled(DWORD ms) override {
    std::unique_lock guard(lock_);
    auto ready = [&] { return signalled_; };
    if (ms == 0) {
      // A zero-time wait only looks.
      if (!signalled_) return false;
    } else if (ms == INFINITE) {
      changed_.wait(guard, ready);
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(ms), ready)) {
      return false;
    }
    // Cleared under the same lock as the test, so two waiters cannot both take one signal.
    if (!manual_) signalled_ = false;
    return true;
  }
  void Set() {
    {
      std::lock_guard guard(lock_);
      signalled_ = true;
    }
    // One waiter is enough for an automatic event, since the first to wake uses up the signal.
    if (manual_)
      changed_.notify_all();
    else
      changed_.notify_one();
  }
  void Reset() {
    std::lock_guard guard(lock_);
    signalled_ = false;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool manual_;
  bool signalled_;
};

// A mutex its owner may take again: count_ is the number of waits not yet released, and owner_ has
// meaning only while count_ is above 0.
class MutexObject : public KernelObject {
 public:
  MutexObject() = default;
  // Holds the lock file that shows the mutex to other processes.
  explicit MutexObject(int lockFile) : lockFile_(lockFile) {}
  ~MutexObject() override {
    // Closing the descriptor drops the file lock, which lets another process create the mutex as
    // new.
    if (lockFile_ >= 0) close(lockFile_);
  }
  bool WaitSignalled(DWORD ms) override {
    std::unique_lock guard(lock_);
    auto self = std::this_thread::get_id();
    // The owning thread passes at once, so waiting again on its own mutex does not deadlock.
    auto free = [&] { return count_ == 0 || owner_ == self; };
    if (ms == INFINITE) {
      changed_.wait(guard, free);
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(ms), free)) {
      return false;
    }
    owner_ = self;
    ++count_;
    return true;
  }
  bool Release() {
    {
      std::lock_guard guard(lock_);
      // Only the owning thread may release. After two waits the first release lowers the count to
      // 1 and wakes nobody; the second frees the mutex and wakes one waiter.
      if (count_ == 0 || owner_ != std::this_thread::get_id()) return false;
      if (--count_ > 0) return true;
    }
    changed_.notify_one();
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread::id owner_;
  int count_ = 0;
  int lockFile_ = -1;
};

// Guards the folder and both name maps. LockAcrossProcesses reads the folder without locking, so
// its caller must hold this.
std::mutex gNamedLock;
std::string gNamedObjectFolder;

// The mutex as other processes see it: its lock file in the named-object
// folder, locked by the process that made the mutex first. Answers the
// locked file, -1 when another process holds it (the mutex exists there) or
// when there is no folder (-2: the mutex is this process's alone).
int LockAcrossProcesses(const std::string& name) {
  if (gNamedObjectFolder.empty()) return -2;
  std::string file;
  // Characters that would split the path are replaced, so Global\App uses the file
  // Global_App.lock.
  for (char c : name) file += (c == '\\' || c == '/' || c == ':') ? '_' : c;
  const std::optional<std::string> host = ProgramPathToHost(gNamedObjectFolder + "\\" + file + ".lock");
  if (!host) return -2;
  // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise hold the
  // lock on after this process lets go.
  const int fd = open(host->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -2;
  // LOCK_NB makes this a test and not a wait, which matters because the caller holds gNamedLock.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  close(fd);
  return -1;
}
std::map<std::string, std::weak_ptr<MutexObject>>& NamedMutexes() {
  static auto* names = new std::map<std::string, std::weak_ptr<MutexObject>>;
  return *names;
}

}  // namespace

HANDLE NewKernelHandle(std::shared_ptr<KernelObject> object) {
  auto& table = Handles();
  std::lock_guard guard(table.lock);
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

// The returned reference keeps the object alive for the caller even if another thread closes the
// handle in the meantime, for example during a wait.
std::shared_ptr<KernelObject> KernelObjectOf(HANDLE handle) {
  auto& table = Handles();
  std::lock_guard guard(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;  // destroyed outside the lock
  {
    auto& table = Handles();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(it->second);
    table.objects.erase(it);
  }
  // The handle is already out of the table here, so it is gone even when this reports an error;
  // closing it again gives ERROR_INVALID_HANDLE.
  if (const DWORD error = object->CloseHandleObject(); error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = KernelObjectOf(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->WaitSignalled(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

namespace {
std::map<std::string, std::weak_ptr<EventObject>>& NamedEvents() {
  static auto* names = new std::map<std::string, std::weak_ptr<EventObject>>;
  return *names;
}
}  // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name == nullptr || name[0] == 0)
    return NewKernelHandle(std::make_shared<EventObject>(manualReset != 0, initialState != 0));
  // A named event is shared by every creator; a later creator gets the same one.
  std::shared_ptr<EventObject> event;
  bool existed = false;
  {
    // Lookup and creation share one lock, or two threads could each make an event of the same
    // name. An expired slot counts as missing and is filled anew; for an existing event the reset
    // and state arguments are ignored.
    std::lock_guard guard(gNamedLock);
    auto& slot = NamedEvents()[name];
    event = slot.lock();
    existed = event != nullptr;
    if (!event) {
      event = std::make_shared<EventObject>(manualReset != 0, initialState != 0);
      slot = event;
    }
  }
  HANDLE handle = NewKernelHandle(event);
  // Set last and on success too, so that a caller testing for ERROR_ALREADY_EXISTS does not see an
  // older error.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr) return nullptr;
  std::shared_ptr<EventObject> event;
  {
    std::lock_guard guard(gNamedLock);
    auto it = NamedEvents().find(name);
    if (it != NamedEvents().end()) event = it->second.lock();
  }
  if (!event) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return NewKernelHandle(event);
}

BOOL SetEvent(HANDLE event) {
  // Null both for an unknown handle and for an object of another kind, such as a mutex.
  auto object = KernelObjectAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = KernelObjectAs<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Reset();
  return TRUE;
}

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name) {
  std::shared_ptr<MutexObject> mutex;
  bool existed = false;
  if (name != nullptr && name[0] != 0) {
    std::lock_guard guard(gNamedLock);
    auto& slot = NamedMutexes()[name];
    mutex = slot.lock();
    existed = mutex != nullptr;
    if (!mutex) {
      const int lockFile = LockAcrossProcesses(name);
      // When another process holds the file, a local mutex is still made, but it is reported as
      // existing. Both -1 and -2 leave it without a lock file.
      existed = lockFile == -1;
      mutex = std::make_shared<MutexObject>(lockFile >= 0 ? lockFile : -1);
      slot = mutex;
    }
  } else {
    mutex = std::make_shared<MutexObject>();
  }
  // A creator that finds the mutex existing does not become its owner, even if it asked to; it has
  // to wait on the handle.
  if (initialOwner && !existed) mutex->WaitSignalled(INFINITE);
  HANDLE handle = NewKernelHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr) return nullptr;
  std::shared_ptr<MutexObject> mutex;
  {
    std::lock_guard guard(gNamedLock);
    auto it = NamedMutexes().find(name);
    if (it != NamedMutexes().end()) mutex = it->second.lock();
  }
  if (!mutex) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return NewKernelHandle(mutex);
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = KernelObjectAs<MutexObject>(handle);
  if (!mutex || !mutex->Release()) {
    // Tells a handle that is no mutex from a mutex the calling thread does not own.
    SetLastError(mutex ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void SetNamedObjectFolder(const std::string& folder) {
  std::lock_guard guard(gNamedLock);
  // Affects only mutexes created afterwards; those already made keep the lock file they have or
  // lack.
  gNamedObjectFolder = folder;
}

// Must come before the first Enter, and each call needs its own Delete, as it allocates a new
// lock. The lock is recursive, so a thread may enter again and must leave as often.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->mutex = new std::recursive_mutex;
}
void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex->lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex->unlock(); }
void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete section->mutex;
  section->mutex = nullptr;
}
