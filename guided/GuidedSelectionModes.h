#pragma once
// The guided selection modes: seven shapes (1 polygon, 2 trace, 3 rectangle,
// 4 oval, 5 square, 6 circle, 7 colour wand), each in three variants (0 new,
// 1 add, 2 subtract) chosen by the variant buttons of the main palette's
// selection cluster "Sele". The mode is shown by the cluster's "Tool" view.
#include <cstdint>

class TView;

// Closes the hint panel, then makes the mode's tool current with its shape
// and flags; modes outside 1, 2, 4-7 are taken as 3.
void SetGuidedSelectionMode(int16_t mode, int32_t variant);
// The mode the "Tool" view shows (3 without it).
int16_t GetGuidedSelectionMode();
int32_t GetGuidedSelectionVariant();
// The mode of the current tool (0: no selection tool is current).
int16_t ModeOfCurrentTool();
// The cluster follows the current tool: mode, variant pictures, the pressed
// variant button and the move button.
void UpdateGuidedToolButtons();
// Shows or hides the cluster, its subviews enabled to match.
void ShowSelectionCluster(bool shown, bool redraw);
// The cluster of the main palette (none when its template has none).
TView* SelectionCluster();
