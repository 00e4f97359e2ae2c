// Duplicate Layer and Duplicate Image in the running program: a layer copied
// above itself and undone, the Duplicate Layer dialog driven by clicks into
// another open document of another size and into a new document, and
// Duplicate Image with Alt held, with the merge box and cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DuplicateDialogs.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/ResourceDialogFixture.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

using namespace program_script;

// Duplicates layers and whole images in scripted runs, then compares names, layer counts and a few
// sampled pixels. Documents are numbered from 1 and looked up again by number when a step runs,
// while layers are indexed from 0 at the bottom. Posted work has to be finished with Settle before
// its result is read. A modal dialog is worked by its own list of steps inside WithDialog, and the
// script step that opened it then carries on. Findings go into locals of the test, which are
// checked after RunScript returns.
constexpr int32_t kDuplicateImage = 1134;

// The using lines are needed because the base depends on the template parameter: without them a
// plain call such as View(id) in Dimmed would not be looked up there.
template <class DialogClass>
struct Items : DialogItems<DialogClass> {
  using DialogItems<DialogClass>::Dialog;
  using DialogItems<DialogClass>::View;
  using DialogItems<DialogClass>::Item;
  using DialogItems<DialogClass>::Text;
  using DialogItems<DialogClass>::Click;
  using DialogItems<DialogClass>::Type;
  using DialogItems<DialogClass>::Open;
  using DialogItems<DialogClass>::Pick;
  // The array type admits just four characters and the terminator, which is why a short id is
  // padded, as in "ok  ". The cast is unchecked, so the id must name a control.
  static bool Dimmed(const char (&id)[5]) { return static_cast<TControl*>(View(id))->IsDimmed(); }
};
using LayerDialog = Items<TDuplicateLayerDialog>;
using ImageDialog = Items<TDuplicateImageDialog>;

// Opens a modal dialog through the call; the steps run one per wait once
// the dialog is up (the last one ends it), then the script goes on. A dialog
// that does not end is cancelled.
template <class D>
void WithDialog(const std::function<void()>& open, std::vector<Step> steps) {
  // The dialog is found through a function, since it does not exist until the open call has run.
  // Giving up asks again whether it is there, as it may have ended by itself.
  RunDialogSteps({.window = DialogWindowOf([] { return D::Dialog(); }),
                  .steps = std::move(steps),
                  .giveUp = [] { if (D::Dialog() != nullptr) D::Click(D::Item("cncl")); },
                  .after = ScriptWaitHook()},
                 open);
}

// The order matters: pumping messages may queue commands, the pending commands then run, and
// drawing comes last so that it shows their outcome.
void Settle() {
  PumpMessages();
  gApplication->ProcessPendingCommands();
  DrawAtIdle(4);
}

// Counts from 1, and n must not be lower. Gives null when there is no application, when fewer than
// n documents are open, or when the document is not an image.
TImageDocument* DocumentAt(int32_t n) {
  if (gApplication == nullptr || gApplication->Documents().GetSize() < n) return nullptr;
  return dynamic_cast<TImageDocument*>(gApplication->Documents().At(n));
}

// Gives the first raster view in the order of EachView. The test on found keeps later views from
// replacing it; a null document or one without such a view gives null.
TView* ViewOf(TImageDocument* document) {
  TView* found = nullptr;
  if (document != nullptr)
    document->EachView([&](TView* view) {
      if (found == nullptr && IsRasterView(view)) found = view;
    });
  return found;
}

// The sizes are captured by value because the step runs after this function has returned. The
// command is posted, so the new document is there for the next step and not yet in this one.
Step NewDocumentOf(int32_t height, int32_t width) {
  return [=] {
    AnswerNewImage(height, width);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  };
}

// A new layer above the current one of the document.
Step AddLayer(int32_t document) {
  // Keeps the document's number and not a pointer, since the list of steps is built before the
  // script has opened the document.
  return [=] {
    PostImageCommand(NewAddLayerCommand(ViewOf(DocumentAt(document)), nullptr, 0, -1, false));
    Settle();
  };
}

// Lists the names from the bottom layer up. A flat image gives an empty list, which the tests use
// to tell it from an image with a single layer.
std::vector<std::string> LayerNames(TImageDocument* document) {
  std::vector<std::string> names;
  const TLayeredImage* image = document->GetLayeredImage();
  if (image->HasNoLayers()) return names;
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    CountedString name;
    image->GetLayerName(i, name);
    names.push_back(name.ToString());
  }
  return names;
}

void Undo(TImageDocument* document) {
  TView* view = ViewOf(document);
  // The last command may be held by the view or by the document, so Undo is sent to the view if it
  // has one and otherwise to the document. The document must have a raster view, as the result is
  // used without a check.
  TCommandHandler* holder =
      view->GetLastCommand() != nullptr ? static_cast<TCommandHandler*>(view) : static_cast<TCommandHandler*>(document);
  holder->DoMenuCommand(kUndoCommand);
  Settle();
}

using Names = std::vector<std::string>;

TEST(DuplicateTest, ALayerWithoutTheDialogGoesRightAboveItselfAndUndoes) {
  Names after, undone;
  int16_t current = -1;
  EXPECT_EQ(RunScript("duplicate-layer-at-once",
                      {NewDocumentOf(40, 50), AddLayer(1), AddLayer(1),
                       [&] {
                         // Names the layer by index: 1 is Layer 1, although Layer 2 was added
                         // above it. The copy takes index 2 and pushes Layer 2 up to 3. The other
                         // tests pass -1, which brings up the dialog for the current layer.
                         DoDuplicate(ViewOf(DocumentAt(1)), 1);
                         Settle();
                         after = LayerNames(DocumentAt(1));
                         current = DocumentAt(1)->GetLayeredImage()->GetCurrentLayerIndex();
                         Undo(DocumentAt(1));
                         undone = LayerNames(DocumentAt(1));
                       }}),
            0);
  EXPECT_EQ(after, (Names{"Background", "Layer 1", "Layer 1 copy", "Layer 2"}));
  EXPECT_EQ(current, 2);
  EXPECT_EQ(undone, (Names{"Background", "Layer 1", "Layer 2"}));
}

TEST(DuplicateTest, TheDialogSendsALayerIntoAnotherDocumentCentredOnTop) {
  std::string title, source, firstName, otherName, newName, documentName, otherDocumentName;
  std::vector<std::string> documentNames;
  bool documentDimmed = false, documentEnabledForNew = false;
  int destinations = 0;
  Names target, targetUndone, sourceAfter;
  // The start values are the reverse of the expected ones, so pixels that were never read fail the
  // test.
  uint8_t centre = 0, corner = 255;
  EXPECT_EQ(
      RunScript(
          "duplicate-layer-dialog",
          {NewDocumentOf(40, 50), AddLayer(1),
           [&] {
             // Layer 1 is opaque only over (10, 10)-(20, 20).
             const PlaneRef& t = DocumentAt(1)->GetLayeredImage()->GetSheet(1)->GetTransparencyRef(kLivePlanes);
             // Clearing the transparency and filling one small square gives the layer a content
             // box with a known centre, (15, 15), by which its placing can be measured.
             t->FillAll(0);
             t->FillRect({10, 10, 20, 20}, 255);
           },
           NewDocumentOf(60, 80),
           [&] {
             // The names in use are noted before the dialog opens, to show later that the name it
             // proposes for a new document is not among them.
             for (int32_t n = 1; n <= 2; ++n) documentNames.push_back(DocumentAt(n)->FullName().ToString());
             WithDialog<LayerDialog>([] { DoDuplicate(ViewOf(DocumentAt(1)), -1); },
                                     {[&] {
                                        char text[128] = {};
                                        GetWindowText(GetParent(LayerDialog::Dialog()->PortWindow()), text,
                                                      sizeof text);
                                        title = text;
                                        source = LayerDialog::Text("srcn");
                                        firstName = LayerDialog::Text("name");
                                        documentDimmed = LayerDialog::Dimmed("dnam");
                                        // The popup holds the two documents as items 1 and 2 and
                                        // New as item 3. The steps pick New first and document 2
                                        // after it, so the way back from New is tried as well.
                                        destinations = static_cast<TPopup*>(LayerDialog::View("dest"))->CountItems();
                                        LayerDialog::Open("dest");
                                      },
                                      [] { LayerDialog::Pick("dest", 3); },
                                      [&] {
                                        newName = LayerDialog::Text("name");
                                        documentName = LayerDialog::Text("dnam");
                                        documentEnabledForNew = !LayerDialog::Dimmed("dnam");
                                        // Opening the popup and picking from it are separate
                                        // steps, with a wait between them for the list to come up.
                                        LayerDialog::Open("dest");
                                      },
                                      [] { LayerDialog::Pick("dest", 2); },
                                      [&] {
                                        otherName = LayerDialog::Text("name");
                                        otherDocumentName = LayerDialog::Text("dnam");
                                        SaveScreen("duplicate-layer-dialog");
                                        LayerDialog::Click(LayerDialog::Item("ok  "));
                                      }});
             Settle();
             TImageDocument* second = DocumentAt(2);
             target = LayerNames(second);
             sourceAfter = LayerNames(DocumentAt(1));
             // Without a second layer there is no sheet 1 to read. Leaving here keeps the start
             // values, and the expectations below report the failure.
             if (target.size() != 2) return;
             const PlaneRef& t = second->GetLayeredImage()->GetSheet(1)->GetTransparencyRef(kLivePlanes);
             // The middle of a 60 by 80 image is (30, 40), so the square moves by 15 down and 25
             // across to (25, 35)-(35, 45). The point (15, 15) would be opaque if the layer had
             // kept its old place.
             centre = t->GetPixel(30, 40);
             corner = t->GetPixel(15, 15);
             Undo(second);
             targetUndone = LayerNames(second);
           }}),
      0);
  EXPECT_EQ(title, "Duplicate Layer");
  EXPECT_EQ(source, "Layer 1");
  EXPECT_EQ(firstName, "Layer 1 copy");
  EXPECT_TRUE(documentDimmed);
  EXPECT_EQ(destinations, 3) << "two documents and New";
  // New: the first default name, and a new untitled name is asked for.
  EXPECT_EQ(newName, "Layer 1");
  EXPECT_TRUE(documentEnabledForNew);
  EXPECT_TRUE(documentName.starts_with("Untitled-")) << documentName;
  EXPECT_EQ(std::count(documentNames.begin(), documentNames.end(), documentName), 0) << documentName;
  // The other document: its next default name; no document name.
  EXPECT_EQ(otherName, "Layer 1");
  EXPECT_EQ(otherDocumentName, "");
  EXPECT_EQ(target, (Names{"Background", "Layer 1"}));
  EXPECT_EQ(sourceAfter, (Names{"Background", "Layer 1"}));
  EXPECT_EQ(centre, 255) << "the content's centre lands in the middle of the other document";
  EXPECT_EQ(corner, 0);
  // An empty list means a flat image: the undo takes away the added layer and also turns the
  // Background layer back into a plain image.
  EXPECT_TRUE(targetUndone.empty());
}

TEST(DuplicateTest, ThePlainBackgroundIntoANewDocumentGivesAFlatDocument) {
  bool nameDimmed = false;
  std::string name, title;
  int32_t documents = 0;
  bool flat = false, samePixels = false;
  EXPECT_EQ(RunScript("duplicate-layer-new-document",
                      {NewDocumentOf(30, 40), AddLayer(1),
                       [] {
                         // Layer 1 is current after being added, so the background is selected by
                         // index 0, and Settle lets that take effect before the pattern is
                         // painted.
                         PostSelectLayerCommand(ViewOf(DocumentAt(1)), 0, false);
                         Settle();
                         FillPattern(DocumentAt(1));
                       },
                       [&] {
                         WithDialog<LayerDialog>([] { DoDuplicate(ViewOf(DocumentAt(1)), -1); },
                                                 {[] { LayerDialog::Open("dest"); },
                                                  [] { LayerDialog::Pick("dest", 2); },
                                                  [&] {
                                                    // With one document open, New is item 2 of the
                                                    // popup, where it was item 3 with two documents.
                                                    nameDimmed = LayerDialog::Dimmed("name");
                                                    name = LayerDialog::Text("name");
                                                    LayerDialog::Type("dnam", "Backdrop");
                                                  },
                                                  [] { LayerDialog::Click(LayerDialog::Item("ok  ")); }});
                         Settle();
                         documents = gApplication->Documents().GetSize();
                         TImageDocument* copy = DocumentAt(2);
                         // If no copy was made, flat and samePixels stay false and the
                         // expectations below fail, with no null document used.
                         if (copy == nullptr) return;
                         title = copy->FullName().ToString();
                         flat = copy->GetLayeredImage()->HasNoLayers();
                         // The pattern depends on the channel, so comparing two channels at one
                         // point also shows planes that changed places.
                         samePixels = copy->GetChannelRef(2)->GetPixel(7, 9) == PatternSample(2, 7, 9) &&
                                      copy->GetChannelRef(0)->GetPixel(7, 9) == PatternSample(0, 7, 9);
                       }}),
            0);
  EXPECT_TRUE(nameDimmed) << "a background has no name of its own";
  EXPECT_EQ(name, "Background");
  EXPECT_EQ(documents, 2);
  EXPECT_EQ(title, "Backdrop");
  EXPECT_TRUE(flat);
  EXPECT_TRUE(samePixels);
}

// The open documents' names and layer counts (0: flat).
struct Open {
  // The two lists run side by side: entry i of both belongs to document i + 1.
  std::vector<std::string> titles;
  std::vector<int16_t> layers;
};
Open OpenDocuments() {
  Open open;
  for (int32_t n = 1; n <= gApplication->Documents().GetSize(); ++n) {
    TImageDocument* d = DocumentAt(n);
    open.titles.push_back(d->FullName().ToString());
    open.layers.push_back(d->GetLayeredImage()->HasNoLayers() ? int16_t(0) : d->GetLayeredImage()->CountLayers());
  }
  return open;
}

TEST(DuplicateTest, DuplicateImageWithAltWithMergeAndCancelled) {
  // As elsewhere, the flags start out wrong on purpose: the merge box should be dimmed for the
  // flat image and enabled for the layered one.
  bool mergeDimmedFlat = false, mergeDimmedLayered = true;
  std::string proposed, source, first;
  int32_t afterCancel = 0;
  Open afterAlt, afterMerge;
  std::vector<Step> steps = {
      NewDocumentOf(30, 40),
      [&] {
        // A flat image: nothing to merge.
        WithDialog<ImageDialog>([] { MenuCommandEntry(kDuplicateImage); },
                                {[&] {
                                  mergeDimmedFlat = ImageDialog::Dimmed("merg");
                                  ImageDialog::Click(ImageDialog::Item("cncl"));
                                }});
        Settle();
        afterCancel = gApplication->Documents().GetSize();
      },
      AddLayer(1), AddLayer(1),
      // With Alt held: no dialog, the name made unique, the layers kept.
      [] { InjectKey(VK_MENU, true); },
      [&] {
        gApplication->SetupMenus();
        // The command must be entered while Alt is still down. With Alt up it would bring up the
        // dialog, and no dialog steps are waiting here.
        MenuCommandEntry(kDuplicateImage);
        // Another key between keeps Alt's release from opening the menu bar.
        InjectKey(VK_SHIFT, true);
        InjectKey(VK_SHIFT, false);
        InjectKey(VK_MENU, false);
        Settle();
        afterAlt = OpenDocuments();
        // The original's window is brought to the front again, so that the next Duplicate Image
        // starts from it and not from the copy just made.
        ViewOf(DocumentAt(1))->GetWindow()->Select();
        Settle();
      },
      [&] {
        // The number in an untitled name is not known beforehand, so the name is read here and the
        // expected titles are built from it.
        first = DocumentAt(1)->FullName().ToString();
        WithDialog<ImageDialog>([] { MenuCommandEntry(kDuplicateImage); },
                                {[&] {
                                   source = ImageDialog::Text("srcn");
                                   proposed = ImageDialog::Text("name");
                                   mergeDimmedLayered = ImageDialog::Dimmed("merg");
                                   // The box is clicked in one step and OK in the next, so the
                                   // merge is set before the dialog ends.
                                   ImageDialog::Click(ImageDialog::Item("merg"));
                                 },
                                 [] { ImageDialog::Click(ImageDialog::Item("ok  ")); }});
        Settle();
        afterMerge = OpenDocuments();
      }};
  EXPECT_EQ(RunScript("duplicate-image", steps), 0);
  EXPECT_TRUE(mergeDimmedFlat);
  EXPECT_EQ(afterCancel, 1) << "a cancelled dialog makes nothing";
  EXPECT_EQ(afterAlt.titles, (std::vector<std::string>{first, first + " copy"}));
  // Three layers are the background and the two added ones; the copy made with Alt keeps them.
  EXPECT_EQ(afterAlt.layers, (std::vector<int16_t>{3, 3}));
  EXPECT_EQ(source, first);
  // The untitled name's number goes, and the first free number follows.
  EXPECT_TRUE(proposed.starts_with("Untitled-") && proposed != first) << proposed;
  EXPECT_FALSE(mergeDimmedLayered);
  EXPECT_EQ(afterMerge.titles, (std::vector<std::string>{first, first + " copy", proposed}));
  // An opaque background merges into a flat image.
  EXPECT_EQ(afterMerge.layers, (std::vector<int16_t>{3, 3, 0}));
}

}  // namespace
