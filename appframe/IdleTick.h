#pragma once
// The idle tick that timer 0 of the frame fires: pending commands, the
// application's idle pass, then the status bar's information field. While an
// image window waits for its first whole drawing, the tick draws in place of
// the idle pass. It is
// held off while an alert or a blocking system dialog is up, while the mouse
// button is down or captured, while a print job is open, and inside itself.
#include <functional>

// Answers false when the tick was held off.
bool IdleTick();

// Set while a failure alert is pending or shown.
void SetErrorAlertPending(bool on);
bool ErrorAlertPending();
// Set while a blocking system dialog box is up.
void SetSystemDialogUp(bool on);
bool SystemDialogUp();
bool InsideIdleTick();
// An image window waits for its first whole drawing.
bool FirstDrawingWaits();

// While it lives, idle ticks run again inside a tick under way: a modal loop
// entered from a command that the tick performs keeps its idle work.
class NestedIdleTicks {
 public:
  NestedIdleTicks();
  ~NestedIdleTicks();
  NestedIdleTicks(const NestedIdleTicks&) = delete;
  NestedIdleTicks& operator=(const NestedIdleTicks&) = delete;

 private:
  bool saved_;
};

struct IdleTickServices {
  std::function<bool()> printJobOpen;
};
IdleTickServices& GetIdleTickServices();
