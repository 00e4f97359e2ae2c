#pragma once
// Owner-drawn items of the program's controls: the items of a popup menu in
// an owner-drawn combo box (text and icon of the menu's items, separators as
// lines) and owner-drawn push buttons, answered for the windows that hold
// such controls.
#include "platform/user/OwnerDraw.h"
#include "platform/user/WindowTypes.h"

// Empties the combo box and adds one entry per item of the menu but its
// separators (a list has no empty entries: the entry after a separator
// draws the line at its top), each carrying the menu's record; the checked
// item becomes the selection.
void FillComboFromMenu(HWND combo, HMENU menu);
// The menu position of an entry of such a combo box (-1: none).
int MenuPositionOfComboEntry(HWND combo, int entry);
// The entry of a menu position (a separator: the entry after it; -1: none).
int ComboEntryOfMenuPosition(HWND combo, int position);

// One item of a popup menu's list at the offsets of its menu (from the item's left).
void DrawPopupMenuItem(const DRAWITEMSTRUCT& item, int textOffset, int iconOffset);
// ODA_DRAWENTIRE and ODA_SELECT draw the item; a focus adds the focus frame.
void DrawOwnerMenuItem(const DRAWITEMSTRUCT& item);
// A rounded button face with the window text; the item form adds a focus frame.
void DrawOwnerButton(const DRAWITEMSTRUCT& item);
void DrawOwnerButtonItem(const DRAWITEMSTRUCT& item);

// WM_MEASUREITEM and WM_DRAWITEM for a window holding such controls; false
// for other messages.
bool AnswerOwnerDrawMessage(UINT message, LPARAM lParam);
