// One change is undoable at a time, whichever handler performed it: a view
// command (New Layer) followed by a document command (Add Layer Mask) leaves
// only the mask undoable, and the other way round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

struct Seen {
  int16_t layers = 0;
  bool mask = false;
  std::string undoItem;  // "" when the item is disabled

  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.layers << " layers, mask " << s.mask << ", \"" << s.undoItem << "\"}";
}

Seen Look(TImageDocument* document) {
  Seen s;
  const TLayeredImage* image = document->GetLayeredImage();
  s.layers = image->HasNoLayers() ? 0 : image->CountLayers();
  s.mask = s.layers > 0 && image->CurrentLayerHasMask();
  gApplication->SetupMenus();
  if (IsCommandEnabled(kUndoCommand)) {
    CountedString text;
    GetCommandText(kUndoCommand, text);
    s.undoItem = text.ToString().substr(0, 4);
  }
  return s;
}

void Undo() { MenuCommandEntry(kUndoCommand); }

void NewLayer() {
  PostNewLayerAboveCurrent(FirstView(), false);
  ProcessPendingCommands();
}

void ToggleMask(TImageDocument* document) {
  ToggleLayerMask(document, -1);
  ProcessPendingCommands();
}

TEST(UndoOrderTest, OnlyTheLastChangeIsUndoneWhicheverHandlerMadeIt) {
  TImageDocument* document = nullptr;
  std::vector<Seen> seen;
  std::vector<Step> steps;
  steps.push_back([] {
    AnswerNewImage(20, 30);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  steps.push_back([&] {
    document = FirstDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(FirstView(), nullptr);
    // A view command, then a document command.
    NewLayer();
    ToggleMask(document);
    seen.push_back(Look(document));
    Undo();
    seen.push_back(Look(document));
    Undo();
    seen.push_back(Look(document));
    // A document command, then a view command: the mask stays put.
    NewLayer();
    seen.push_back(Look(document));
    Undo();
    seen.push_back(Look(document));
    Undo();
    seen.push_back(Look(document));
  });
  EXPECT_EQ(RunScript("undo-order", steps), 0);
  const std::vector<Seen> expected{
      {2, true, "Undo"},   // New Layer, Add Layer Mask
      {2, false, "Redo"},  // the mask undone, the layer kept
      {2, true, "Undo"},   // the mask redone
      {3, false, "Undo"},  // New Layer above the masked one
      {2, true, "Redo"},   // the new layer undone; the masked layer current again
      {3, false, "Undo"},  // and redone
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
