#pragma once
// Kernel objects of this stand-in (files, events, mutexes, threads) behind
// HANDLE values, the calls that wait on them, and critical sections.
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Win32Types.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(intptr_t(-1));
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits until the object is signalled; false on time-out. Objects that
  // cannot be waited on answer false at once.
  virtual bool WaitSignalled(DWORD milliseconds);
  // Called once when the handle is closed: the error number to report, or
  // ERROR_SUCCESS (files report a failed close of their host file here).
  virtual DWORD CloseHandleObject() { return 0; }
};

// Gives the object a new handle value.
HANDLE NewKernelHandle(std::shared_ptr<KernelObject> object);
// The object behind a live handle, or null.
std::shared_ptr<KernelObject> KernelObjectOf(HANDLE handle);
template <class T>
std::shared_ptr<T> KernelObjectAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(KernelObjectOf(handle));
}
BOOL CloseHandle(HANDLE handle);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Named events are shared by every creator in this process, like named mutexes.
HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEvent(DWORD access, BOOL inherit, LPCSTR name);
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Named mutexes are shared by every creator in this process; a second creator
// gets a handle to the same mutex and ERROR_ALREADY_EXISTS. With a named-object
// folder set, other processes using that folder see the mutex too: its first
// creator locks a file there until its last handle closes (or the process
// ends), and creating it elsewhere meanwhile answers ERROR_ALREADY_EXISTS.
// Owning and waiting stay within each process.
HANDLE CreateMutex(void* attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
// The folder (program form) where named mutexes meet other processes';
// empty: nowhere, each process has its own.
void SetNamedObjectFolder(const std::string& folder);

struct CRITICAL_SECTION {
  std::recursive_mutex* mutex = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
