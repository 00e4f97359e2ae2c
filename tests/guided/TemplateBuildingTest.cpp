// A guided template whose root is of another class than the guided
// interface needs is a damaged resource: what was built goes, and the alert
// says the program's resources are damaged, not that memory ran out.
#include <gtest/gtest.h>

#include "guided/ClueCards.h"
#include "guided/ColorChooser.h"
#include "guided/GuidedPalettes.h"
#include "guided/TemplateBuilding.h"
#include "tests/guided/GuidedScript.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

using namespace guided_script;

// The error code of the failure the body raised (0: none).
template <class Body>
ErrorCode Raised(Body&& body) {
  FailureFrame frame;
  ErrorCode error = 0;
  if (!frame.Try(body)) error = frame.Error();
  frame.Catch();
  frame.Pop();
  return error;
}

TEST(TemplateBuildingTest, ARootOfTheWrongClassIsADamagedResource) {
  struct Case {
    const char* what;
    std::function<void()> build;
  };
  const std::vector<Case> cases = {
      {"a clue card as a palette", [] { BuildGuidedWindow<TVXPalette>(kClueCardView); }},
      {"a clue card as a panel", [] { BuildGuidedView<TPalettePanel>(kClueCardView); }},
      {"a panel as a window", [] { BuildGuidedWindow<TWindow>(kColorChooserPanelView); }},
      {"a template that does not exist", [] { BuildGuidedWindow<TWindow>(31999); }},
  };
  ErrorCode rightClass = -1;
  std::vector<ErrorCode> errors;
  std::string text;
  const int result = RunGuided("guided-template-class", {[&] {
    for (const Case& c : cases) errors.push_back(Raised(c.build));
    rightClass = Raised([] { BuildGuidedWindow<TWindow>(kClueCardView)->Free(); });
    text = LookupErrorText(kBadResourceFormat, 128, 128);
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rightClass, 0);
  ASSERT_EQ(errors.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ErrorCode expected = i + 1 == cases.size() ? kResNotFound : kBadResourceFormat;
    EXPECT_EQ(errors[i], expected) << cases[i].what;
  }
  EXPECT_EQ(text, "a part of the program's resources is damaged.");
}

}  // namespace
