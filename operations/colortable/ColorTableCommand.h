#pragma once
// Image > Mode > Color Table: the colour-table editor on the indexed
// document of the view, applied as an undoable command when the table
// changed.
#include "imagedata/commands/ImageCommand.h"
#include "operations/colortable/ColorTableEdits.h"

constexpr CommandNumber kColorTableCommand = 1045;

class TColorTableCommand final : public TImageCommand {
 public:
  using TImageCommand::Init;
  void Init(TView* view, const PlanarTable& table);

 protected:
  // Exchanges the command's table with the document's; undo and redo too.
  void DoImage() override;

 private:
  PlanarTable table_{};
};

// Runs the editor on the view's document; false when nothing was posted.
bool DoColorTableCommand(TView* view);
