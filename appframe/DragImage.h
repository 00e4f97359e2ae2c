#pragma once
// The drag image: a UI bitmap that follows the mouse over the screen while
// a one-thumb slider is dragged. The screen under it is saved and put back
// as it moves. One at a time for the whole program.

// Ends any previous image, then shows the UI bitmap centred on the screen
// point (x, y).
void BeginDragImage(int uiBitmap, int x, int y);
// Moves the image so that it is centred on (x, y).
void MoveDragImage(int x, int y);
// Puts the saved screen back and frees the bitmaps.
void EndDragImage();
bool DragImageShown();
