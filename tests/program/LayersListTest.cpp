// The Layers list in a window of its own beside a document of four layers:
// the rows as they are drawn, clicks that post layer commands (undone
// through the document), the eye column, dragging rows to reorder them and
// the scrolling of a short list while a row is dragged above it.
#include <string>
#include <vector>

#include "framework/commands/Command.h"
#include "framework/views/Scroller.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/user/Input.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/program/ProgramScript.h"
#include "tests/support/FailureTesting.h"
#include "tests/imageviews/ViewPointOnScreen.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersListView.h"

namespace {

using namespace program_script;

// Input and posted commands handled, the screen brought up to date.
void Settle() {
  // Messages go first because handling a click may only post a command; the next call runs what
  // was posted, and the drawing then shows its result. In another order a step would read the
  // state from before its input.
  PumpMessages();
  gApplication->ProcessPendingCommands();
  DrawAtIdle(4);
}

// The command is posted, not run here, so the document exists only from a later step on. What New
// asks for has to be set with AnswerNewImage before that.
Step NewDocument() {
  return [] { PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0); };
}

// A new transparent layer above the current one.
Step AddLayer() {
  return [] {
    // FirstView is looked up when the step runs, since no view exists yet while the list of steps
    // is being built. On a flat document the first such step makes two layers, the background and
    // Layer 1, so three of them give four.
    PostImageCommand(NewAddLayerCommand(FirstView(), nullptr, 0, -1, false));
    Settle();
  };
}

// The list in a scroller of a window at the right of the screen; the icon
// bar below the scroller.
struct Palette {
  // Close clears this pointer alone. The three below keep their old values and must not be used
  // after it.
  TWindow* window = nullptr;
  TScroller* scroller = nullptr;
  TLayerListView* list = nullptr;
  TLayerIconView* bar = nullptr;

  void Open(int16_t scrollerHeight) {
    // The size is a setting outside the window and one test changes it, so each opening sets it
    // again. The tests count on rows 16 pixels high at size 0.
    SetLayerThumbnailSize(0);
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 60, .h = 640, .height = 260, .width = 200, .signature = FourCC("wind"),
           .className = "TFloatWindow"})
        .WindowFields(2000, 1 << (15 - 5), kNoFourCC, "Layers");
    t.Add({.superview = FourCC("wind"), .id = FourCC("scrl"), .v = 20, .h = 0, .height = scrollerHeight,
           .width = 160, .signature = FourCC("scrl"), .className = "TScroller"})
        .ScrollerFields(false, false, 16, 16);
    t.Add({.superview = FourCC("scrl"), .id = FourCC("list"), .v = 0, .h = 0, .height = scrollerHeight,
           .width = 160, .className = "TLayerListView"});
    // Stream fills in this handle, and the builder reads the views back from it as it would from a
    // stored template.
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    TViewBuilder builder;
    window = dynamic_cast<TWindow*>(builder.BuildFromStream(nullptr, nullptr, stream, {}));
    // The views are built by now, so the template can go: the stream first, then the memory it
    // reads from.
    stream->Free();
    DisposeMemoryHandle(handle);
    ASSERT_NE(window, nullptr);
    scroller = dynamic_cast<TScroller*>(window->FindSubView(FourCC("scrl")));
    list = dynamic_cast<TLayerListView*>(window->FindSubView(FourCC("list")));
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(list, nullptr);
    list->AttachBuffer();
    bar = new TLayerIconView;
    // Points are vertical first. The scroller begins at 20, so with a height of 200 the bar takes
    // 220 to 244 of the window's 260.
    bar->InitControl(window, {20 + scrollerHeight, 0}, {24, 160}, kSizeFixed, kSizeFixed);
    bar->SetRowList(list);
    list->SetIconBar(bar);
    // The bar is not in the template, so it is put in the window and tied to the list, in both
    // directions, before the tree is finished and the window opened.
    window->FinishBuildTree(nullptr);
    window->Open();
    window->SetShown(true, true);
    list->RecomputeRows();
  }
  // Does nothing when no window was built or it is closed already.
  void Close() {
    if (window != nullptr) window->Free();
    window = nullptr;
  }

  // A point of a row on the screen: h pixels from the row's left, in its
  // vertical middle.
  POINT RowPoint(int16_t row, int32_t h) const {
    // A row from 32 to 48 gets the point 40. The tests pass 8 for h to hit the eye column and 80
    // to hit the row's text.
    const LongRect r = list->GetRowRect(row, false);
    return LocalPoint({(r.top + r.bottom) / 2, h});
  }
  POINT LocalPoint(LongPoint local) const { return ViewPointOnScreen(*list, window->PortWindow(), local); }
};

// The keys are held until the click has been handled.
void Click(POINT p, std::initializer_list<int> keys = {}) {
  for (int k : keys) InjectKey(k, true);
  InjectClick(p.x, p.y);
  PumpMessages();
  for (int k : keys) InjectKey(k, false);
}

// Nothing is pumped here, unlike in Click: the whole gesture is queued and the program handles it
// later, so its outcome is read in the following step, after Settle. The single move between press
// and release gives the list one change of target.
void Drag(POINT from, POINT to) {
  InjectMouseMove(from.x, from.y);
  InjectMouseButton(VK_LBUTTON, true);
  InjectMouseMove(to.x, to.y);
  InjectMouseButton(VK_LBUTTON, false);
}

std::vector<std::string> RowNames(TLayerListView* list) {
  // The rows are worked out anew first, so that they match the document as it is now and not as it
  // was last drawn.
  list->RecomputeRows();
  std::vector<std::string> names;
  for (int16_t row = 0; row < list->RowCount(); ++row) {
    CountedString name;
    list->GetRowName(row, name);
    names.push_back(name.ToString());
  }
  return names;
}

// Reads the image itself, from the highest index down to 0, which is the order of the list's rows.
// The result can therefore be compared directly with RowNames.
std::vector<std::string> LayerNames() {
  TLayeredImage* image = FirstDocument()->GetLayeredImage();
  std::vector<std::string> names;
  for (int16_t i = image->CountLayers() - 1; i >= 0; --i) {
    CountedString name;
    image->GetLayerName(i, name);
    names.push_back(name.ToString());
  }
  return names;
}

int16_t CurrentLayer() { return FirstDocument()->GetLayeredImage()->GetCurrentLayerIndex(); }

Step Undo() {
  return [] {
    // Undo as the menu does: the view's last command, else the document's.
    TCommandHandler* holder = FirstView()->GetLastCommand() != nullptr ? static_cast<TCommandHandler*>(FirstView())
                                                                       : FirstDocument();
    // The handler is called directly, without the menu, so whether the Undo item is enabled plays
    // no part.
    holder->DoMenuCommand(kUndoCommand);
    Settle();
  };
}

// The names of the layers at the indices given, in that order.
std::vector<std::string> Named(const std::vector<std::string>& topFirst, std::initializer_list<int> indices) {
  std::vector<std::string> names;
  // Indices count from the bottom while the names run from the top, so index i is at size - 1 - i.
  // Of four names, {2, 1, 3, 0} picks places 1, 2, 0 and 3. There is no range check, so callers
  // assert the size first.
  for (int i : indices) names.push_back(topFirst[size_t(int(topFirst.size()) - 1 - i)]);
  return names;
}

// The steps run inside RunScript and leave what they see in locals caught by reference; the
// expectations follow once the script is over. The later tests are built in the same way.
TEST(LayersListTest, RowsTopFirstClicksSelectAndTheEyeToggles) {
  AnswerNewImage(60, 80);
  Palette palette;
  std::vector<std::string> rows, layers;
  uint8_t backgroundStyle = 0, layerStyle = 0;
  bool sourceIsActiveView = false;
  // No layer has the index -1, so a step that never ran cannot pass for a result.
  int16_t afterClick = -1, afterUndo = -1;
  bool hiddenAfterEye = false, shownAfterSecondEye = false;
  int32_t changeCountBefore = 0, changeCountAfter = 0;
  EXPECT_EQ(RunScript("layers-list-rows",
                      {NewDocument(), AddLayer(), AddLayer(), AddLayer(),
                       [&] {
                         palette.Open(200);
                         DrawAtIdle();
                         SaveScreen("layers-list-rows");
                         sourceIsActiveView = palette.list->Source() == FirstView();
                         rows = RowNames(palette.list);
                         layers = LayerNames();
                         // Row r of four shows layer 3 - r, so row 3 is the background and row 0
                         // the top layer.
                         backgroundStyle = palette.list->GetRowTextStyle(3);
                         layerStyle = palette.list->GetRowTextStyle(0);
                         // A click on the text of Layer 1's row.
                         Click(palette.RowPoint(2, 80));
                       },
                       [&] {
                         // The select command posted by the click runs here, which is why the
                         // click and the reading are two steps. Row 2 is layer 4 - 1 - 2 = 1.
                         Settle();
                         afterClick = CurrentLayer(); }, Undo(),
                       [&] {
                         // The layer made last, index 3, was current before the click, and undoing
                         // the selection has to bring it back.
                         afterUndo = CurrentLayer();
                         // Taken right before the press, so that the difference counts this one
                         // click on the eye.
                         changeCountBefore = FirstDocument()->GetChangeCount();
                         Click(palette.RowPoint(0, 8));
                       },
                       [&] {
                         Settle();
                         hiddenAfterEye = !FirstDocument()->GetLayeredImage()->IsLayerVisible(3);
                         changeCountAfter = FirstDocument()->GetChangeCount();
                         Click(palette.RowPoint(0, 8));
                       },
                       [&] {
                         Settle();
                         shownAfterSecondEye = FirstDocument()->GetLayeredImage()->IsLayerVisible(3); },
                       [&] { palette.Close(); }}),
            0);
  EXPECT_TRUE(sourceIsActiveView);
  ASSERT_EQ(layers.size(), 4u);
  // New layers are numbered from 1 in the order they are made.
  EXPECT_EQ(layers, (std::vector<std::string>{"Layer 3", "Layer 2", "Layer 1", "Background"}));
  EXPECT_EQ(rows, layers);
  EXPECT_EQ(backgroundStyle, kRowTextItalic);
  EXPECT_EQ(layerStyle, 0);
  EXPECT_EQ(afterClick, 1);
  EXPECT_EQ(afterUndo, 3);
  EXPECT_TRUE(hiddenAfterEye);
  EXPECT_EQ(changeCountAfter, changeCountBefore + 1);
  EXPECT_TRUE(shownAfterSecondEye);
}

TEST(LayersListTest, DraggingARowReordersTheLayersUndoably) {
  AnswerNewImage(60, 80);
  Palette palette;
  std::vector<std::string> before, afterDrag, afterUndo, afterBackgroundDrag;
  EXPECT_EQ(RunScript("layers-list-drag",
                      {NewDocument(), AddLayer(), AddLayer(), AddLayer(),
                       [&] {
                         palette.Open(200);
                         DrawAtIdle();
                         before = LayerNames();
                         // The top layer dropped on the row of layer 1 goes below layer 2.
                         Drag(palette.RowPoint(0, 80), palette.RowPoint(2, 80));
                       },
                       [&] {
                         Settle();
                         afterDrag = LayerNames(); }, Undo(),
                       [&] {
                         // Read before the next drag, which starts from the restored order. Undo
                         // has settled already.
                         afterUndo = LayerNames();
                         // The background cannot be dragged.
                         Drag(palette.RowPoint(3, 80), palette.RowPoint(1, 80));
                       },
                       [&] {
                         Settle();
                         afterBackgroundDrag = LayerNames();
                         palette.Close();
                       }}),
            0);
  ASSERT_EQ(before.size(), 4u);
  // From the top the order goes from 3, 2, 1, 0 to 2, 1, 3, 0: a row dragged down lands below the
  // row it is dropped on. The scrolling test shows the reverse, a row dragged up landing above.
  EXPECT_EQ(afterDrag, Named(before, {2, 1, 3, 0}));
  EXPECT_EQ(afterUndo, before);
  EXPECT_EQ(afterBackgroundDrag, before);
}

TEST(LayersListTest, ARowDroppedOnAnotherDocumentsWindowCopiesTheLayerUndoably) {
  Palette palette;
  std::vector<std::string> target, targetUndone, source;
  TImageDocument* other = nullptr;
  TRasterView* otherView = nullptr;
  auto namesOf = [](TImageDocument* document) {
    std::vector<std::string> names;
    const TLayeredImage* image = document->GetLayeredImage();
    // A flat document starts the loop at -1 and gives no names at all, which tells it apart from
    // one with a single background layer. With two layers the loop runs from 1 to 0.
    for (int16_t i = image->HasNoLayers() ? int16_t(-1) : int16_t(image->CountLayers() - 1); i >= 0; --i) {
      CountedString name;
      image->GetLayerName(i, name);
      names.push_back(name.ToString());
    }
    return names;
  };
  // The two documents differ in size, so each answer is a step of its own, just before the New
  // command that uses it.
  EXPECT_EQ(RunScript("layers-list-drop-on-document",
                      {[] { AnswerNewImage(40, 50); }, NewDocument(), AddLayer(),
                       [] { AnswerNewImage(160, 200); }, NewDocument(),
                       [&] {
                         // Documents are counted from 1, so this is the second one made.
                         other = dynamic_cast<TImageDocument*>(gApplication->Documents().At(2));
                         // The first document in front: the list shows its layers.
                         FirstView()->GetWindow()->Select();
                         // The change of front window has to be handled before the palette opens,
                         // so that the list takes its rows from the first document.
                         Settle();
                         palette.Open(200);
                         DrawAtIdle();
                         // The null test keeps the first raster view met, and the kind is checked
                         // before the static cast.
                         other->EachView([&](TView* view) {
                           if (otherView == nullptr && IsRasterView(view)) otherView = static_cast<TRasterView*>(view);
                         });
                         // The drop point is 180 to the right and 140 down, within an image of 160
                         // by 200 but beyond one of 40 by 50, the size of the document in front.
                         POINT to = ViewOnScreen(otherView);
                         to.x += 180;
                         to.y += 140;
                         Drag(palette.RowPoint(0, 80), to);
                       },
                       [&] {
                         Settle();
                         target = namesOf(other);
                         // The source is read too, to tell a copy from a move: its Layer 1 has to
                         // be there still.
                         source = namesOf(FirstDocument());
                         // Undone from the window it went to, which is now in front.
                         ASSERT_EQ(ActiveImageView(), otherView);
                         // Sent to the view that received the layer. The Undo step would not do,
                         // as it works on the first document, where the drag began.
                         otherView->DoMenuCommand(kUndoCommand);
                         Settle();
                         targetUndone = namesOf(other);
                         palette.Close();
                       }}),
            0);
  // The target was flat, so the one drop gave it a background as well as the layer, and the one
  // undo has to take both away.
  EXPECT_EQ(target, (std::vector<std::string>{"Layer 1", "Background"}));
  EXPECT_EQ(source, (std::vector<std::string>{"Layer 1", "Background"}));
  EXPECT_TRUE(targetUndone.empty()) << "undone, the other document is flat again";
}

TEST(LayersListTest, AShortListScrollsWhileARowIsDraggedAboveIt) {
  AnswerNewImage(60, 80);
  Palette palette;
  int32_t scrolledTo = -1;
  bool revealed = false;
  std::vector<std::string> before, afterDrop;
  EXPECT_EQ(RunScript("layers-list-scroll",
                      {NewDocument(), AddLayer(), AddLayer(), AddLayer(),
                       [&] {
                         // Two rows show; the list starts scrolled to the last two.
                         palette.Open(32);
                         before = LayerNames();
                         // Four rows of 16 make 64 pixels, of which 32 show, so the last two rows
                         // are in view at an offset of 32.
                         palette.list->ScrollToLayer(0);
                         DrawAtIdle();
                         // Taken after the scrolling, since a row's place on the screen moves with
                         // it. Row 2 has its middle at 40 in the list; 20 pixels higher is 20,
                         // which lies in row 1 and above the visible part that begins at 32.
                         const POINT from = palette.RowPoint(2, 80);
                         Drag(from, {from.x, from.y - 20});
                       },
                       [&] {
                         Settle();
                         // Read before the calls below scroll the list again. One row up from 32
                         // leaves 16.
                         scrolledTo = palette.scroller->GetScrollOffset().v;
                         afterDrop = LayerNames();
                         // Going to the bottom first gives the second call a known offset to start
                         // from, whatever the drag left.
                         palette.list->ScrollToLayer(0);
                         palette.list->ScrollToLayer(CurrentLayer());
                         // The current layer's row is searched for, since the drop has moved rows.
                         // It has to be in view as a whole, and without a matching row the result
                         // stays false.
                         for (int16_t row = 0; row < palette.list->RowCount(); ++row)
                           if (palette.list->RowToLayer(row, false) == CurrentLayer())
                             revealed = palette.list->GetVisibleRect().ContainsRect(
                                 palette.list->GetRowRect(row, true));
                         palette.Close();
                       }}),
            0);
  // One row up per change of target: layer 1 went above layer 2.
  EXPECT_EQ(scrolledTo, 16);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(afterDrop, Named(before, {3, 1, 2, 0}));
  EXPECT_TRUE(revealed);
}

}  // namespace

namespace {

using namespace program_script;

// A single mouse press with no position: the calls that take it are given the row and column
// separately.
EventRecord Event(uint8_t modifiers = 0) {
  EventRecord event;
  event.kind = kMouseDownEvent;
  event.modifiers = modifiers;
  event.clicks = 1;
  return event;
}

// A press in an icon column and its release on another row, as the list's
// column tracking runs them.
void ColumnPress(TLayerListView* list, int16_t row, int16_t column, int16_t releaseRow, uint8_t modifiers = 0) {
  // These tests change the image directly, so the rows are brought up to date first. The tracking
  // calls then come in the order of a real press, and the last one matters, because part of the
  // work on links waits for the release.
  list->RecomputeRows();
  list->BeginColumnTracking();
  list->ColumnMouseDown(row, column, Event(modifiers));
  // One call covers the whole way, so from row 1 to row 3 the list itself has to take in row 2.
  if (releaseRow != row) list->ColumnDragTo(row, releaseRow, column);
  list->EndColumnTracking();
}

// Runs from the bottom layer up, against the order of the rows: "0001" means that the top layer
// alone is visible, which is row 0.
std::string Visibility(TLayeredImage* image) {
  std::string shown;
  for (int16_t i = 0; i < image->CountLayers(); ++i) shown += image->IsLayerVisible(i) ? '1' : '0';
  return shown;
}

// One digit for each layer from the bottom up, readable for group numbers 0 to 9.
std::string Groups(TLayeredImage* image) {
  std::string groups;
  for (int16_t i = 0; i < image->CountLayers(); ++i) groups += char('0' + image->GetSheet(i)->groupNumber);
  return groups;
}

TEST(LayersListTest, TheEyeAndLinkColumns) {
  AnswerNewImage(60, 80);
  Palette palette;
  std::vector<std::string> seen;
  int32_t changes = 0;
  EXPECT_EQ(RunScript("layers-list-columns",
                      {NewDocument(), AddLayer(), AddLayer(), AddLayer(),
                       [&] {
                         palette.Open(200);
                         TLayerListView* list = palette.list;
                         TImageDocument* document = FirstDocument();
                         TLayeredImage* image = document->GetLayeredImage();
                         // Alt on the eye of the only visible layer shows them all; again,
                         // only that one.
                         for (int16_t i = 0; i < 4; ++i) image->SetLayerVisible(i, i == 3);
                         // Row 0 is layer 3, the one left visible, so the string goes from "0001"
                         // to "1111" here and back with the second press.
                         ColumnPress(list, 0, 0, 0, kAltModifier);
                         seen.push_back(Visibility(image));
                         ColumnPress(list, 0, 0, 0, kAltModifier);
                         seen.push_back(Visibility(image));
                         // Down the eye column from a hidden layer over two hidden ones:
                         // all three shown in one change.
                         const int32_t before = document->GetChangeCount();
                         // Rows 1 to 3 are layers 2, 1 and 0, all hidden after the last press.
                         ColumnPress(list, 1, 0, 3);
                         seen.push_back(Visibility(image));
                         changes = document->GetChangeCount() - before;
                         // A layer clipped to a hidden base: its eye shows both at once,
                         // and the release changes nothing more.
                         image->SetLayerListFlag(2, 1);
                         image->SetLayerVisible(1, false);
                         image->SetLayerVisible(2, false);
                         const int32_t beforeAssist = document->GetChangeCount();
                         ColumnPress(list, 1, 0, 1);
                         seen.push_back(Visibility(image));
                         // Both counts share one number: the drag gives the units and this press
                         // the tens. The expected 1 means one change for the drag and none counted
                         // here, where a counted one would make 11.
                         changes += 10 * (document->GetChangeCount() - beforeAssist);
                         // Unclipped again, so that the link presses below start from plain
                         // layers.
                         image->SetLayerListFlag(2, 0);
                         // Links: the current layer has none, others use 1 and 3.
                         image->GetSheet(0)->groupNumber = 1;
                         image->GetSheet(1)->groupNumber = 3;
                         // Row 1 is layer 2. It and the current layer 3 get group 2, the lowest
                         // number not in use, and the release then clears 1 and 3, which had one
                         // layer each: "0022".
                         ColumnPress(list, 1, 1, 1);
                         seen.push_back(Groups(image));
                         // Dragging over layers 1 and 0 adds both to the current layer's group,
                         // giving "2222".
                         ColumnPress(list, 2, 1, 3);
                         seen.push_back(Groups(image));
                         // A second press on a linked layer takes it out and leaves the others
                         // linked: "2202".
                         ColumnPress(list, 1, 1, 1);
                         seen.push_back(Groups(image));
                         bool dimmed = false;
                         // The two icon numbers are joined into one string: 4 for row 0, the
                         // current layer and still linked, and 7 for row 1, just unlinked.
                         seen.push_back(std::to_string(list->GetColumnIcon(0, 1, dimmed)) +
                                        std::to_string(list->GetColumnIcon(1, 1, dimmed)));
                         palette.Close();
                       }}),
            0);
  EXPECT_EQ(seen, (std::vector<std::string>{"1111", "0001", "1111", "1111",
                                            // unrelated groups of one are cleared at the release
                                            "0022", "2222", "2202", "47"}));
  EXPECT_EQ(changes, 1);
}

TEST(LayersListTest, IconsAndTheFlatDocument) {
  AnswerNewImage(60, 80);
  Palette palette;
  int16_t flatRows = 0;
  uint8_t flatStyle = 0;
  // Both start as the opposite of what is expected, so the flat document has to be asked for the
  // test to pass.
  bool flatClickable = true, flatSeparator = true;
  int16_t layersAfterAltNew = 0, currentAfterAltNew = -1, layersAfterTrash = 0, layersAfterBeep = 0;
  int optionsRuns = 0;
  bool backgroundStillPlain = false;
  EXPECT_EQ(RunScript("layers-list-icons",
                      {NewDocument(),
                       [&] {
                         palette.Open(200);
                         // The flat document is measured with another thumbnail size. It is set
                         // back to 0 below, before layers are added and points on the screen are
                         // worked out.
                         SetLayerThumbnailSize(2);
                         palette.list->RecomputeRows();
                         flatRows = palette.list->RowCount();
                         flatStyle = palette.list->GetRowTextStyle(0);
                         flatClickable = palette.list->IsRowClickable(0);
                         flatSeparator = palette.list->IsSeparatorClickable(0);
                         SetLayerThumbnailSize(0);
                         palette.list->RecomputeRows();
                       },
                       AddLayer(), AddLayer(),
                       [&] {
                         // Alt-click on the new-layer icon: a layer right above the
                         // current one, without the dialog.
                         PostSelectLayerCommand(FirstView(), 0, false);
                         // The selection has to be carried out before the click, because the new
                         // layer's place depends on the current layer.
                         Settle();
                         // The cell is in the bar's own coordinates, so its middle is turned into
                         // a screen point through the bar and not through the list.
                         const LongRect cell = palette.bar->IconCellRect(0);
                         Click(ViewPointOnScreen(*palette.bar, palette.window->PortWindow(),
                                                 {(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2}),
                               {VK_MENU});
                       },
                       [&] {
                         Settle();
                         // The background and two layers become four, and the new one, right above
                         // layer 0, is current at index 1.
                         layersAfterAltNew = FirstDocument()->GetLayeredImage()->CountLayers();
                         currentAfterAltNew = CurrentLayer();
                         // The top layer dropped on the trash is deleted.
                         palette.list->RecomputeRows();
                         // The drop is handed to the list without a drag, with -2 as the target
                         // for the trash. Row 0 of four is layer 3, and three layers remain after
                         // the next Settle.
                         palette.list->DropRow(0, 0, -2, Event());
                       },
                       [&] {
                         Settle();
                         layersAfterTrash = FirstDocument()->GetLayeredImage()->CountLayers();
                         // A double click on a layer's row opens its Layer Options (here
                         // confirmed as it is); on the background of a view that targets
                         // one channel it only beeps.
                         SetLayerOptionsDialogRunner([&](TView*, TLayerOptionsCommand*) { ++optionsRuns; });
                         palette.list->RecomputeRows();
                         // Turns a layer index into its row: of three rows, layer 1 is row 3 - 1 -
                         // 1 = 1.
                         const int16_t row = int16_t(palette.list->RowCount() - 1 - CurrentLayer());
                         // The options run inside this call, so the runner can be taken out right
                         // after it. A raised failure is caught here and reported as a failed
                         // expectation.
                         EXPECT_FALSE(CatchAnyFailure([&] { palette.list->DoubleClickRow(row); }).raised);
                         // The runner refers to a local counter of this test, so it must not stay
                         // in place after it.
                         SetLayerOptionsDialogRunner(nullptr);
                         PostSelectLayerCommand(FirstView(), 0, false);
                         Settle();
                         // Reduces the view's channels to channel 0, the state in which a double
                         // click on the background may do nothing but beep.
                         FirstView()->SetChannels(ChannelMask(0), ChannelMask(0), FirstView()->AlphaDisplayChannel(), true, true);
                         palette.list->RecomputeRows();
                         palette.list->DoubleClickRow(palette.list->RowCount() - 1);
                         Settle();
                         // The count of three and the still plain background together show that
                         // the double click changed no layer.
                         layersAfterBeep = FirstDocument()->GetLayeredImage()->CountLayers();
                         backgroundStillPlain = FirstDocument()->GetLayeredImage()->IsPlainLayer(0);
                         palette.Close();
                       }}),
            0);
  EXPECT_EQ(flatRows, 1);
  EXPECT_EQ(flatStyle, kRowTextItalic);
  EXPECT_FALSE(flatClickable);
  EXPECT_FALSE(flatSeparator);
  EXPECT_EQ(layersAfterAltNew, 4);
  EXPECT_EQ(currentAfterAltNew, 1);
  EXPECT_EQ(layersAfterTrash, 3);
  EXPECT_EQ(optionsRuns, 1);
  EXPECT_EQ(layersAfterBeep, 3);
  EXPECT_TRUE(backgroundStillPlain);
}

}  // namespace
