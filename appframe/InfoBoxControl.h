#pragma once
// The "InfoBox" control: the status bar of the frame. A row of fields, each
// with a width in character units, an optional icon from the UI bitmap
// table, a text, an optional progress bar and an optional field menu. It
// always draws with UI font kind 0.
#include <cstdint>
#include <functional>

#include "platform/user/WindowTypes.h"

constexpr const char* kInfoBoxClassName = "InfoBox";
constexpr int kInfoBoxWindowExtra = 4;
constexpr int kInfoBoxTextLimit = 256;

// Field messages (wParam: the field index).
constexpr UINT kInfoBoxSetText = 0x5F4;      // lParam: text, or null for empty
constexpr UINT kInfoBoxSetMenu = 0x5F5;      // lParam: menu handle; no redraw
constexpr UINT kInfoBoxSetWidth = 0x5F6;     // lParam <= 0xFFFF: units; above: add the signed low word
constexpr UINT kInfoBoxSetIcon = 0x5F7;      // lParam: UI bitmap number
constexpr UINT kInfoBoxSetProgress = 0x5F8;  // lParam: percent (0: none)

// A field of this kind opens the page-placement popup on a click.
constexpr uint16_t kInfoBoxPagePreviewKind = 9;

LRESULT InfoBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Appends a field; widthUnits -1 means (text length + 1) units.
void AddInfoBoxField(HWND window, uint16_t kind, int widthUnits, uint16_t icon, uint16_t percent,
                     const char* text);
// Draws the fields that need it: one (index) or all (-1).
void DrawInfoBoxFields(HWND window, HDC dc, int index, bool drawIcons);

// What a test or the status bar reads back of a field (false: no such field).
struct InfoBoxFieldState {
  int width = 0;  // pixels
  uint16_t icon = 0;
  uint16_t progressStart = 0;
  uint16_t progressEnd = 0;
  uint16_t kind = 0;
  HMENU menu = nullptr;
  const char* text = "";
};
bool GetInfoBoxField(HWND window, int index, InfoBoxFieldState& out);
int InfoBoxFieldCount(HWND window);
int InfoBoxUnitWidth(HWND window);

// The page-placement popup of the active document window, opened at a screen
// point by a click on a field of kind 9; the image windows fill it.
struct InfoBoxHooks {
  std::function<void(POINT screen)> showPagePreview;
};
InfoBoxHooks& GetInfoBoxHooks();
// Outside modal states: the active document window's popup, and one more
// menu update pending.
void ShowActiveDocumentPagePreview(POINT screen);
