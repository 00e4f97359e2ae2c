#pragma once
// The system colour dialog. Nobody sits at this screen, so the dialog is
// answered by a script: tests (and the headless program) queue the answers
// it gives; with none queued the dialog is cancelled.
#include <functional>

#include "platform/gdi/GdiTypes.h"

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};

constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;

// TRUE with rgbResult set when the colour is accepted.
BOOL ChooseColor(CHOOSECOLOR* request);

// One answer of the script: it sees the request (owner, initial colour,
// custom colours) and answers whether the user accepts, having set
// rgbResult and, if it likes, the custom colours.
using ColorChooserAnswer = std::function<bool(CHOOSECOLOR& request)>;
void QueueColorChooserAnswer(ColorChooserAnswer answer);
// Answers that accept one colour, or cancel.
void QueueColorChooserAccept(COLORREF color);
void QueueColorChooserCancel();
void ClearColorChooserScript();
// The requests seen so far (tests).
int ColorChooserRequestCount();
