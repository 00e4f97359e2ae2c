#pragma once
// The view builder: reads a 'VIEW' template record by record, asks the class
// registry for an object of each record's class, lets the object read its
// own fields and links the new views into a tree.
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/LongRect.h"
#include "toolbox/Memory.h"

class TBaseDocument;
class TStreamBase;
class TView;
class TWindow;

constexpr int16_t kGuideWindowTemplate = 1320;
constexpr int16_t kPaletteWindowTemplate = 1710;

// The newest builder is the program's view builder; when it goes, the one
// it replaced is again.
class TViewBuilder : public TBaseObject {
 public:
  TViewBuilder();
  ~TViewBuilder() override;

  // Builds a template's views under a parent (or none), runs FinishBuild over
  // the new tree and fits the root to its sizing. Null when the template
  // yields no view.
  TView* CreateViewHierarchy(TBaseDocument* document, TView* parent, int16_t templateId, LongPoint offset);
  // The usual way to make a window or dialog; it is built hidden.
  TWindow* CreateWindowFromTemplate(int16_t templateId, TBaseDocument* document);

  TView* BuildFromTemplate(TBaseDocument* document, TView* parent, int16_t templateId, LongPoint offset);
  // The same from a stream positioned at a template's record count; the
  // first view is also stored as soon as it exists.
  TView* BuildFromStream(TBaseDocument* document, TView* parent, TStreamBase* stream, LongPoint offset,
                         TView** resultOut = nullptr);
  TView* MakeViewFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream);
  TStreamBase* OpenTemplateStream(int16_t templateId);

 private:
  struct State {
    FourCharCode previousSuperviewID;
    TView* previousSuperview;
    TView* previousView;
    TView* parent;
    TView* root;
  };
  TView* ResolveSuperview(State& state, FourCharCode identifier);

  MemoryHandle resource_ = nullptr;
  TViewBuilder* replaced_ = nullptr;
};

// The builder of the running application (null before it is made).
TViewBuilder* GetViewBuilder();
