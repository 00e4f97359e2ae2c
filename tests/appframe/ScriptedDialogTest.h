#pragma once
// A dialog of class DialogClass from the program's resources run modally and
// worked by scripted steps, one per wait of the modal loop while it is up;
// then OK is pressed until it has gone. The alerts it shows are counted, and
// a table of bad entries becomes the steps that type each one and press OK.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/commands/ApplicationServices.h"
#include "framework/views/ViewBuilder.h"
#include "tests/appframe/DialogStepRunner.h"
#include "tests/support/FailureTesting.h"

template <class DialogClass>
class ScriptedDialogTest : public ResourceDialogFixture, protected DialogItems<DialogClass> {
 protected:
  using Items = DialogItems<DialogClass>;

  void SetUp() override {
    savedApplication_ = GetApplicationServices();
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    builder_.emplace();
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    builder_.reset();
    GetApplicationServices() = savedApplication_;
    ResourceDialogFixture::TearDown();
  }

  // Runs `run`, which poses the dialog; what it raised comes back.
  CaughtFailure Run(const std::function<void()>& run, std::vector<std::function<void()>> steps) {
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf(&Items::Dialog),
                    .steps = std::move(steps),
                    .press = [] { Items::Click(Items::Item("ok  ")); },
                    .limit = 600},
                   [&] { caught = CatchAnyFailure(run); });
    return caught;
  }

  struct Entry {
    const char* field;
    const char* text;
  };
  // For each entry: the fields take their good values, the entry's field its
  // text, and OK is pressed; the alerts shown so far are noted in `seen`.
  void AddBadEntrySteps(std::vector<std::function<void()>>& steps, const std::vector<Entry>& good,
                        const std::vector<Entry>& bad, std::vector<size_t>& seen) {
    for (const Entry& e : bad) {
      steps.push_back([good, e] {
        for (const Entry& g : good) TypeInto(g);
        TypeInto(e);
      });
      steps.push_back([] { Items::Click(Items::Item("ok  ")); });
      steps.push_back([this, &seen] { seen.push_back(alerts_.size()); });
    }
  }
  // 1, 2, ... n: one alert for each bad entry.
  static std::vector<size_t> OneAlertEach(size_t n) {
    std::vector<size_t> want;
    for (size_t i = 1; i <= n; ++i) want.push_back(i);
    return want;
  }

  std::vector<int16_t> alerts_;

 private:
  static void TypeInto(const Entry& e) {
    const char id[5] = {e.field[0], e.field[1], e.field[2], e.field[3], 0};
    Items::Type(id, e.text);
  }

  ApplicationServices savedApplication_;
  std::optional<TViewBuilder> builder_;
};
