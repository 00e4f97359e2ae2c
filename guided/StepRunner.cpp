/*
 * Runs guide steps at idle time through a small state machine. DoIdle takes the step at the back
 * of the list, runs it, frees it when it reports that it is finished, and otherwise returns it to
 * the front. An empty list leads to a last state in which the runner leaves the idle chain and
 * frees itself. A runner must therefore be made with new, and it owns the list and the steps in
 * it.
 */
#include "guided/StepRunner.h"

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/objects/ObjectDeque.h"
#include "imageviews/RasterView.h"

namespace {
constexpr int32_t kChangedForGood = 10000;
}

TStepRunner::TStepRunner() = default;

TStepRunner::~TStepRunner() {
  if (steps_ != nullptr) {
    while (steps_->GetSize() > 0)
      if (TBaseObject* step = steps_->PopLast()) step->Free();
    steps_->Free();
  }
  steps_ = nullptr;
}

void TStepRunner::Start(uint32_t frequency, TObjectDeque* steps) {
  SetNextHandler(nullptr);
  SetIdleFrequency(frequency);
  // A different list replaces the old one, whose waiting steps are freed with it; passing the same
  // list again keeps it.
  if (steps_ != nullptr && steps_ != steps) {
    while (steps_->GetSize() > 0)
      if (TBaseObject* step = steps_->PopLast()) step->Free();
    steps_->Free();
  }
  steps_ = steps;
  if (!installed_ && gApplication != nullptr) {
    gApplication->InstallIdleHandler(this, true);
    installed_ = true;
  }
}

void TStepRunner::Uninstall() {
  if (!installed_) return;
  if (gApplication != nullptr) gApplication->InstallIdleHandler(this, false);
  installed_ = false;
}

bool TStepRunner::DoIdle(int) {
  switch (state_) {
    case 0:
    // An idle call passes between a finished step and the next one. An unfinished step leaves the
    // state at 1, so the following call runs a step at once.
    case 2: state_ = 1; return false;
    case 1: {
      TBaseObject* next = steps_ != nullptr && steps_->GetSize() > 0 ? steps_->PopLast() : nullptr;
      if (next == nullptr) {
        state_ = 3;
        return false;
      }
      auto* step = static_cast<TGuideStep*>(next);
      if (step->RunStep()) {
        step->Free();
        state_ = 2;
      } else {
        // Put back behind every step still waiting.
        steps_->InsertFirst(step);
      }
      return false;
    }
    default:
      finished_ = true;
      Uninstall();
      // Nothing may touch the runner after this.
      Free();
      return false;
  }
}

void MakeDocumentUntitled(TBaseDocument* document) {
  if (document == nullptr || document->GetChangeCount() >= kChangedForGood) return;
  CountedString name;
  document->MakeUntitledName(name);
  document->SetName(name);
  if (auto* fileBased = dynamic_cast<TFileBasedDocument*>(document))
    if (TDocumentFileHandler* handler = fileBased->GetFileHandler(); handler != nullptr && gApplication != nullptr)
      handler->SetFileObject(gApplication->NewFileObject(kNewCommand));
  document->SetChangeCount(kChangedForGood);
}

bool TOpenedPhotoStep::RunStep() {
  TRasterView* view = ActiveImageView();
  TBaseDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  // With no photo open yet, false keeps this step in the runner's list to be tried again.
  if (document == nullptr) return false;
  MakeDocumentUntitled(document);
  document->SetChangeCount(0);
  return true;
}

void StartOpenedPhotoRunner() {
  TObjectDeque* steps = NewObjectDeque();
  steps->InsertFirst(new TOpenedPhotoStep);
  (new TStepRunner)->Start(1, steps);
}
