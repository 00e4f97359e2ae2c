#pragma once
// What views and windows ask of the layers that sit above the framework or
// are built later: the application frame's window peers and modal loop, the documents,
// the application's tracking and clipboard queries, printing and help.
// Each part registers its answers at start-up; an entry left empty does
// nothing and answers as noted beside it.
#include <cstdint>
#include <functional>

#include "platform/gdi/GdiTypes.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/CountedString.h"

class TBaseObject;
class THandlerNode;
class TBaseDocument;
class TView;
class TWindow;
class TTrackingCommand;
class TUndoableCommand;
class TCommandHandler;

// A window peer as the framework sees it: an opaque object of the application frame.
using WindowPeerRef = void*;

// The record a window peer is made from.
struct WindowPeerRecord {
  RECT frame{};  // the client frame in screen coordinates
  int16_t kind = 0;
  bool option1 = false;  // size box
  bool option2 = false;  // dialog look
  bool shown = false;
  const char* title = "";
};

struct WindowServices {
  // ---- Window peers (the application frame) ----
  // A new peer and its Win32 window (null peer: none could be made).
  std::function<WindowPeerRef(const WindowPeerRecord& record, TWindow* window)> newPeer;
  // The peer's Win32 window, and its kind (1: an MDI document window).
  std::function<HWND(WindowPeerRef peer)> peerWindow;
  std::function<int(WindowPeerRef peer)> peerKind;
  // The peer forgets or learns its view and document.
  std::function<void(WindowPeerRef peer, TWindow* window)> setPeerView;
  std::function<void(WindowPeerRef peer, TBaseDocument* document)> setPeerDocument;
  // A window is going, whether or not it owns its peer: whatever recorded it
  // (the active window, a peer showing it) forgets it.
  std::function<void(TWindow* window, WindowPeerRef peer)> windowGone;
  std::function<void(WindowPeerRef peer, const char* name)> setPeerToolTipName;
  // The peer shows or hides its window as its framework window is shown.
  std::function<void(WindowPeerRef peer)> peerShowState;
  // A detached peer is unlinked and deleted.
  std::function<void(WindowPeerRef peer)> removeDocumentPeer;
  // The peer's own scroll bars (index 0 vertical, 1 horizontal): their
  // window, whether the peer has them and whether they show.
  std::function<HWND(WindowPeerRef peer, int index)> peerScrollBar;
  std::function<bool(WindowPeerRef peer, int index)> peerHasScrollBar;
  std::function<bool(WindowPeerRef peer, int index)> peerScrollBarVisible;
  std::function<void(WindowPeerRef peer, int index, int minimum, int maximum)> setPeerScrollRange;
  std::function<void(WindowPeerRef peer, int index, int position)> setPeerScrollPos;
  std::function<int(WindowPeerRef peer, int index)> getPeerScrollPos;
  std::function<void(WindowPeerRef peer, int minWidth, int minHeight, int maxWidth, int maxHeight)>
      setPeerTrackingLimits;
  // Room for a box at the bottom left of a document window, beside its
  // horizontal bar (width 0: none): the bar keeps showing and starts after
  // it, and the content window reaches that many rows down into the bar's
  // strip, which answers how many.
  std::function<void(WindowPeerRef peer, int width, int height)> setPeerBoxRoom;
  std::function<int(WindowPeerRef peer)> peerBoxRoomHeight;
  // The chain of document windows, front to back (null at the end).
  std::function<TWindow*()> firstDocumentWindow;
  std::function<TWindow*(TWindow* window)> nextDocumentWindow;
  // The frame kind of the peer whose Win32 window is given (0 when none).
  std::function<int(HWND window)> peerKindOfWindow;
  // The active framework window: the running modal dialog's, else the
  // active document window's (null).
  std::function<TWindow*()> activeWindowObject;

  // ---- Application frame services ----
  // Offset of the client area inside the frame window and the frame's extra
  // size (0, 0, 0, 0: none).
  std::function<void(HWND window, POINT* clientOffset, POINT* extraSize)> getWindowFrameInsets;
  // The MDI client and the main frame window (null).
  std::function<HWND()> mdiClient;
  std::function<HWND()> mainFrame;
  // The hidden window that holds the Win32 windows of controls outside any
  // window (null).
  std::function<HWND()> controlHoldingWindow;
  // The window of the running modal dialog (null: none, or the frame).
  std::function<HWND()> modalDialogWindow;
  // A clue card window of the guided interface is open (false).
  std::function<bool()> clueCardOpen;
  // Modal state: the level (0), ending the running loop, running a window
  // modally ('ok  '), whether a loop runs (false).
  std::function<int()> modalLevel;
  std::function<void(int32_t result)> endModal;
  std::function<int32_t(TWindow* window)> runModalDialog;
  std::function<bool()> isInModalLoop;
  // The menu command being dispatched (0).
  std::function<int32_t()> dispatchingCommand;
  // The guide window's and the palette window's templates were built.
  std::function<void(TWindow* window)> guideWindowBuilt;
  std::function<void(TWindow* window)> paletteWindowBuilt;
  // The guide window has been placed in the frame: the frame's status bar is made.
  std::function<void(TWindow* window)> guideWindowPlaced;
  // Windows 95 shell look (caption tool tips).
  std::function<bool()> isWindows95;
  // Help: context-help mode (false) and a help topic on the frame.
  std::function<bool()> inContextHelpMode;
  std::function<void(int32_t topic)> showHelpContext;
  // Cursor resource of the application's module (arrow for 0).
  std::function<void(int16_t cursorId)> setCursor;
  // Scroll Lock is toggled on (false).
  std::function<bool()> scrollLockOn;

  // ---- Documents ----
  // The document as a handler of the target chain (null).
  std::function<THandlerNode*(TBaseDocument* document)> documentHandler;
  std::function<void(TBaseDocument* document, TView* view)> addView;
  std::function<void(TBaseDocument* document, TView* view)> removeView;
  std::function<void(TBaseDocument* document, TWindow* window)> addWindow;
  std::function<void(TBaseDocument* document, TWindow* window)> removeWindow;
  // Closes the window through its document (without one: the window's
  // CloseAndFree).
  std::function<void(TBaseDocument* document, TWindow* window)> closeWindow;
  // Frees the document with its views.
  std::function<void(TBaseDocument* document)> freeDocument;
  std::function<void()> endFreeTransformMode;

  // ---- Application ----
  // The application's windows without a document.
  std::function<void(TWindow* window)> addApplicationWindow;
  std::function<void(TWindow* window)> removeApplicationWindow;
  // Tracks the mouse for a tracking command; answers the command to perform
  // (null: nothing to perform).
  std::function<TUndoableCommand*(TTrackingCommand* command)> trackMouse;
  // A view for the importable data on the clipboard (null).
  std::function<TView*()> makeClipboardView;
};

WindowServices& GetWindowServices();

// The help topic through the application frame's help (HELP_CONTEXT), answering 1
// (handled): a default operation of small classes with their own slot
// tables. The window is not used.
int32_t ShowHelpTopicAndAnswerOne(HWND window, int32_t topic);
