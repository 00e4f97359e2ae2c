// The document's File menu in the running program: a document saved in the
// native format and changed afterwards offers Revert to Last Saved, which
// asks (alert 3008) and brings the saved pixels back; closing a changed
// document asks to save it (alert 3003) and Cancel keeps it open; New
// Window opens a second window onto the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "framework/documents/DocumentServices.h"
#include "platform/user/Input.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

// Walks one document through save, edit, revert, a refused close and a second window, as a list of
// steps that RunScript runs in order. A menu command is posted as the last act of a step, so its
// effect, a modal alert included, is looked at in a later step. The steps hand their findings on
// through locals captured by reference, and most of these are checked once the script has ended.
constexpr WPARAM kCloseCommandId = 31;
constexpr WPARAM kSaveAsCommandId = 32;
constexpr WPARAM kRevertCommandId = 34;
constexpr WPARAM kNewWindowCommandId = 1001;

// Packs plane 0 of the composite with one byte a pixel and no padding between rows, so two states
// of the image compare with ==. A 30 by 40 image gives 1200 bytes. EnsureComposite has to come
// first, because the copy reads the composite and not the document's own channels.
std::vector<uint8_t> FirstChannel(TImageDocument* document) {
  const LongRect bounds = document->BoundsRef();
  const int32_t width = bounds.right - bounds.left;
  std::vector<uint8_t> rows(size_t(width) * size_t(bounds.bottom - bounds.top));
  document->EnsureComposite();
  CopyPlaneRowsOut(*document->GetCompositeChannelRef(0), bounds, rows.data(), width);
  return rows;
}

// The texts of the modal alert's items, then the key that answers it.
std::string AnswerAlert(int key) {
  std::string texts;
  for (HWND item = GetWindow(GetModalDialogWindow(), GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
    char text[256] = {};
    GetWindowText(item, text, sizeof text);
    texts += std::string(text) + "|";
  }
  // The key goes in last: it answers the alert, and the item windows read above may be gone
  // afterwards.
  InjectKeyStroke(key);
  return texts;
}

bool RevertOffered() {
  // The enabled state is read from the menus, so they are set up anew before each look at it.
  gApplication->SetupMenus();
  return IsCommandEnabled(kRevertCommandId);
}

TEST(DocumentMenusTest, RevertBringsTheSavedPixelsBackAndClosingAChangedDocumentAsks) {
  TempDrive drive('R');
  InstallFileFormats();
  TImageDocument* document = nullptr;
  std::vector<uint8_t> saved;
  // Each flag starts as the opposite of what is expected, so a step that never ran fails the test.
  bool offeredUnsaved = true, offeredSaved = true, offeredChanged = false, offeredAfter = true;
  std::string revertAlert, closeAlert;
  bool modalForRevert = false, modalForClose = false;
  const int result = RunScript(
      "document-menus",
      {[] {
         AnswerNewImage(30, 40);
         PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
       },
       [&] {
         document = FirstDocument();
         ASSERT_NE(document, nullptr);
         FillPattern(document);
         // The document already counts as changed here, so a missing Revert can be put down to the
         // lack of a saved file.
         document->SetChangeCount(1);
         offeredUnsaved = RevertOffered();
         // Takes the place of the file chooser: it gives a path on the temporary drive and returns
         // true, as if the user had accepted.
         GetDocumentServices().chooseFileToSave = [&](TBaseDocument*, int16_t, std::string& path, int16_t& format) {
           path = drive.Path("menus.KQD");
           format = 0;
           return true;
         };
         PostMessage(GetFrameWindow(), WM_COMMAND, kSaveAsCommandId, 0);
       },
       [&] {
         ASSERT_FALSE(drive.ReadHostFile("menus.KQD").empty());
         document->SetModifiedSinceOpen(false);
         offeredSaved = RevertOffered();
         saved = FirstChannel(document);
         // An edit the user would make with a tool.
         document->GetChannelRef(0)->FillRect({0, 0, 10, 10}, 7);
         // The fill writes straight into the channel, so the composite must be marked out of date
         // and the change count set by hand.
         document->InvalidateAllChannels(false);
         document->SetChangeCount(1);
         offeredChanged = RevertOffered();
         PostMessage(GetFrameWindow(), WM_COMMAND, kRevertCommandId, 0);
       },
       [&] {
         modalForRevert = GetModalDialogWindow() != nullptr;
         revertAlert = AnswerAlert(VK_RETURN);
       },
       [&] { DrawAtIdle(5); },
       [&] {
         EXPECT_EQ(FirstChannel(document), saved);
         EXPECT_EQ(document->GetChangeCount(), 0);
         offeredAfter = RevertOffered();
         // Reverting left the count at 0, and closing asks about a changed document, so a new
         // change is needed first.
         document->SetChangeCount(1);
         PostMessage(GetFrameWindow(), WM_COMMAND, kCloseCommandId, 0);
       },
       [&] {
         modalForClose = GetModalDialogWindow() != nullptr;
         closeAlert = AnswerAlert(VK_ESCAPE);
       },
       [&] {
         EXPECT_EQ(FirstDocument(), document) << "Cancel keeps the document open";
         PostMessage(GetFrameWindow(), WM_COMMAND, kNewWindowCommandId, 0);
       },
       [&] { DrawAtIdle(5); },
       [&] {
         EXPECT_EQ(document->WindowCount(), 2) << "New Window opens a second window onto the document";
         SaveScreen("document-menus");
       }});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(offeredUnsaved) << "no saved file to go back to";
  EXPECT_FALSE(offeredSaved) << "nothing changed since the save";
  EXPECT_TRUE(offeredChanged);
  EXPECT_FALSE(offeredAfter);
  EXPECT_TRUE(modalForRevert);
  EXPECT_NE(revertAlert.find("Revert to the previously saved version of \"menus.KQD\"?"), std::string::npos)
      << revertAlert;
  EXPECT_TRUE(modalForClose);
  // The alert is matched in two pieces, which leaves open how the words between them are spaced or
  // broken.
  EXPECT_NE(closeAlert.find("Save changes to \"menus.KQD\""), std::string::npos) << closeAlert;
  EXPECT_NE(closeAlert.find("before closing?"), std::string::npos) << closeAlert;
}

}  // namespace
