/*
 * Builds and drives the bar along the bottom of the frame, a single control window that the
 * functions here look up again through GetStatusWindow on every call. Until CreateStatusBar has
 * recorded that window, setting text, progress or visibility does nothing.
 * InstallStatusBarServices registers the callbacks through which the application, the tool help
 * and the guide window reach the rest. Creating or toggling the bar ends in a new layout of the
 * frame, because the MDI client shares the space with it.
 */
#include "appframe/StatusBar.h"

#include <string>

#include "framework/commands/ApplicationServices.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StatusText.h"
#include "appframe/UiFonts.h"

namespace {

constexpr int32_t kToggleStatusBarCommand = 9986;

void LayOutFrame(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  LayoutMdiClientForStatusBar(frame, client.right, client.bottom);
}

}  // namespace

HWND CreateStatusBar(HWND frame) {
  // A recorded handle whose window has since been destroyed fails IsWindow, and a new bar is made
  // and recorded.
  if (HWND bar = GetStatusWindow(); bar != nullptr && IsWindow(bar)) return bar;
  // The packed extent has the height in its upper 16 bits; text 16 pixels high gives a bar of 22.
  const int textHeight = GetTextExtentPacked(GetProgramUIFont(0), "000000") >> 16;
  HWND bar = CreateWindowEx(0, kInfoBoxClassName, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 100, textHeight + 6,
                            frame, reinterpret_cast<HMENU>(uintptr_t(kStatusBarId)), GetProgramInstance(),
                            nullptr);
  if (bar == nullptr) return nullptr;
  // The order of these calls must match the field numbers kStatusInfoField, kStatusMenuField and
  // kStatusTextField (0, 1, 2), which later messages use.
  AddInfoBoxField(bar, kInfoBoxPagePreviewKind, 15, 0, 0, "");
  AddInfoBoxField(bar, 0, 2, kStatusMenuBitmap, 0, "");
  AddInfoBoxField(bar, 1, 0, 0, 0, "");
  AddInfoBoxField(bar, 0, 250, 0, 0, "");
  if (MenuRecord* menu = MenuById(kStatusMenuId))
    SendMessage(bar, kInfoBoxSetMenu, kStatusMenuField, reinterpret_cast<LPARAM>(MenuWin32Handle(menu)));
  SetStatusWindow(bar);
  ShowWindow(bar, SW_SHOW);
  LayOutFrame(frame);
  UpdateWindow(bar);
  return bar;
}

void SetStatusText(const char* text) {
  HWND bar = GetStatusWindow();
  if (bar == nullptr) return;
  std::string shown;
  if (text != nullptr) {
    shown = text;
    // "&Open\tCtrl+O" becomes "Open", which is 6 units wide. The tab is searched for after the
    // erase, so its position fits the shortened text.
    if (const size_t amp = shown.find('&'); amp != std::string::npos) shown.erase(amp, 1);
    if (const size_t tab = shown.find('\t'); tab != std::string::npos) shown.resize(tab);
  }
  const int units = text != nullptr ? int(shown.size()) + 2 : 0;
  SendMessage(bar, kInfoBoxSetWidth, kStatusTextField, LPARAM(units));
  SendMessage(bar, kInfoBoxSetText, kStatusTextField, reinterpret_cast<LPARAM>(shown.c_str()));
}

LRESULT SetStatusProgress(int16_t value) {
  HWND bar = GetStatusWindow();
  if (bar == nullptr) return 0;
  // Going through uint16_t keeps a negative value from being sign-extended: -1 arrives as 65535.
  return SendMessage(bar, kInfoBoxSetProgress, kStatusTextField, LPARAM(uint16_t(value)));
}

bool StatusBarVisible() {
  HWND bar = GetStatusWindow();
  return bar != nullptr && IsWindow(bar) && (GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) != 0;
}

void ToggleStatusBar() {
  HWND bar = GetStatusWindow();
  if (bar == nullptr || !IsWindow(bar)) return;
  // Read before ShowWindow changes the answer; the menu text below depends on the same value.
  const bool hide = StatusBarVisible();
  ShowWindow(bar, hide ? SW_HIDE : SW_SHOW);
  const std::string text = LibraryText(hide ? kStatusBarHiddenString : kStatusBarShownString, 255, "");
  SetCommandText(kToggleStatusBarCommand, CountedString(text));
  if (HWND frame = GetParent(bar)) LayOutFrame(frame);
}

void RepaintStatusBar() {
  if (HWND bar = GetStatusWindow(); bar != nullptr && IsWindow(bar)) InvalidateRect(bar, nullptr, TRUE);
}

void InstallStatusBarServices() {
  ApplicationServices& application = GetApplicationServices();
  application.statusBarVisible = [] { return StatusBarVisible(); };
  application.toggleStatusBar = [] { ToggleStatusBar(); };
  // The tool's help goes to the status text while the bar is shown.
  StatusSources& status = GetStatusSources();
  status.statusHelpDisplayActive = [] { return StatusBarVisible(); };
  // Empty help is passed on as null, so the field shrinks to width 0 instead of 2 units.
  status.showStatusHelp = [](const std::string& text) { SetStatusText(text.empty() ? nullptr : text.c_str()); };
  // A repeated notice makes no second bar, since CreateStatusBar returns the existing one.
  GetWindowServices().guideWindowPlaced = [](TWindow*) {
    if (HWND frame = GetFrameWindow()) CreateStatusBar(frame);
  };
}
