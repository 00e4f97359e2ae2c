#pragma once
// Module code runs under a guard. A fault signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL) raised while a module's own code runs on this thread ends that
// call: control comes back to the guard, which answers the signal. A fault
// anywhere else (the host's own code, a callback the module called, another
// thread) stays fatal: it goes to the handler that was there before (the
// sanitizers' report, or the system's default end of the program).
//
// A module that runs its own code without calling back into the host for
// the hang limit of processor time (a loop that never ends), or for fifteen
// times the limit on the clock (a wait that never ends), is stopped the same
// way: a watchdog thread sends the module's thread a signal while it is
// still in the module, and the guard answers kModuleCodeHung. The module's work is lost either way and
// whatever it held stays held: the caller marks the module unusable.
//
// The handlers and the alternate signal stack (so that a module that
// overflows its stack is caught too) are put in place around the outermost
// module call only and the previous ones given back afterwards.
#include <chrono>
#include <cstdint>

// The answer of a module call that was stopped because it hung.
constexpr int kModuleCodeHung = -1;

// Runs `body(context)` as module code. Answers 0 when it returned, the
// signal number that ended it, or kModuleCodeHung. Calls nest: a module that
// calls the host, which calls module code again, gets a guard of its own
// for the inner call.
int RunModuleCode(void (*body)(void*), void* context);

template <class Body>
int RunModuleCode(Body& body) {
  return RunModuleCode([](void* c) { (*static_cast<Body*>(c))(); }, &body);
}

// For its scope the host's own code runs on behalf of the module (one of
// the host's procedures that the module called): a fault there is the
// host's. Entering it counts as the module calling back, for the watchdog.
class HostCodeScope {
 public:
  HostCodeScope();
  ~HostCodeScope();
  HostCodeScope(const HostCodeScope&) = delete;
  HostCodeScope& operator=(const HostCodeScope&) = delete;

 private:
  bool wasModule_;
};

// True while module code runs under a guard on this thread.
bool InModuleCode();

// How much processor time module code may use without calling back before
// it is stopped; zero turns the watchdog off. The program starts with
// kDefaultHangLimit.
constexpr std::chrono::milliseconds kDefaultHangLimit{20000};
void SetModuleHangLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds ModuleHangLimit();
