/*
 * Fills the display suite's slots: a few fixed-answer routines directly, the rest through one
 * installer per group of routines, ending with the cursor's.
 */
#include "pixels/DisplaySuite.h"

#include "pixels/CoreSuite.h"
#include "toolbox/Failure.h"

// Declared here and defined elsewhere, so a renamed installer is noticed only at link time.
void InstallDisplaySampleRoutines();
void InstallDisplayDitherRoutines();
void InstallDisplayCompositeRoutines();
void InstallDisplayTransferRoutines();
void InstallCursorRoutines();

namespace {

constexpr int32_t kDisplayChunkArea = 4096;

int32_t DisplayChunkArea() { return kDisplayChunkArea; }

void UnsupportedConversion() { RaiseFailure(kUnimplemented, 0); }

// Shared by the three reserved slots.
bool AnswerFalse() { return false; }

}  // namespace

void InstallDisplayRoutines() {
  disp::DisplayChunkArea::Install(&DisplayChunkArea);
  disp::UnsupportedConversion::Install(&UnsupportedConversion);
  disp::Reserved38::Install(&AnswerFalse);
  disp::Reserved40::Install(&AnswerFalse);
  disp::Reserved42::Install(&AnswerFalse);
  InstallDisplaySampleRoutines();
  InstallDisplayDitherRoutines();
  InstallDisplayCompositeRoutines();
  InstallDisplayTransferRoutines();
  InstallCursorRoutines();
}
