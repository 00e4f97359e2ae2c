#pragma once
// Stand-in views for classes that templates name but that are not part of
// the program yet. A stand-in reads the common template record, shows a
// frame with the class's name and takes no input; it is registered under
// the missing class's name after every real class, so a real class of the
// same name always wins. Classes that read fields of their own need a field
// reader here, so that the records after theirs stay in step.
#include <vector>

#include "framework/views/View.h"
#include "toolbox/CountedString.h"

class TStreamBase;

constexpr FourCharCode kPlaceholderClassID = FourCC("plhd");

class TPlaceholderView : public TView {
 public:
  FourCharCode GetClassID() const override { return kPlaceholderClassID; }
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void Draw(const LongRect& rect) override;
  // The class the stand-in stands for (its name, or its signature when the
  // template gave none).
  const CountedString& StandsFor() const { return standsFor_; }

 private:
  CountedString standsFor_;
};

// Reads (and drops) the fields of its own that the missing class would read.
using PlaceholderFieldReader = void (*)(TStreamBase* stream);

// Registers a stand-in under each name that has no class yet; names that
// are registered already keep their class; the real class registered later
// takes the stand-in's place.
void RegisterPlaceholderClass(const char* className, PlaceholderFieldReader reader = nullptr);
