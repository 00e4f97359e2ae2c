/*
 * Answers each well-formed ChooseColor request with the answer at the front of one shared queue,
 * first queued first used.
 */
#include "platform/comdlg/ColorDialog.h"

#include <deque>
#include <utility>

namespace {

struct Script {
  std::deque<ColorChooserAnswer> answers;
  int requests = 0;
};

Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

BOOL ChooseColor(CHOOSECOLOR* request) {
  if (request == nullptr || request->lStructSize != sizeof(CHOOSECOLOR) || request->lpCustColors == nullptr)
    return FALSE;
  Script& script = TheScript();
  ++script.requests;
  if (script.answers.empty()) return FALSE;
  ColorChooserAnswer answer = std::move(script.answers.front());
  // Taken off the queue before it runs, so an answer may itself queue further ones.
  script.answers.pop_front();
  // The answer works on a copy, so a cancel leaves the caller's rgbResult as it was; the custom
  // colours are shared through their pointer and keep their changes.
  CHOOSECOLOR copy = *request;
  if (!(copy.Flags & CC_RGBINIT)) copy.rgbResult = 0;
  if (!answer(copy)) return FALSE;
  request->rgbResult = copy.rgbResult & 0xFFFFFFu;
  return TRUE;
}

void QueueColorChooserAnswer(ColorChooserAnswer answer) { TheScript().answers.push_back(std::move(answer)); }

void QueueColorChooserAccept(COLORREF color) {
  QueueColorChooserAnswer([color](CHOOSECOLOR& request) {
    request.rgbResult = color;
    return true;
  });
}

void QueueColorChooserCancel() {
  QueueColorChooserAnswer([](CHOOSECOLOR&) { return false; });
}

void ClearColorChooserScript() {
  TheScript().answers.clear();
  TheScript().requests = 0;
}

int ColorChooserRequestCount() { return TheScript().requests; }
