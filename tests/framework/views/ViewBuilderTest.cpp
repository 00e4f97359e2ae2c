// Records name only the fields that matter to each case.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <string>

#include "framework/controls/ControlSignatures.h"
#include "framework/controls/PictureControls.h"
#include "framework/views/Scroller.h"
#include "framework/views/SubviewIterator.h"
#include "framework/views/View.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/support/FailureTesting.h"

namespace {

using Record = ViewTemplateWriter::Record;

// One line per view, indented by depth: identifier, class and frame.
void Dump(const TView* view, int depth, std::string& out) {
  const LongRect f = view->GetFrame();
  // Prints top,left and then height x width. The frame is relative to the superview, so a nested
  // view at v 1, h 1 prints "1,1" wherever its superview lies.
  out += std::string(size_t(depth) * 2, ' ') + FourCCText(view->Identifier()) + " " +
         FourCCText(view->GetClassID()) + " " + std::to_string(f.top) + "," + std::to_string(f.left) + " " +
         std::to_string(f.bottom - f.top) + "x" + std::to_string(f.right - f.left) + "\n";
  TSubviewIterator it(view);
  // More() is asked after each fetch, so it tells whether the view just fetched is a real one. A
  // view's line comes before those of its subviews, and siblings keep their list order.
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView()) Dump(sub, depth + 1, out);
}

// Fixture that turns a template into a view tree. A raised failure becomes a null result with its
// code in `error`, so a case can check the tree and the failure in the same way.
class ViewBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFrameworkClasses(); }
  // The caller owns the returned tree, or the given parent does when the views went into one.
  // `error` is set anew by each call and is 0 when nothing was raised.
  TView* Build(const ViewTemplateWriter& t, TView* parent, LongPoint offset = {}) {
    MemoryHandle handle = nullptr;
    TStreamBase* stream = t.Stream(handle);
    TView* result = nullptr;
    // The result also comes back through a pointer because a raised failure loses the return
    // value; what was built before the failure can then still be freed below.
    CaughtFailure failure = CatchAnyFailure([&] { builder.BuildFromStream(nullptr, parent, stream, offset, &result); });
    // Runs after a failure too, because the failure was caught above. The stream goes before the
    // handle it reads from.
    stream->Free();
    DisposeMemoryHandle(handle);
    error = failure.raised ? failure.error : 0;
    if (failure.raised && result != nullptr) result->Free();
    return failure.raised ? nullptr : result;
  }
  TViewBuilder builder;
  ErrorCode error = 0;
};

TEST_F(ViewBuilderTest, RecordsFindTheirSuperviewsByIdentifier) {
  ViewTemplateWriter t;
  // Window options are counted from the top bit of a 16-bit word: option 5 is 1 << 10, or 0x0400.
  t.Add({.id = FourCC("wind"), .height = 200, .width = 300, .signature = FourCC("wind"), .className = "TWindow"})
      .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Test");  // owns its port
  t.Add({.id = FourCC("aaaa"), .v = 10, .h = 10, .height = 100, .width = 100});  // blank: into the window
  t.Add({.superview = FourCC("aaaa"), .id = FourCC("aaaa"), .v = 1, .h = 1});     // a second 'aaaa' inside A
  t.Add({.superview = FourCC("aaaa"), .id = FourCC("cccc"), .v = 2, .h = 2});     // same superview as before: A
  t.Add({.superview = FourCC("cccc"), .id = FourCC("dddd"), .v = 3, .h = 3});     // found walking up? no: below
  t.Add({.superview = FourCC("wind"), .id = FourCC("eeee"), .v = 4, .h = 4});     // up the chain
  t.Add({.superview = FourCC("dddd"), .id = FourCC("ffff"), .v = 5, .h = 5});     // found from the root
  t.Add({.superview = FourCC("zzzz"), .id = FourCC("gggg"), .v = 6, .h = 6});     // unknown: no superview
  TView* root = Build(t, nullptr);
  ASSERT_NE(root, nullptr);
  std::string dump;
  Dump(root, 0, dump);
  // Records that give no size take the writer's default of 10 by 10. 'eeee' prints at depth 1
  // although it follows deeper views, since its superview is the window.
  EXPECT_EQ(dump,
            "wind wind 0,0 200x300\n"
            "  aaaa view 10,10 100x100\n"
            "    aaaa view 1,1 10x10\n"
            "    cccc view 2,2 10x10\n"
            "      dddd view 3,3 10x10\n"
            "        ffff view 5,5 10x10\n"
            "  eeee view 4,4 10x10\n");
  // A view without a superview hangs under nothing, so a search from the root does not reach it.
  TView* orphan = root->FindSubView(FourCC("gggg"));
  EXPECT_EQ(orphan, nullptr);
  root->Free();
}

TEST_F(ViewBuilderTest, BlankSuperviewGoesIntoTheGivenParentMovedByTheOffset) {
  auto* parent = new TView;
  parent->InitView(nullptr, nullptr, {}, {100, 100}, kSizeFixed, kSizeFixed);
  ViewTemplateWriter t;
  t.Add({.id = FourCC("one "), .v = 1, .h = 2});
  t.Add({.superview = FourCC("one "), .id = FourCC("two "), .v = 3, .h = 4});
  // Build answers the first view of the template, not the parent. Its place is record plus offset:
  // {1 + 10, 2 + 20} = {11, 22}. The second view is placed within the first and keeps {3, 4}.
  TView* first = Build(t, parent, {10, 20});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSuperview(), parent);
  EXPECT_EQ(first->GetLocation(), (LongPoint{11, 22}));
  EXPECT_EQ(parent->FindSubView(FourCC("two "))->GetLocation(), (LongPoint{3, 4}));  // not moved
  parent->Free();
}

TEST_F(ViewBuilderTest, EmptyTemplatesAndUnknownClasses) {
  // A template of no records gives null without a failure, so only `error` tells it from the
  // failing cases below.
  EXPECT_EQ(Build(ViewTemplateWriter(), nullptr), nullptr);
  EXPECT_EQ(error, 0);
  ViewTemplateWriter bySignature;
  bySignature.Add({.id = FourCC("root"), .height = 50, .width = 50});
  // Without a class name the signature decides, and an unknown one raises 45527. The root record
  // is already built by then, which exercises the freeing of a partly built tree.
  bySignature.Add({.superview = FourCC("root"), .signature = FourCC("what")});
  EXPECT_EQ(Build(bySignature, nullptr), nullptr);
  EXPECT_EQ(error, ErrorCode(45527));
  ViewTemplateWriter byName;
  // A class name takes precedence: 'view' is a known signature, yet the unknown name raises 45528.
  byName.Add({.signature = FourCC("view"), .className = "TNothing"});
  EXPECT_EQ(Build(byName, nullptr), nullptr);
  EXPECT_EQ(error, ErrorCode(45528));
}

TEST_F(ViewBuilderTest, IconSignatureWithoutNameMakesTheIconClass) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("root"), .height = 50, .width = 50});
  // After the control fields come two 16-bit values of the icon's own. They differ so that the
  // check of IconKind() shows the second one was read, and in the right order.
  t.Add({.superview = FourCC("root"), .id = FourCC("ok  "), .signature = FourCC("icon")})
      .ControlFields({})
      .Value(0)
      .Value(1);
  TView* root = Build(t, nullptr);
  ASSERT_NE(root, nullptr);
  auto* icon = dynamic_cast<TIcon*>(root->FindSubView(FourCC("ok  ")));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->IconKind(), 1);
  root->Free();
}

TEST_F(ViewBuilderTest, ScrollerReadsItsFields) {
  ViewTemplateWriter t;
  t.Add({.id = FourCC("root"), .height = 200, .width = 200});
  t.Add({.superview = FourCC("root"), .id = FourCC("scrl"), .height = 100, .width = 100,
         .signature = FourCC("scrl")})
      .ScrollerFields(false, false, 8, 12);
  // Must follow the scroller's record, which it names as superview; it is also the content that
  // gives the scroller something to scroll.
  t.Add({.superview = FourCC("scrl"), .id = FourCC("body"), .height = 400, .width = 150});
  TView* root = Build(t, nullptr);
  ASSERT_NE(root, nullptr);
  auto* scroller = dynamic_cast<TScroller*>(root->FindSubView(FourCC("scrl")));
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->ScrollUnit(), (LongPoint{8, 12}));
  // Content less frame, vertical first: 400 - 100 = 300 and 150 - 100 = 50.
  EXPECT_EQ(scroller->ScrollLimit(), (LongPoint{300, 50}));
  EXPECT_EQ(root->FindSubView(FourCC("body"))->GetSuperview(), scroller);
  root->Free();
}

}  // namespace

#include <filesystem>

#include "platform/kernel/Module.h"
#include "toolbox/ResourceManager.h"

namespace {

// The template compiled into the first resource library.
TEST_F(ViewBuilderTest, WindowFromTheFirstResourceLibrary) {
  const std::string host = std::string(LUMI_BIN_DIR) + "/KQ1.DLL";
  if (!std::filesystem::exists(host)) GTEST_SKIP() << "resources not built";
  // LoadLibrary gets a drive path with backslashes: /out/KQ1.DLL becomes Z:\out\KQ1.DLL.
  std::string path = "Z:" + host;
  for (char& c : path)
    if (c == '/') c = '\\';
  HMODULE kq1 = LoadLibrary(path.c_str());
  ASSERT_NE(kq1, nullptr);
  // One library serves for all three arguments. The layer must be up before a template can be
  // looked up by number.
  InitResourceLayer(kq1, kq1, kq1);
  TWindow* window = builder.CreateWindowFromTemplate(9000, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->TemplateId(), 9000);
  EXPECT_EQ(window->Title().ToString(), "Template window");
  std::string dump;
  Dump(window, 0, dump);
  // The bars have a blank identifier, which prints as four spaces: two of indent, four blanks and
  // a separator make the seven before 'ssbr'. They are at depth 1, like the scroller.
  EXPECT_EQ(dump,
            "wind wind 40,30 180x260\n"
            "  scrl scrl 4,4 156x236\n"
            "    body view 0,0 320x300\n"
            "       ssbr 0,0 0x0\n"    // the scroller's two bars, beside it
            "       ssbr 0,0 0x0\n");
  auto* scroller = dynamic_cast<TScroller*>(window->FindSubView(FourCC("scrl")));
  ASSERT_NE(scroller, nullptr);
  // 320 - 156 = 164 down and 300 - 236 = 64 across.
  EXPECT_EQ(scroller->ScrollLimit(), (LongPoint{164, 64}));
  window->Free();
  // A template that is not there raises the resource error.
  EXPECT_FAILURE(-192, builder.CreateWindowFromTemplate(9999, nullptr));
  // Undone in reverse order: the resource layer lets go of the library before the library is
  // unloaded.
  ShutDownResourceLayer();
  FreeLibrary(kq1);
}

}  // namespace
