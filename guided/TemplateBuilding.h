#pragma once
// Builds a guided window or view from its template and checks that the
// template made the class the guided interface needs. A template that is
// missing, or whose root is of another class, is a damaged resource (-185,
// "a part of the program's resources is damaged"); what was built goes.
#include <cstdint>

#include "framework/views/View.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"

template <class T>
T* BuildGuidedWindow(int16_t templateId) {
  TViewBuilder* builder = GetViewBuilder();
  TWindow* built = builder != nullptr ? builder->CreateWindowFromTemplate(templateId, nullptr) : nullptr;
  T* window = dynamic_cast<T*>(built);
  if (window == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kBadResourceFormat, 0);
  }
  return window;
}

template <class T>
T* BuildGuidedView(int16_t templateId) {
  TViewBuilder* builder = GetViewBuilder();
  TView* built = builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, templateId, {}) : nullptr;
  T* view = dynamic_cast<T*>(built);
  if (view == nullptr) {
    if (built != nullptr) built->Free();
    RaiseFailure(kBadResourceFormat, 0);
  }
  return view;
}
