// The selection as a person meets it on the display: a photo opened from
// the command line, Select > All outlines it with marching ants whose
// pattern moves between two screenshots, Select > None takes them away and
// Edit > Undo brings them back. The Selection Tools items choose the tools:
// before a choice a drag over the photo selects nothing (the pointer tool);
// after Select > Selection Tools > Rectangle a drag draws a rectangle of
// ants; after Ctrl+L (Trace) a freehand drag replaces it with the lasso's.
#include <initializer_list>
#include <utility>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::PersonWithAPhoto;

bool BlackOrWhite(uint32_t p) { return p == 0 || p == 0xFFFFFF; }

// The pixels of the box's one-pixel frame.
template <class Visit>
void ForFrame(const Box& b, Visit visit) {
  for (int x = b.left; x < b.right; ++x) visit(x, b.top), visit(x, b.bottom - 1);
  for (int y = b.top + 1; y < b.bottom - 1; ++y) visit(b.left, y), visit(b.right - 1, y);
}

// The frame is all black and white (the ants), and at least one pixel of
// it differs from the other screenshot (another phase).
int Ants(const PngImage& shot, const Box& box) {
  int n = 0;
  ForFrame(box, [&](int x, int y) { n += BlackOrWhite(PixelAt(shot, x, y)); });
  return n;
}
int FrameChanged(const PngImage& a, const PngImage& b, const Box& box) {
  int n = 0;
  ForFrame(box, [&](int x, int y) { n += PixelAt(a, x, y) != PixelAt(b, x, y); });
  return n;
}
int FramePixels(const Box& b) { return 2 * (b.right - b.left) + 2 * (b.bottom - b.top) - 4; }

TEST_F(PersonWithAPhoto, SelectAllShowsMarchingAntsThatNoneTakesAwayAndUndoBringsBack) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("selection-on-display", gradient_photo::Named("gradient photo.jpg"), opened, box);
  const int frame = FramePixels(box);
  EXPECT_EQ(Ants(opened, box), 0) << "no outline before a selection";

  // Select > All: the photo's frame becomes black and white ants ...
  Tool("key alt+s");
  Tool("key a");
  PngImage first;
  // The photo inside as it opened: the Select menu has gone from it.
  const auto inside = [&](const PngImage& s) {
    return Changed(opened, s, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  };
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-all", first,
                        [&](const PngImage& s) { return Ants(s, box) == frame && inside(s) == 0; }))
      << "no ants around the photo (see " << name_ << "-all.png)";
  // ... that march: a later screenshot shows them at another phase, the
  // photo inside untouched.
  PngImage second;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-all-later", second, [&](const PngImage& s) {
    return Ants(s, box) == frame && FrameChanged(first, s, box) > 0;
  })) << "the ants do not move (see " << name_ << "-all.png and -all-later.png)";
  EXPECT_EQ(Changed(first, second, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), 0);

  // Select > None: the ants go and the screen is still again.
  Tool("key alt+s");
  Tool("key n");
  PngImage none;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-none", none, [&](const PngImage& s) { return Ants(s, box) == 0; }))
      << "the ants stay after Select > None (see " << name_ << "-none.png)";
  ASSERT_TRUE(Settled("none", none));
  EXPECT_EQ(Changed(opened, none, box.left, box.top, box.right, box.bottom), 0);

  // Edit > Undo (the menu opens on it): the selection and its ants are back.
  Tool("key alt+e");
  PngImage menu;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-edit-menu", menu, [&](const PngImage& s) {
    return WholeDifference(none, s) > 2000;
  })) << "the Edit menu does not open";
  Tool("key Return");
  PngImage undone, undoneLater;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undo", undone, [&](const PngImage& s) { return Ants(s, box) == frame; }))
      << "Undo does not bring the ants back (see " << name_ << "-undo.png)";
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undo-later", undoneLater, [&](const PngImage& s) {
    return FrameChanged(undone, s, box) > 0;
  })) << "the ants after Undo do not move";
}

// Ant pixels (black or white) inside the box.
int AntsIn(const PngImage& shot, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += BlackOrWhite(PixelAt(shot, x, y));
  return n;
}

TEST_F(PersonWithAPhoto, TheSelectionToolItemsChooseTheMarqueeAndTheLasso) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("selection-items-on-display", gradient_photo::Named("photo.jpg"), opened, box);
  const int x0 = box.left + 30, y0 = box.top + 25, x1 = box.left + 150, y1 = box.top + 110;
  // A drag through the points given. The tools read where the pointer is
  // while the button is down rather than each move, so a program slow to
  // look would miss the points between: with a selection tool each move
  // waits until the tool's outline reaches the point (a pixel beside it
  // changes, ants marching from one phase to the other aside).
  auto drag = [&](std::initializer_list<std::pair<int, int>> points, bool outlined) {
    PngImage before, seen;
    if (outlined) {
      ASSERT_TRUE(Screenshot(*server_, name_ + "-before-drag", before));
    }
    auto p = points.begin();
    Tool(At(p->first, p->second));
    Tool("mousedown 1");
    for (++p; p != points.end(); ++p) {
      const auto [x, y] = *p;
      Tool(At(x, y));
      if (!outlined) continue;
      ASSERT_TRUE(ShotUntil(*server_, name_ + "-dragging", seen, [&](const PngImage& s) {
        for (int v = y - 2; v <= y + 2; ++v)
          for (int u = x - 2; u <= x + 2; ++u) {
            const uint32_t was = PixelAt(before, u, v), now = PixelAt(s, u, v);
            if (now != was && !(BlackOrWhite(now) && BlackOrWhite(was))) return true;
          }
        return false;
      })) << "the outline does not follow the drag to " << x << "," << y << " (see " << name_ << "-dragging.png)";
    }
    Tool("mouseup 1");
  };

  // The pointer tool: a drag selects nothing.
  drag({{x0, y0}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}}, false);
  PngImage pointer;
  ASSERT_TRUE(Settled("pointer-drag", pointer));
  EXPECT_EQ(AntsIn(pointer, box.left, box.top, box.right, box.bottom), 0) << "the pointer tool selected";

  // Select > Selection Tools > Rectangle: the drag draws the rectangle's
  // marching ants.
  // The drag waits until the menus are gone from the photo: a drag while
  // they still show would close them instead.
  Tool("key alt+s");
  Tool("key s");
  Tool("key r");
  PngImage chosen;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-rectangle-chosen", chosen, [&](const PngImage& s) {
    return Changed(pointer, s, box.left, box.top, box.right, box.bottom) == 0;
  })) << "the Select menu stays over the photo (see " << name_ << "-rectangle-chosen.png)";
  drag({{x0, y0}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}}, true);
  // The ants lie on the rectangle's edges (give or take a pixel), and
  // nothing black or white inside it: a menu still showing would fill it.
  const auto edgeAnts = [&](const PngImage& s) {
    return AntsIn(s, x0 - 1, y0 - 1, x1 + 2, y0 + 2) + AntsIn(s, x0 - 1, y1 - 2, x1 + 2, y1 + 2) +
           AntsIn(s, x0 - 1, y0 + 2, x0 + 2, y1 - 2) + AntsIn(s, x1 - 2, y0 + 2, x1 + 2, y1 - 2);
  };
  PngImage rectangle;
  const int edge = 2 * (x1 - x0) + 2 * (y1 - y0);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-rectangle", rectangle, [&](const PngImage& s) {
    return edgeAnts(s) > edge * 8 / 10 && AntsIn(s, x0 + 3, y0 + 3, x1 - 3, y1 - 3) == 0;
  })) << "no rectangle of ants (see " << name_ << "-rectangle.png)";
  // Nothing outside the rectangle.
  EXPECT_EQ(AntsIn(rectangle, box.left, box.top, box.right, y0 - 2), 0);

  // Ctrl+L, the Trace item's key: a freehand triangle replaces the rectangle.
  Tool("key ctrl+l");
  const int lx = box.left + 20, ly = box.top + 20;
  drag({{lx, ly}, {lx + 40, ly + 5}, {lx + 80, ly + 10}, {lx + 60, ly + 50}, {lx + 40, ly + 90}, {lx + 20, ly + 45},
        {lx + 2, ly + 2}},
       true);
  PngImage lasso;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-lasso", lasso, [&](const PngImage& s) {
    // The rectangle's right part is gone, the triangle's left edge shows.
    return AntsIn(s, x1 - 3, y0 + 10, x1 + 2, y1 - 10) == 0 && AntsIn(s, lx, ly + 20, lx + 30, ly + 60) > 20;
  })) << "the lasso does not replace the rectangle (see " << name_ << "-lasso.png)";
}

}  // namespace
