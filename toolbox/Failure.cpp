/*
 * Raises errors as C++ exceptions and keeps per-thread counts of the linked frames, default
 * messages and cleanups. RaiseFailure stores the error and message in thread variables and throws;
 * unwinding may fill in a default message and run cleanup procedures, and the catching
 * FailureFrame copies the result in Reached. Pop passes a failure on when Catch did not accept it.
 * The alert code turns error and message into texts through replaceable services.
 * InitFailureHandling must run on a thread before that thread can register cleanups.
 */
#include "toolbox/Failure.h"
#include "toolbox/FailureReporting.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The chain lives on the user-interface thread; each thread keeps its own so a
// worker can never see the interface's frames.
thread_local ErrorCode gFailureError = 0;
thread_local MessageNumber gFailureMessage = 0;
thread_local int gLinkedFrames = 0;
thread_local int gLinkedRecords = 0;  // frames, default messages and cleanups
thread_local int gFreeCleanups = 0;
thread_local uintptr_t gStackBase = 0;
std::string gFailureContext;

// The end of a process after a raise no frame caught. A fuzzing build
// aborts instead, so that the fuzzer keeps the input that did it.
[[noreturn]] void EndAfterUnhandledFailure() {
  // _Exit and abort need not flush the standard streams, so text already written to stderr is
  // pushed out first.
  std::fflush(stderr);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  std::abort();
#else
  std::_Exit(70);
#endif
}

void DefaultUnhandledFailure(ErrorCode error, MessageNumber message) {
  std::fprintf(stderr,
               "lumicrafter: internal error: failure %d (message %u/%u) raised outside any "
               "failure frame\n",
               int(error), unsigned(MessageList(message)), unsigned(MessageItem(message)));
  EndAfterUnhandledFailure();
}
UnhandledFailureHandler gUnhandled = DefaultUnhandledFailure;

FailureAlertServices& Services() {
  static FailureAlertServices services;
  return services;
}

}  // namespace

void InitFailureHandling() {
  char base = 0;
  // The base lies a little above this frame so that callers' locals count.
  gStackBase = reinterpret_cast<uintptr_t>(&base) + 4096;
  gFreeCleanups = kFailureCleanupPoolSize;
}

bool IsOnStack(const void* address) {
  if (gStackBase == 0) return false;
  char here = 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  const uintptr_t lo = std::min(gStackBase, reinterpret_cast<uintptr_t>(&here));
  const uintptr_t hi = std::max(gStackBase, reinterpret_cast<uintptr_t>(&here));
  return a >= lo && a <= hi;
}

ErrorCode CurrentFailureError() { return gFailureError; }
MessageNumber CurrentFailureMessage() { return gFailureMessage; }

bool InsideFailureFrame() { return gLinkedFrames > 0; }

// It counts as a record of the chain, so no frame inside it is the outermost.
OwnerReportsFailures::OwnerReportsFailures() { ++gLinkedRecords; }
OwnerReportsFailures::~OwnerReportsFailures() { --gLinkedRecords; }

UnhandledFailureHandler SetUnhandledFailureHandler(UnhandledFailureHandler handler) {
  UnhandledFailureHandler old = gUnhandled;
  // A null handler restores the default, so gUnhandled can be called without a test.
  gUnhandled = handler ? handler : DefaultUnhandledFailure;
  return old;
}

void RaiseFailure(ErrorCode error, MessageNumber message) {
  // Reached reads these variables and not the exception, so a message that DefaultFailureMessage
  // adds during unwinding still arrives.
  gFailureError = error;
  gFailureMessage = message;
  if (gLinkedFrames == 0) {
    gUnhandled(error, message);
    // A handler that returns still must not let the caller carry on.
    EndAfterUnhandledFailure();
  }
  throw Failure(error, message);
}

void RaiseFailureWithFallbackMessage(ErrorCode error, MessageNumber message,
                                     MessageNumber fallback) {
  RaiseFailure(error, message != 0 ? message : fallback);
}

void FailUnimplemented() { RaiseFailure(kUnimplemented, 0); }

int32_t FailIfErrorCode(int32_t value) {
  // The low 16 bits decide: 0xFFFFFF94 has the low word 0xFF94 and raises -108, while 0x00010000
  // passes and is returned whole.
  ErrorCode low = ErrorCode(uint16_t(uint32_t(value) & 0xFFFF));
  if (low != 0) RaiseFailure(low, 0);
  return value;
}

// ---------------------------------------------------------------- frames

FailureFrame::FailureFrame() {
  linked_ = true;
  ++gLinkedFrames;
  ++gLinkedRecords;
}

FailureFrame::~FailureFrame() {
  if (linked_) Unlink();
}

void FailureFrame::Unlink() {
  linked_ = false;
  --gLinkedFrames;
  --gLinkedRecords;
}

void FailureFrame::Reached() {
  // Unlinking comes first, so that this frame is not counted when the records are tested below.
  if (linked_) Unlink();
  armed_ = false;
  error_ = gFailureError;
  message_ = gFailureMessage;
  // The outermost record of any kind explains the failure.
  if (gLinkedRecords == 0) ShowFailureAlert(error_, message_);
}

void FailureFrame::ReachedByMemoryFull() {
  gFailureError = kMemFullErr;
  gFailureMessage = 0;
  Reached();
}

bool FailureFrame::Catch(bool condition) {
  // Reached clears armed_ and the first true condition sets it, so in a chain of Catch tests at
  // most one branch runs for a failure.
  if (!armed_ && condition) {
    armed_ = true;
    return true;
  }
  return false;
}

bool FailureFrame::Leave() {
  if (linked_ && armed_) Unlink();
  return true;
}

void FailureFrame::Pop() {
  // Still linked means Reached has not run, so the frame just leaves the chain. Otherwise an
  // accepted failure ends here, and an unaccepted one is raised again for the next frame out.
  if (linked_) {
    Unlink();
    return;
  }
  if (armed_) return;
  armed_ = true;  // the failure moves on; this frame is done with it
  RaiseFailure(error_, message_);
}

// ---------------------------------------------------------- default messages

DefaultFailureMessage::DefaultFailureMessage(MessageNumber message)
    : message_(message), uncaught_(std::uncaught_exceptions()), linked_(message != 0) {
  if (linked_) ++gLinkedRecords;
}

DefaultFailureMessage::~DefaultFailureMessage() {
  if (!linked_) return;
  // Comparing with the count at construction tells a new exception from one already in flight. The
  // innermost default is destroyed first, so it wins; outer ones find the message filled in.
  if (std::uncaught_exceptions() > uncaught_ && gFailureMessage == 0) gFailureMessage = message_;
  Pop();
}

void DefaultFailureMessage::Pop() {
  if (!linked_) return;
  linked_ = false;
  --gLinkedRecords;
}

// ------------------------------------------------------------------ cleanups

FailureCleanup::FailureCleanup(std::function<void()> procedure)
    : procedure_(std::move(procedure)), uncaught_(std::uncaught_exceptions()), registered_(false) {
  // This must raise before the counts change: the destructor does not run when a constructor
  // throws, so nothing would give the record back.
  if (gFreeCleanups <= 0) RaiseFailure(kMemFullErr, 0);
  --gFreeCleanups;
  ++gLinkedRecords;
  registered_ = true;
}

FailureCleanup::~FailureCleanup() {
  if (!registered_) return;
  bool failing = std::uncaught_exceptions() > uncaught_;
  // The record returns to the pool before the procedure runs, so the procedure can register a
  // cleanup of its own even when the pool was used up.
  Unregister();
  if (failing && procedure_) procedure_();
}

void FailureCleanup::Unregister() {
  if (!registered_) return;
  registered_ = false;
  ++gFreeCleanups;
  --gLinkedRecords;
}

int FreeFailureCleanupRecords() { return gFreeCleanups; }

// --------------------------------------------------------------------- alert

FailureAlertServices& FailureServices() { return Services(); }

void SetFailureContextText(const std::string& text) { gFailureContext = text.substr(0, 255); }
const std::string& FailureContextText() { return gFailureContext; }

namespace {
int16_t ReadLE16(const std::vector<uint8_t>& b, size_t at) {
  return int16_t(uint16_t(b[at] | (b[at + 1] << 8)));
}
}  // namespace

// The table is a 16-bit little-endian count, then entries of low, high and value, 16 bits each. An
// entry with low 0 sets the string list for those after it. With entries (0, 0, 5) and (-50, -40,
// 7), code -43 falls in the second and asks listItem for list 5, item 7. The first matching range
// wins.
std::string ErrsTableText(const std::vector<uint8_t>& table, ErrorCode code, bool* found,
                          const std::function<std::string(uint16_t, uint16_t)>& listItem) {
  if (found) *found = false;
  if (table.size() < 2) return {};
  int count = ReadLE16(table, 0);
  size_t available = (table.size() - 2) / 6;
  if (count < 0) count = 0;
  // The stated count may exceed the data, so it is cut to the entries that fit, which keeps the
  // reads inside the vector.
  if (size_t(count) > available) count = int(available);
  uint16_t list = 0;
  for (int i = 0; i < count; ++i) {
    size_t at = 2 + size_t(i) * 6;
    int16_t low = ReadLE16(table, at), high = ReadLE16(table, at + 2),
            value = ReadLE16(table, at + 4);
    if (low == 0) {
      list = uint16_t(value);
      continue;
    }
    if (code >= low && code <= high) {
      if (found) *found = true;
      return listItem ? listItem(list, uint16_t(value)) : std::string();
    }
  }
  return {};
}

std::string LookupErrorText(ErrorCode code, int16_t first, int16_t second) {
  auto& s = Services();
  if (!s.loadErrsTable) return {};
  for (int16_t id : {first, second}) {
    std::vector<uint8_t> bytes;
    if (!s.loadErrsTable(id, bytes)) continue;
    bool found = false;
    std::string text = ErrsTableText(bytes, code, &found, s.listItem);
    // A match ends the search even when its text is empty; the second table serves when the first
    // did not load or had no match.
    if (found) return text;
  }
  return {};
}

void ShowFailureAlert(ErrorCode error, MessageNumber message) {
  if (error == 0 || error == kUserCancelled) return;
  auto& s = Services();
  uint16_t high = MessageList(message), low = MessageItem(message);
  std::array<std::string, 4> params;
  int16_t alert = 128;
  ErrorCode recoveryCode = error;
  // This must come before the menu-command test, since message 0 also has a high word of 0.
  if (message == 0) {
    // Empty ^2: alert 130.
  } else if (high == kMessageIsApplicationAlert) {
    if (s.applicationFailureAlert) s.applicationFailureAlert(error, message);
    return;
  } else if (high == kMessageIsMenuCommand) {
    alert = 129;
    if (s.menuCommandText) params[2] = s.menuCommandText(int16_t(low));
  } else if (high == kMessageIsErrorText || high == kMessageIsErrorTextAndRecovery) {
    params[2] = LookupErrorText(ErrorCode(low), 1130, 130);
    if (high == kMessageIsErrorTextAndRecovery) recoveryCode = ErrorCode(low);
  } else if (s.listItem) {
    params[2] = s.listItem(high, low);
  }
  params[0] = LookupErrorText(error, 1128, 128);
  params[1] = LookupErrorText(recoveryCode, 1129, 129);
  params[3] = gFailureContext;
  // This also catches a menu command whose text came back empty, replacing the 129 set above.
  if (params[2].empty()) alert = 130;
  if (s.showAlert) {
    s.showAlert(alert, params, error);
  } else {
    std::fprintf(stderr, "lumicrafter: alert %d (error %d): %s %s %s %s\n", int(alert),
                 int(error), params[0].c_str(), params[1].c_str(), params[2].c_str(),
                 params[3].c_str());
  }
  if (s.clearAlertPending) s.clearAlertPending();
}

void ConfirmWithAlert998() {
  auto& s = Services();
  // Without a service the item is 0, which counts as a refusal and raises the silent failure.
  int item = s.runAlert ? s.runAlert(998) : 0;
  if (item != 1) RaiseFailure(kNoErr, 0);
}
