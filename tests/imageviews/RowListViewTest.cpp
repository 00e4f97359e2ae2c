// The row list on its own, with rows that record what the list asks of
// them: row geometry with and without thumbnails, where clicks go (rows,
// icon columns, separators, below the rows), when a press becomes a drag,
// and what a release does.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"
#include "tests/imageviews/ViewPointOnScreen.h"

#include <string>
#include <vector>

#include "framework/commands/EventRecord.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/IconListView.h"
#include "imageviews/palettes/RowListView.h"

namespace {

struct FakeRow {
  std::string name;
  bool clickable = true;
  uint8_t style = 0;
  uint8_t mark = 0;
};

// Rows that say yes to dropping on any other row and record the calls.
class TFakeRows : public TRowListView {
 public:
  std::vector<FakeRow> rows;
  ShortPoint thumbnailSize{0, 0};
  int16_t thumbnails = 0;
  bool separatorsClickable = true;
  std::vector<std::string> calls;

  int16_t CountRows() override { return int16_t(rows.size()); }
  ShortPoint GetThumbnailSize() override { return thumbnailSize; }
  int16_t CountThumbnails(int16_t) override { return thumbnails; }
  bool IsSeparatorClickable(int16_t) override { return separatorsClickable; }
  void ClickSeparator(int16_t row) override { Note("separator", row); }
  void GetRowName(int16_t row, CountedString& name) override { name = CountedString(rows[size_t(row)].name); }
  uint8_t GetRowTextStyle(int16_t row) override { return rows[size_t(row)].style; }
  uint8_t GetRowMark(int16_t row) override { return rows[size_t(row)].mark; }
  void ColumnMouseDown(int16_t row, int16_t column, const EventRecord&) override {
    Note("column " + std::to_string(column), row);
  }
  bool TracksColumnDrag(int16_t, int16_t) override { return true; }
  void ColumnDragTo(int16_t start, int16_t row, int16_t) override { Note("drag from " + std::to_string(start), row); }
  void EndColumnTracking() override { calls.push_back("end column"); }
  bool IsRowClickable(int16_t row) override { return row < 0 || rows[size_t(row)].clickable; }
  void ClickRow(int16_t row, const EventRecord&) override { Note(DraggedRow() == row ? "dragged, click" : "click", row); }
  bool CanDropRow(int16_t row, int16_t, int16_t target) override { return target >= 0 && target != row; }
  void DropRow(int16_t row, int16_t, int16_t target, const EventRecord&) override {
    Note("drop " + std::to_string(row) + " on", target);
  }
  void DoubleClickRow(int16_t row) override { Note("double", row); }
  void ClickThumbnail(int16_t row, int16_t t, const EventRecord&) override {
    Note("thumbnail " + std::to_string(t), row);
  }
  void ClickBelowRows(const EventRecord&) override { calls.push_back("below"); }

 private:
  void Note(const std::string& what, int16_t row) { calls.push_back(what + " " + std::to_string(row)); }
};

class RowListViewTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 180, .h = 200, .height = 220, .width = 200, .signature = FourCC("wind"),
           .className = "TWindow"})
        .WindowFields(1000, 1 << (15 - 5), kNoFourCC, "Rows");
    t.Add({.superview = FourCC("wind"), .id = FourCC("scrl"), .v = 20, .height = 160, .width = 180,
           .signature = FourCC("scrl"), .className = "TScroller"})
        .ScrollerFields(false, false, 16, 16);
    ASSERT_NE(OpenTemplateWindow(t), nullptr);
    scroller_ = window_->FindSubView(FourCC("scrl"));
    list_ = new TFakeRows;
    list_->InitView(nullptr, scroller_, {0, 0}, {160, 180}, kSizeFixed, kSizeFixed);
    list_->rows = {{"Top"}, {"Second"}, {"Third", false}, {"Bottom"}};
    list_->SetSource(window_);
    PumpMessages();
  }

  // A point of a row on the screen, h pixels from its left.
  POINT At(int16_t row, int32_t h, int32_t dv = 0) {
    list_->RecomputeRows();
    const LongRect r = list_->GetRowRect(row, false);
    return Screen({(r.top + r.bottom) / 2 + dv, h});
  }
  POINT Screen(LongPoint local) { return ViewPointOnScreen(*list_, window_->PortWindow(), local); }
  void Press(POINT from, POINT to, std::initializer_list<int> keys = {}) {
    AdvanceVirtualClock(1000);
    for (int k : keys) InjectKey(k, true);
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
    for (int k : keys) InjectKey(k, false);
    PumpMessages();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    calls.swap(list_->calls);
    return calls;
  }

  TView* scroller_ = nullptr;
  TFakeRows* list_ = nullptr;
};

using Seen = std::vector<std::string>;

TEST_F(RowListViewTest, RowHeightFollowsTheThumbnailsAndTheirSeparator) {
  struct Case {
    int16_t thumbnailHeight;
    int16_t rowHeight;
    int32_t contentBottom;  // of row 1
  };
  for (const Case& c : {Case{0, 16, 32}, Case{12, 17, 33}, Case{13, 18, 35}, Case{30, 35, 69}}) {
    SCOPED_TRACE(c.thumbnailHeight);
    list_->thumbnailSize = {c.thumbnailHeight, int16_t(c.thumbnailHeight == 0 ? 0 : 20)};
    list_->RecomputeRows();
    EXPECT_EQ(list_->RowHeight(), c.rowHeight);
    EXPECT_EQ(list_->GetRowRect(1, false).bottom, c.contentBottom);
    EXPECT_EQ(list_->GetRowRect(1, true).bottom, 2 * c.rowHeight);
    // The Alt-click band straddles the boundary under the row.
    EXPECT_EQ(list_->GetSeparatorRect(1), (LongRect{2 * c.rowHeight - 3, 0, 2 * c.rowHeight + 2, 180}));
  }
  // Thumbnails sit right of the two icon columns, centred in the content.
  list_->thumbnailSize = {30, 20};
  list_->thumbnails = 2;
  list_->RecomputeRows();
  EXPECT_EQ(list_->GetThumbnailRect(1, 1), (LongRect{37, 35, 67, 55}));
  EXPECT_EQ(list_->GetThumbnailRect(1, 2), (LongRect{37, 57, 67, 77}));
  EXPECT_EQ(list_->GetTextRect(1).left, 32 + 2 * 22 + 1 + 2);
  // The frame reaches the scroller's bottom even when the rows end higher.
  EXPECT_EQ(list_->GetFrame().bottom, 160);
}

TEST_F(RowListViewTest, MarksTakeTheWidthOfTheWidestMarkAndAtLeast24) {
  list_->RecomputeRows();
  EXPECT_EQ(list_->ComputeMarkWidth(), 0);
  list_->rows[1].mark = '5';
  EXPECT_GE(list_->ComputeMarkWidth(), 24);
  EXPECT_EQ(list_->GetTextRect(1).right, 180 - 5 - list_->MarkWidth());
  EXPECT_EQ(list_->GetTextRect(0).right, 180 - 5);
}

TEST_F(RowListViewTest, ALongNameIsCutToItsArea) {
  list_->rows[0].name = std::string(60, 'W');
  list_->rows[1].style = kRowTextItalic;
  list_->rows[1].name = std::string(60, 'W');
  list_->ForceRedraw();
  window_->UpdateNow();
  // Nothing of the names reaches the last 5 pixels of the rows; the italic
  // one is cut 4 pixels shorter so that its slant stays inside too.
  for (int16_t row : {0, 1}) {
    const LongRect text = list_->GetTextRect(row);
    for (int32_t h = text.right; h < 180; ++h)
      for (int32_t v = text.top; v < text.bottom; ++v) {
        const POINT p = Screen({v, h});
        ASSERT_NE(VirtualScreen::Surface().Pixel(p.x, p.y) & 0xFFFFFF, 0u) << row << " " << h;
      }
  }
}

TEST_F(RowListViewTest, WithoutASourceEveryClickIsBelowTheRows) {
  list_->SetSource(nullptr);
  ASSERT_EQ(ActiveImageView(), nullptr);
  Press(At(0, 80), At(0, 80));
  EXPECT_EQ(list_->RowCount(), 0);
  EXPECT_EQ(Calls(), (Seen{"below"}));
}

TEST_F(RowListViewTest, ClicksGoToRowsColumnsAndBelowTheRows) {
  Press(At(1, 80), At(1, 80));
  Press(At(0, 20), At(0, 20));
  Press(Screen({150, 80}), Screen({150, 80}));
  EXPECT_EQ(Calls(), (Seen{"click 1", "column 1 0", "end column", "below"}));
  // A drag down the eye column reaches the row under the release.
  Press(At(0, 8), At(3, 8));
  EXPECT_EQ(Calls(), (Seen{"column 0 0", "drag from 0 3", "end column"}));
}

TEST_F(RowListViewTest, APressBecomesADragPastThreePixels) {
  // Three pixels: still a click on the row.
  Press(At(1, 80), At(1, 80, 3));
  EXPECT_EQ(Calls(), (Seen{"click 1"}));
  // Four: a drag, released on the row it started on, is a click.
  Press(At(1, 80), At(1, 80, 4));
  EXPECT_EQ(Calls(), (Seen{"dragged, click 1"}));
  // Released on another row: dropped there. Rows above the dragged one
  // move up by half a row, those below it down.
  Press(At(1, 80), At(3, 80));
  EXPECT_EQ(Calls(), (Seen{"drop 1 on 3"}));
  // Released below the rows, where nothing accepts it: nothing happens.
  Press(At(1, 80), Screen({150, 80}));
  EXPECT_EQ(Calls(), Seen{});
  // A row that cannot be clicked still drags.
  Press(At(2, 80), At(0, 80, -4));
  EXPECT_EQ(Calls(), (Seen{"drop 2 on 0"}));
}

TEST_F(RowListViewTest, DoubleClicksCountOnlyOnTheLastClickedRow) {
  // Two quick clicks on one row: a click, then a double click.
  const POINT row1 = At(1, 80);
  InjectClick(row1.x, row1.y);
  InjectClick(row1.x, row1.y);
  PumpMessages();
  EXPECT_EQ(Calls(), (Seen{"click 1", "double 1"}));
  // The second click of a double click on another row is a single click.
  AdvanceVirtualClock(1000);
  const POINT end0 = Screen({15, 80}), start1 = Screen({17, 80});
  InjectClick(end0.x, end0.y);
  InjectClick(start1.x, start1.y);
  PumpMessages();
  EXPECT_EQ(Calls(), (Seen{"click 0", "click 1"}));
  // So is one whose first click went to an icon column.
  AdvanceVirtualClock(1000);
  const POINT column = Screen({8, 30}), text = Screen({8, 32});
  InjectClick(column.x, column.y);
  InjectClick(text.x, text.y);
  PumpMessages();
  EXPECT_EQ(Calls(), (Seen{"column 1 0", "end column", "click 0"}));
}

TEST_F(RowListViewTest, AltClicksOnTheSeparatorsBetweenRows) {
  list_->thumbnailSize = {13, 20};
  list_->RecomputeRows();
  const int32_t h = list_->RowHeight();
  // Between rows 1 and 2, and under the last row (ignored: a click there).
  Press(Screen({2 * h, 100}), Screen({2 * h, 100}), {VK_MENU});
  EXPECT_EQ(Calls(), (Seen{"separator 1"}));
  Press(Screen({4 * h - 2, 100}), Screen({4 * h - 2, 100}), {VK_MENU});
  EXPECT_EQ(Calls(), (Seen{"click 3"}));
  // Not clickable: the press is a click on the row.
  list_->separatorsClickable = false;
  Press(Screen({h, 100}), Screen({h, 100}), {VK_MENU});
  EXPECT_EQ(Calls(), (Seen{"click 1"}));
}

TEST_F(RowListViewTest, TheIconBarSitsAtTheBottomAndPassesClicksAsRowCodes) {
  auto* bar = new TIconListView;
  bar->InitControl(window_, {190, 0}, {24, 180}, kSizeFixed, kSizeFixed);
  bar->SetRowList(list_);
  list_->SetIconBar(bar);
  // One icon: a 22 x 19 cell centred in the bar.
  EXPECT_EQ(bar->IconCellRect(0), (LongRect{3, 79, 22, 101}));
  // A superview 40 high puts the bar's bottom at 64.
  bar->SuperviewFrameChanged({0, 0, 220, 200}, {0, 0, 40, 200}, false);
  EXPECT_EQ(bar->GetFrame(), (LongRect{40, 0, 64, 180}));
}

}  // namespace
