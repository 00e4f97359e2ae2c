#pragma once
// Failures are raised, not returned. A raise carries a signed 16-bit error
// code and a 32-bit message number and unwinds to the innermost failure frame.
// Frames are scopes; cleanups, default messages and stack objects are RAII
// objects that act as a failure passes them.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "toolbox/ErrorCodes.h"

class Failure : public std::exception {
 public:
  Failure(ErrorCode error, MessageNumber message) : error_(error), message_(message) {}
  ErrorCode Error() const { return error_; }
  MessageNumber Message() const { return message_; }
  const char* what() const noexcept override { return "Lumicrafter failure"; }

 private:
  ErrorCode error_;
  MessageNumber message_;
};

// First toolbox call of the program: records the stack base and readies the
// pool of 800 cleanup records.
void InitFailureHandling();
bool IsOnStack(const void* address);

// The current failure: overwritten by every raise.
ErrorCode CurrentFailureError();
MessageNumber CurrentFailureMessage();

// Raising with no failure frame anywhere is a program error: it is logged and
// the program stops with a non-zero exit (see SetUnhandledFailureHandler).
[[noreturn]] void RaiseFailure(ErrorCode error, MessageNumber message = 0);
[[noreturn]] void RaiseFailureWithFallbackMessage(ErrorCode error, MessageNumber message,
                                                  MessageNumber fallback);
[[noreturn]] void FailUnimplemented();
int32_t FailIfErrorCode(int32_t value);
template <class T>
T* FailIfNull(T* pointer) {
  if (pointer == nullptr) RaiseFailure(kMemFullErr, 0);
  return pointer;
}
template <class T>
T& IdentityInit(T& record) { return record; }

using UnhandledFailureHandler = void (*)(ErrorCode, MessageNumber);
// Replaces what happens to a raise that finds no frame; returns the old one.
UnhandledFailureHandler SetUnhandledFailureHandler(UnhandledFailureHandler handler);

// A protected block:
//   FailureFrame frame;
//   if (!frame.Try([&] { ...body... })) {
//     if (frame.Catch(frame.Error() == kUserCancelled)) { ...handled... }
//     else { ...release what the body held... }
//   }
//   frame.Pop();   // re-raises a failure that was not caught
// The frame is linked from construction until Pop, a failure, or destruction.
class FailureFrame {
 public:
  FailureFrame();
  ~FailureFrame();
  FailureFrame(const FailureFrame&) = delete;
  FailureFrame& operator=(const FailureFrame&) = delete;

  // Runs the body; answers true when it ended normally (the frame is armed).
  template <class Body>
  bool Try(Body&& body) {
    try {
      body();
      return true;
    } catch (const Failure&) {
      Reached();
    } catch (const std::bad_alloc&) {
      ReachedByMemoryFull();
    }
    return false;
  }

  bool Armed() const { return armed_; }
  ErrorCode Error() const { return error_; }
  MessageNumber Message() const { return message_; }

  // When a failure is pending and the condition holds, the failure counts as
  // handled: the frame is re-armed and true answered.
  bool Catch(bool condition = true);
  bool CatchError(ErrorCode error) { return Catch(!armed_ && error_ == error); }
  // Unlinks the frame after a normal end; always answers true.
  bool Leave();
  // Normal end: unlinks. Caught or left: nothing. Pending: raises again with
  // the frame's own error code and message number.
  void Pop();

 private:
  void Reached();
  void ReachedByMemoryFull();
  void Unlink();

  bool linked_ = false;
  bool armed_ = true;
  ErrorCode error_ = 0;
  MessageNumber message_ = 0;
};

// Runs the body in a frame of its own and drops any failure it raises, for
// work whose failure harms nothing (a cache not grown, a setting not read).
// Answers whether the body ended normally.
template <class Body>
bool IgnoreFailure(Body&& body) {
  FailureFrame frame;
  const bool ended = frame.Try(std::forward<Body>(body));
  frame.Catch();
  frame.Pop();
  return ended;
}

// Gives its message number to any failure that passes it with message 0.
class DefaultFailureMessage {
 public:
  explicit DefaultFailureMessage(MessageNumber message);
  ~DefaultFailureMessage();
  DefaultFailureMessage(const DefaultFailureMessage&) = delete;
  DefaultFailureMessage& operator=(const DefaultFailureMessage&) = delete;
  // Leaves the chain early (a later failure passes untouched).
  void Pop();

 private:
  MessageNumber message_;
  int uncaught_;
  bool linked_;
};

// A cleanup procedure that runs when a failure passes it. Registering takes a
// record from a pool of 800; with the pool empty it raises -108.
class FailureCleanup {
 public:
  explicit FailureCleanup(std::function<void()> procedure);
  ~FailureCleanup();
  FailureCleanup(const FailureCleanup&) = delete;
  FailureCleanup& operator=(const FailureCleanup&) = delete;
  // Gives the record back without running the procedure.
  void Unregister();

 private:
  std::function<void()> procedure_;
  int uncaught_;
  bool registered_;
};

constexpr int kFailureCleanupPoolSize = 800;
int FreeFailureCleanupRecords();

// Base of objects that a passing failure destroys: in C++ every such object
// lives on the stack and its destructor runs exactly once as the failure
// unwinds, or at the end of its scope.
class TStackObject {
 public:
  TStackObject() = default;
  virtual ~TStackObject() = default;
  TStackObject(const TStackObject&) = delete;
  TStackObject& operator=(const TStackObject&) = delete;
};

// The failure alert, shown when a failure leaves the outermost frame.
// The layers above fill these in at start-up; until the alert layer exists the
// alert text goes to standard error.
struct FailureAlertServices {
  // Bytes of the 'errs' resource with this id; false when there is none.
  std::function<bool(int16_t id, std::vector<uint8_t>& bytes)> loadErrsTable;
  // Item of a string list, through the application's string-list lookup.
  std::function<std::string(uint16_t list, uint16_t item)> listItem;
  // Text of the menu item that carries a command, cleaned for an alert.
  std::function<std::string(int16_t command)> menuCommandText;
  // The application's own alert for message high word 0xFFFF.
  std::function<void(ErrorCode, MessageNumber)> applicationFailureAlert;
  // Runs alert 128, 129 or 130 with its four parameters and the error code.
  std::function<void(int16_t alertId, const std::array<std::string, 4>& params, ErrorCode)>
      showAlert;
  // Runs a plain alert and answers the item picked (1 = first button).
  std::function<int(int16_t alertId)> runAlert;
  // Clears the flag that holds off the idle pass while an alert is pending.
  std::function<void()> clearAlertPending;
};
FailureAlertServices& FailureServices();

void ShowFailureAlert(ErrorCode error, MessageNumber message);
// The failure context text (alert parameter ^3), set before a re-raise.
void SetFailureContextText(const std::string& text);
const std::string& FailureContextText();
// Text of an error code from the 'errs' table `first`, else `second`.
std::string LookupErrorText(ErrorCode code, int16_t first, int16_t second);
// Reads one 'errs' table; found tells whether an entry held the code.
std::string ErrsTableText(const std::vector<uint8_t>& table, ErrorCode code, bool* found,
                          const std::function<std::string(uint16_t, uint16_t)>& listItem);
// Shows alert 998 and raises the silent failure unless item 1 is picked.
void ConfirmWithAlert998();
