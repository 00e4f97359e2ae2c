// Commands go to the document of the window in front: with three documents
// open, Save As offers the front one, Ctrl+W closes it and the menus are set
// up for it, whichever way it came forward (made last, a click on its
// caption, Ctrl+F6, its item in the View menu's window list).
#include <string>
#include <vector>

#include "framework/documents/DocumentServices.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

constexpr WPARAM kSaveAsCommandId = 32;
constexpr int32_t kSaveCommandId = 30;

// The document whose window is the active MDI child, as a person sees it.
TImageDocument* ShownInFront() {
  HWND active = reinterpret_cast<HWND>(SendMessage(GetMdiClientWindow(), WM_MDIGETACTIVE, 0, 0));
  TImageDocument* found = nullptr;
  if (gApplication == nullptr) return nullptr;
  gApplication->ForEachDocument([&](TBaseDocument* document) {
    auto* image = dynamic_cast<TImageDocument*>(document);
    if (image == nullptr) return;
    image->EachView([&](TView* view) {
      if (!IsRasterView(view)) return;
      TImageWindow* window = static_cast<TRasterView*>(view)->ImageWindow();
      if (window != nullptr && GetParent(window->PortWindow()) == active) found = image;
    });
  });
  return found;
}

TRasterView* ViewOf(TImageDocument* document) {
  TRasterView* found = nullptr;
  document->EachView([&](TView* view) {
    if (found == nullptr && IsRasterView(view)) found = static_cast<TRasterView*>(view);
  });
  return found;
}

HWND FrameOf(TImageDocument* document) { return GetParent(ViewOf(document)->ImageWindow()->PortWindow()); }

int32_t WidthOf(TImageDocument* document) { return document->BoundsRef().right - document->BoundsRef().left; }

// The menus as they are set up when the user opens one.
void OpenMenuBar() { SendMessage(GetFrameWindow(), WM_INITMENU, WPARAM(GetMenu(GetFrameWindow())), 0); }

struct Observation {
  std::string how;
  int32_t front = 0;     // the width of the document shown in front
  int32_t saveAs = 0;    // the width of the document Save As offered
  bool save = false;     // Save enabled
  int32_t frontWindow = 0;  // the width of the framework's front document window's document
};

TEST(FrontDocumentTest, SaveAsCloseAndMenusGoToTheDocumentInFrontHoweverItCameForward) {
  // Three documents told apart by their widths; only the middle one has
  // changes, so that only its set-up enables Save.
  std::vector<TImageDocument*> documents;
  std::vector<Observation> seen;
  int32_t offeredWidth = 0;
  GetDocumentServices().chooseFileToSave = [&](TBaseDocument* document, int16_t, std::string&, int16_t&) {
    offeredWidth = WidthOf(static_cast<TImageDocument*>(document));
    return false;  // the user cancels
  };
  auto newDocument = [&](int32_t width) {
    return [&, width] {
      AnswerNewImage(40, width);
      PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
    };
  };
  auto observe = [&](const std::string& how) {
    return [&, how] {
      DrawAtIdle(3);
      Observation o{how};
      TImageDocument* front = ShownInFront();
      o.front = front != nullptr ? WidthOf(front) : 0;
      if (TWindow* window = FrontDocumentWindow())
        o.frontWindow = WidthOf(static_cast<TImageDocument*>(window->GetDocument()));
      OpenMenuBar();
      o.save = IsCommandEnabled(kSaveCommandId);
      offeredWidth = 0;
      SendMessage(GetFrameWindow(), WM_COMMAND, kSaveAsCommandId, 0);
      o.saveAs = offeredWidth;
      seen.push_back(o);
    };
  };
  auto clickCaption = [&](int index) {
    return [&, index] {
      RECT r{};
      GetWindowRect(FrameOf(documents[size_t(index)]), &r);
      // The later windows stand lower and to the right: the caption's top
      // edge shows, and the last window's caption shows at its right end
      // (left of its boxes).
      InjectClick(index == 2 ? r.right - 80 : r.left + 30, r.top + 5);
    };
  };
  const int result = RunScript(
      "front-document",
      {newDocument(150), newDocument(250),
       [&] {
         ASSERT_NE(FirstDocument(), nullptr);
         static_cast<TImageDocument*>(gApplication->Documents().At(2))->SetChangeCount(1);
       },
       newDocument(350),
       [&] {
         for (int32_t i = 1; i <= gApplication->Documents().GetSize(); ++i)
           documents.push_back(static_cast<TImageDocument*>(gApplication->Documents().At(i)));
         ASSERT_EQ(documents.size(), 3u);
       },
       observe("made last"), clickCaption(0), observe("click on the first"),
       [&] { InjectKeyStroke(VK_F6, {VK_CONTROL}); }, observe("Ctrl+F6"),
       [&] {
         OpenMenuBar();
         const MenuCommand item = ViewOf(documents[1])->WindowMenuCommand();
         PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(uint16_t(item)), 0);
       },
       observe("the window list"), clickCaption(2), observe("click on the third"),
       [&] { InjectKeyStroke('W', {VK_CONTROL}); },
       [&] {
         DrawAtIdle(3);
         ASSERT_EQ(gApplication->Documents().GetSize(), 2);
         EXPECT_EQ(WidthOf(static_cast<TImageDocument*>(gApplication->Documents().At(1))), 150);
         EXPECT_EQ(WidthOf(static_cast<TImageDocument*>(gApplication->Documents().At(2))), 250);
       },
       observe("after Ctrl+W")});
  GetDocumentServices().chooseFileToSave = nullptr;
  EXPECT_EQ(result, 0);
  struct Expected {
    const char* how;
    int32_t width;
  };
  const Expected expected[] = {{"made last", 350},      {"click on the first", 150},  {"Ctrl+F6", 0},
                               {"the window list", 250}, {"click on the third", 350}, {"after Ctrl+W", 0}};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Observation& o = seen[i];
    if (expected[i].width != 0) {
      EXPECT_EQ(o.front, expected[i].width) << o.how;
    }
    EXPECT_NE(o.front, 0) << o.how;
    EXPECT_EQ(o.saveAs, o.front) << "Save As after " << o.how;
    EXPECT_EQ(o.frontWindow, o.front) << "the front document window after " << o.how;
    EXPECT_EQ(o.save, o.front == 250) << "Save's enabling after " << o.how;
  }
}

}  // namespace
