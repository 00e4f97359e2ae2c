#pragma once
// Input, activation and paint plumbing: key and mouse messages become the
// framework's events, the mouse capture is kept, the application's
// activation sets the keyboard speed and the dropped-file state.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/user/WindowManager.h"
#include "appframe/EventRecords.h"

class CountedString;
class TBaseObject;
class TView;
class TWindow;

// Key code << 8 OR character code, written into the key event record too.
uint16_t TranslateVirtualKey(int virtualKey, LPARAM keyData);
// A key message into the target chain (events 38, 39 and 40).
void DispatchKeyMessage(const MSG& message);
// The modifier byte of the keys held now.
uint8_t CurrentModifiers();

void BeginMouseCapture(HWND viewWindow);
void EndMouseCapture();
bool IsMouseCaptured();
// A button press in a view's window (client point): the view (or, while
// modal and outside plain document windows, the application) gets the click
// as a mouse event; the pending commands run; the cursor is set again.
void ViewMouseDown(TView* view, int x, int y, int clicks);
// A button release of a view's window (client point).
void ViewMouseUp(HWND window, int x, int y);
// The pointer moved: nothing while the mouse is captured; the point (screen)
// becomes the last mouse position.
void ViewMouseMoved(HWND window, int screenX, int screenY);
POINT LastMousePosition();
bool RightButtonClick();

void SaveKeyboardSpeed();
void RestoreKeyboardSpeed();
void SetFastKeyboardSpeed();
void HandleAppActivation(bool active);
// Whether the application is modal (a modal dialog runs); the application
// object answers this once it exists.
void SetApplicationModalQuery(bool (*isModal)());
bool ApplicationIsModal();

// Asks the application to set the cursor for the mouse position now.
void UpdateCursorForMouse();
// WM_PAINT of a view's window: the views draw through the paint device
// context within BeginPaint and EndPaint.
void PaintViewWindow(TView* view);
// A scroll-bar notification (code in the low word, thumb position in the
// high word) for the scroller that owns the bar.
void ScrollBarToScroller(TView* view, WPARAM code, HWND scrollBar);
// A framework window gains or loses the activation.
void HandleWindowActivation(TWindow* window, bool activating);
TWindow* ActiveFrameworkWindow();
void ForgetActiveFrameworkWindow(TWindow* window);
// Fits the view's port to its frame.
void SyncPeerPort(TView* view);
// A click on the caption bar of a palette (screen point): false when the
// palette has no view to take it.
bool ClickOnCaptionBar(HWND window, POINT point);

// The thumbnail of a document window, shown while it is minimised: null when
// the document's image is under 3 pixels wide or high. The image layer draws
// the image through the services below.
HBITMAP MakeDocumentThumbnail(TWindow* window, int width, int height);
// The zoom factor that fits the shorter side S of the image to the target
// size A: enlargements are positive (A / S rounded up), reductions negative
// (-(S / A)), within -16..16 and never 0.
int ThumbnailZoomFactor(int shorterSide, int targetSize);
struct ThumbnailServices {
  // The size of the document's image (false: the window shows none).
  std::function<bool(TWindow* window, int& width, int& height)> imageSize;
  // A bitmap of the given size with the window's view drawn at the zoom
  // factor; the view's own zoom stays as it was (null: none made).
  std::function<HBITMAP(TWindow* window, int width, int height, int zoom)> drawImage;
};
ThumbnailServices& GetThumbnailServices();

// Gives the popup menus of a dialog keyboard mnemonics: each popup's title
// gets an "&" before its first letter that no other control's mnemonic uses
// (in either case); on Shift-JIS systems before the letter after the last
// "(" of the title. Popups do not mark their own letters as used.
void AssignDialogMnemonics(TView* dialog);
// Centres the window's frame over the main frame, without size, z-order or
// activation change.
void CenterWindowOnFrame(TWindow* window);
// The current port's background colour becomes the button-face colour.
void SetBackColorToButtonFace();
// A counted string from a zero-terminated text (cut at 255 characters), and a
// zero-terminated text from a counted string within a buffer of the size.
void CopyToCountedString(const char* source, CountedString& destination);
void CopyFromCountedString(const CountedString& source, char* destination, size_t size);
// Frees a view object (null: nothing).
void FreeViewObject(TBaseObject* object);

// Sends the frame WM_NCPAINT for the whole frame.
void RepaintFrameNonClient();

// The message as an event for the application's first enabled behaviour:
// false when the behaviour took it (the message is then dropped).
bool MessageToEvent(const MSG& message);
bool HandleMessageAsEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
