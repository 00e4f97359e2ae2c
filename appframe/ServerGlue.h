#pragma once
// The glue between the document server's objects and the program: the
// frame's server commands, the documents made for objects, the File menu's
// server items (Update, Close and Return, Exit and Return), the titles of
// served documents and what a served document tells its object.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/WindowTypes.h"
#include "toolbox/LongRect.h"

class CLumicrafter;
class MainFrame;
class TBaseDocument;

// Frame commands of the server: 98 reads an object's document from its
// stream (the parameter is the object), 430 Update, 431 Close and Return,
// 436 Exit and Return; every other number goes to the frame's command.
constexpr int32_t kReadServedDocumentCommand = 98;
constexpr int32_t kUpdateCommand = 430;
constexpr int32_t kCloseAndReturnCommand = 431;
constexpr int32_t kExitAndReturnCommand = 436;
// Strings of the first resource library: the server's File menu items (103
// and 104 with the container's names) and the word of embedded titles.
constexpr unsigned kUpdateItemString = 102;
constexpr unsigned kCloseAndReturnToString = 103;
constexpr unsigned kExitAndReturnToString = 104;
constexpr unsigned kCloseAndReturnString = 105;
constexpr unsigned kExitAndReturnString = 106;
constexpr unsigned kEmbeddedDocumentWordString = 108;

// The frame procedure's WM_COMMAND entry.
LRESULT HandleServerCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam);

// The document made for an object: read from the object's held stream, or a
// new untitled one (the New Image dialog asks its size), its windows made
// but not shown. A failure frees what was made and is raised on, with
// message 130/6 (130/5 with the fallback flag) when it had none.
TBaseDocument* CallMakeOLEDocument(bool fallback, CLumicrafter* object, bool fromStream);

// flag true: while the object is shown and served for a container, the File
// menu's Save, Close and Exit become Update, Close and Return to the
// container's object and Exit and Return to the container (the first time,
// the items' texts are kept); false: the items come back.
bool UpdateServerMenus(bool flag, CLumicrafter* object);
// Titles a served document "<word> <n> in <container object>" once the
// container has named its object, then the server menus for it.
bool UpdateEmbeddedDocumentTitle(TBaseDocument* document);
bool SetEmbeddedDocumentTitle(TBaseDocument* document, const std::string& text);
// Closes the served document (its Close command) and brings the titles and
// menus up to date for the front document.
void CloseServedDocument(TBaseDocument* document);
bool CloseFrontServedDocument();
// The container of the front document saves it.
void SaveFrontEmbeddedDocument();
// What a served document tells its object.
void EmbeddedDocumentClosing(TBaseDocument* document);
void CloseEmbeddedDocumentWindow(CLumicrafter* object);
bool NotifyEmbeddedDocumentSaved(CLumicrafter* object);
bool ServerDocumentQuietFlag(const CLumicrafter* object);

int32_t DocumentChangeCount(const TBaseDocument* document);
void ShowServedDocumentWindows(TBaseDocument* document);
bool IsMainWindowVisible();
// The document's image size in pixels; 100 x 100 without a document.
void GetDocumentExtent(TBaseDocument* document, int32_t& width, int32_t& height);

// The server object a document serves (none).
CLumicrafter* ServerObjectOf(const TBaseDocument* document);
// The document of the front document window (none).
TBaseDocument* FrontDocument();

// Set by DoVerb HIDE, cleared by the showing verbs: closing an object then
// leaves the frame hidden. It starts set when the program was started to
// serve objects.
bool HiddenServer();
void SetHiddenServer(bool hidden);
// Start-up: the program-wide server state afresh, and the menu set-up's and
// the preferences file's calls registered.
void InstallServerGlue();

// What the server asks of the image engine, which registers it at start-up.
struct ServerDocumentServices {
  // The document's image bounds in pixels (false: none).
  std::function<bool(TBaseDocument* document, LongRect& bounds)> documentBounds;
  // The document flattened into a packed DIB in a global block (null when it
  // cannot be made).
  std::function<HANDLE(TBaseDocument* document)> renderDocumentDib;
};
ServerDocumentServices& GetServerDocumentServices();
