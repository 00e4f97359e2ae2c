#include "plugins/modules/ModuleCodeGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define LUMI_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef LUMI_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kFaultSignalCount = int(std::size(kFaultSignals));
// What siglongjmp carries for a stop by the watchdog (signal numbers are
// smaller).
constexpr int kHungJump = 1000;
constexpr size_t kAlternateStackSize = 256 * 1024;

int HangSignal() { return SIGRTMIN + 2; }

struct GuardFrame {
  sigjmp_buf jump;
  GuardFrame* outer = nullptr;
  // Module code runs (no callback of the host is in progress).
  volatile sig_atomic_t inModule = 1;
  // A guarded call nested in this one was stopped.
  int innerStop = 0;
  // The stack pointer of the module's code when it was stopped (0 when not
  // known).
  uintptr_t stoppedAt = 0;
};

thread_local GuardFrame* tCurrent = nullptr;

// While the outermost guard runs (modules run on one thread, the
// interface's): the handlers from before, and this thread's alternate stack
// from before.
struct sigaction gSavedActions[kFaultSignalCount];
thread_local stack_t tSavedStack;
thread_local void* tAlternateStack = nullptr;

// The stretches of module code, counted; the watchdog asks to stop the
// stretch it names, which is void once the module has called back.
std::atomic<uint64_t> gStretch{0};
std::atomic<uint64_t> gStopStretch{~uint64_t(0)};

int FaultIndex(int signal) {
  for (int i = 0; i < kFaultSignalCount; ++i)
    if (kFaultSignals[i] == signal) return i;
  return -1;
}

uintptr_t StackPointerOf(void* context) {
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
  return uintptr_t(machine->gregs[REG_RSP]);
#elif defined(__aarch64__)
  return uintptr_t(machine->sp);
#else
  (void)machine;
  return 0;
#endif
}

void OnFault(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = tCurrent;
  if (frame != nullptr && frame->inModule) {
    frame->stoppedAt = StackPointerOf(context);
    siglongjmp(frame->jump, signal);
  }
  // Not the module's: the handler from before gets it. A fault of the
  // processor comes again as the instruction is retried; a sent one is
  // sent again.
  const int index = FaultIndex(signal);
  if (index >= 0) sigaction(signal, &gSavedActions[index], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void OnHang(int, siginfo_t*, void* context) {
  GuardFrame* frame = tCurrent;
  if (frame == nullptr || !frame->inModule) return;
  if (gStopStretch.load() != gStretch.load()) return;
  frame->stoppedAt = StackPointerOf(context);
  siglongjmp(frame->jump, kHungJump);
}

// ---- The watchdog ----

class Watchdog {
 public:
  static Watchdog& Get() {
    static Watchdog* watchdog = new Watchdog;  // lives as long as the program
    return *watchdog;
  }

  void SetLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
    wake_.notify_one();
  }
  std::chrono::milliseconds Limit() {
    std::lock_guard lock(mutex_);
    return limit_;
  }

  // Module code starts (again) on this thread.
  void Arm() {
    std::unique_lock lock(mutex_);
    if (limit_.count() <= 0) {
      gStretch.fetch_add(1);
      return;
    }
    if (!started_) Start();
    armed_ = true;
    target_ = pthread_self();
    if (pthread_getcpuclockid(target_, &clock_) != 0) clock_ = CLOCK_THREAD_CPUTIME_ID;
    since_ = std::chrono::steady_clock::now();
    cpuSince_ = CpuTime(CLOCK_THREAD_CPUTIME_ID);
    stretch_ = gStretch.fetch_add(1) + 1;
    if (idle_) wake_.notify_one();
  }
  void Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  static std::chrono::nanoseconds CpuTime(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }

  void Start() {
    struct sigaction action {};
    action.sa_sigaction = &OnHang;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(HangSignal(), &action, nullptr);
    started_ = true;
    std::thread([this] { Run(); }).detach();
  }

  // A stretch of module code is stopped once it has used the limit of
  // processor time, or waited kWaitingFactor times the limit, without
  // calling back: a module that waits for a device is left to wait for a
  // good while, one that loops is stopped soon.
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!armed_ || limit_.count() <= 0 || stretch_ == stopped_) {
        idle_ = true;
        wake_.wait(lock);
        idle_ = false;
        continue;
      }
      const std::chrono::nanoseconds waited = std::chrono::steady_clock::now() - since_;
      const std::chrono::nanoseconds worked = CpuTime(clock_) - cpuSince_;
      const std::chrono::nanoseconds cpuLeft = limit_ - worked, waitLeft = limit_ * kWaitingFactor - waited;
      if (cpuLeft.count() > 0 && waitLeft.count() > 0) {
        // Processor time grows no faster than the clock.
        const auto pause = std::max<std::chrono::nanoseconds>(std::min(cpuLeft, waitLeft), std::chrono::milliseconds(5));
        wake_.wait_for(lock, pause);
        continue;
      }
      stopped_ = stretch_;
      gStopStretch.store(stretch_);
      pthread_kill(target_, HangSignal());
    }
  }

  static constexpr int kWaitingFactor = 15;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::chrono::milliseconds limit_ = kDefaultHangLimit;
  bool started_ = false, armed_ = false, idle_ = false;
  pthread_t target_{};
  clockid_t clock_ = CLOCK_THREAD_CPUTIME_ID;
  std::chrono::steady_clock::time_point since_;
  std::chrono::nanoseconds cpuSince_{0};
  uint64_t stretch_ = 0, stopped_ = ~uint64_t(0);
};

void InstallHandlers() {
  if (tAlternateStack == nullptr) {
    void* memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) tAlternateStack = memory;
  }
  if (tAlternateStack != nullptr) {
    stack_t stack{};
    stack.ss_sp = tAlternateStack;
    stack.ss_size = kAlternateStackSize;
    sigaltstack(&stack, &tSavedStack);
  }
  struct sigaction action {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultSignalCount; ++i) sigaction(kFaultSignals[i], &action, &gSavedActions[i]);
}

void RestoreHandlers() {
  for (int i = 0; i < kFaultSignalCount; ++i) sigaction(kFaultSignals[i], &gSavedActions[i], nullptr);
  if (tAlternateStack != nullptr) sigaltstack(&tSavedStack, nullptr);
}

// The frames the jump left behind lie between the stopped code's stack
// pointer and here. The address sanitizer cannot clear their marks itself
// when the jump starts on the alternate stack: cleared here, so that the
// frames that take their place later are not taken for overflows.
void ForgetAbandonedFrames(uintptr_t stoppedAt) {
#ifdef LUMI_ADDRESS_SANITIZER
  char here = 0;
  const auto top = uintptr_t(&here);
  constexpr uintptr_t kBelow = 256;  // what a leaf frame may use below its stack pointer
  if (stoppedAt > kBelow && stoppedAt < top)
    __asan_unpoison_memory_region(reinterpret_cast<void*>(stoppedAt - kBelow), top - (stoppedAt - kBelow));
#else
  (void)stoppedAt;
#endif
}

// Runs the body with sigsetjmp in this frame: nothing of the caller's is
// live across the jump.
int Enter(GuardFrame& frame, void (*body)(void*), void* context) {
  const int jumped = sigsetjmp(frame.jump, 1);
  if (jumped != 0) {
    ForgetAbandonedFrames(frame.stoppedAt);
    return jumped == kHungJump ? kModuleCodeHung : jumped;
  }
  body(context);
  return 0;
}

}  // namespace

int RunModuleCode(void (*body)(void*), void* context) {
  GuardFrame frame;
  frame.outer = tCurrent;
  const bool outermost = frame.outer == nullptr;
  if (outermost) InstallHandlers();
  tCurrent = &frame;
  Watchdog::Get().Arm();
  int stop = Enter(frame, body, context);
  Watchdog::Get().Disarm();
  tCurrent = frame.outer;
  if (outermost) RestoreHandlers();
  if (stop == 0) stop = frame.innerStop;
  if (stop != 0)
    for (GuardFrame* outer = frame.outer; outer != nullptr; outer = outer->outer)
      if (outer->innerStop == 0) outer->innerStop = stop;
  return stop;
}

HostCodeScope::HostCodeScope() : wasModule_(tCurrent != nullptr && tCurrent->inModule) {
  if (!wasModule_) return;
  tCurrent->inModule = 0;
  Watchdog::Get().Disarm();
}

HostCodeScope::~HostCodeScope() {
  if (!wasModule_) return;
  Watchdog::Get().Arm();
  tCurrent->inModule = 1;
}

bool InModuleCode() { return tCurrent != nullptr && tCurrent->inModule; }

void SetModuleHangLimit(std::chrono::milliseconds limit) { Watchdog::Get().SetLimit(limit); }

std::chrono::milliseconds ModuleHangLimit() { return Watchdog::Get().Limit(); }
