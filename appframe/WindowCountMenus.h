#pragma once
// The menu rules that follow the number of document windows: at 30 windows
// nothing more may open one, and the window arrangement commands need a
// document window.
constexpr int kDocumentWindowLimit = 30;

// The guided interface locks the menu bar while it leads the user through a
// step (unlocked until it says so).
void SetMenuBarLocked(bool locked);
bool IsMenuBarLocked();

// The number of MDI document windows (never negative).
int GetDocumentWindowCount();
// True unless the guided interface's current image view keeps its windows placed.
bool WindowArrangementAllowed();
// Run as the menus are set up.
void UpdateMenusForWindowCount();
// The same for a given number of document windows.
void ApplyWindowCountRule(int documentWindows);
