#pragma once
// What documents ask of the layers above the framework: alerts with an
// answer, the save dialog, the periodic timer, the guided activities and the
// printing layer. Each layer fills in its entries at start-up; an empty entry
// answers as noted beside it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolbox/CountedString.h"
#include "toolbox/Memory.h"

class TBaseDocument;
class TFileObjectList;

// A mail message whose recipients were chosen: it sends one file as its
// attachment under a title. Failures raise (0 for a cancel).
class DocumentMailMessage {
 public:
  virtual ~DocumentMailMessage() = default;
  virtual void Send(const std::string& path, const CountedString& title) = 0;
};

struct SaveDialogOptions;

struct DocumentServices {
  // Runs an alert with its four parameters; the item picked (1).
  std::function<int(int16_t alert, const std::array<std::string, 4>& parameters)> runAlert;
  // The save dialog of the kind (4 Save, 5 Save As, 8 Save a Copy): the
  // chosen path and format; false when cancelled (false).
  std::function<bool(TBaseDocument* document, int16_t kind, std::string& path, int16_t& format)>
      chooseFileToSave;
  std::function<void()> pausePeriodicTimer;
  std::function<void()> resumePeriodicTimer;
  // After a document is opened: true when it stays open and is shown; false
  // when it was refused, and then it has been closed and freed (true).
  std::function<bool(TBaseDocument* document, const std::string& path)> conformOpenedDocument;
  // The open dialog for the command, without opening: a new list of file
  // objects for the chosen files (the application's ChooseFiles); false
  // after a failure.
  std::function<bool(int32_t command, TFileObjectList*& files)> chooseFilesToOpen;
  // A guided save runs (false).
  std::function<bool()> guidedSaveRunning;
  // After a revert or an open: a document of too many layers is merged
  // (with a notice unless forced) and, while makeUntitled is set, made
  // untitled (the flag is then cleared). Nothing when empty.
  std::function<void(TBaseDocument* document, bool forced, uint8_t& makeUntitled)> flattenWhenTooManyLayers;
  // Whether mail can be sent (false), and a new message with its
  // recipients chosen (null: out of memory; a cancelled choice raises 0).
  std::function<bool()> mailAvailable;
  std::function<std::unique_ptr<DocumentMailMessage>()> newMailMessage;
  // The guided activities run a save of their own kind: the three save
  // options they ask for (false: none).
  std::function<bool(std::array<uint8_t, 3>& options)> guidedSaveOptions;
  // The guided activities' part of the save dialog's set-up: they may choose
  // another dialog for the command and the path it proposes (nothing).
  std::function<void(int32_t command, SaveDialogOptions& options)> guideFileDialogHook;
};
DocumentServices& GetDocumentServices();

// The save dialog a document sets up before it runs (its SetUpSaveDialog),
// and what the dialog's option boxes answered.
struct SaveDialogOptions {
  int16_t dialogId = 0;      // the dialog template; 0: the one of the dialog's kind
  std::string proposedName;  // the name the dialog proposes ("": the document's file name)
  // Boxes 2000 (flatten) and 2001 (extra channels left out) are shown.
  bool showOptions = false;
  // The boxes' remembered states, handed in and kept after the dialog.
  std::array<uint8_t, 2> checks{};
  // The boxes' states at OK.
  bool flatten = false;
  bool colorOnly = false;
  // What the boxes' rules ask of the document (none: false).
  std::function<bool()> documentIsFlat;
  std::function<bool()> documentHasExtraChannels;
  // The format writes fewer channels than the document has (false).
  std::function<bool(int16_t format)> formatWritesFewerChannels;
};
SaveDialogOptions& GetSaveDialogOptions();

// The services' answers, with their defaults.
int RunDocumentAlert(int16_t alert, const std::array<std::string, 4>& parameters);
bool ConformOpenedDocument(TBaseDocument* document, const std::string& path);
