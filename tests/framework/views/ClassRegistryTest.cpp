#include <gtest/gtest.h>

#include "framework/controls/ControlSignatures.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/PlaceholderView.h"
#include "framework/views/View.h"
#include "tests/support/FailureTesting.h"

namespace {

struct First : TView {};
struct Second : TView {};
TBaseObject* MakeFirst() { return new First; }
TBaseObject* MakeSecond() { return new Second; }

TEST(ClassRegistry, FirstNameAndLastSignatureWin) {
  CObjectMakerMgr registry;
  EXPECT_EQ(registry.RegisterMaker("TView", MakeFirst), CObjectMakerMgr::KeyOfName("TView", 5));
  // A second registration of the name keeps the first factory and answers it.
  EXPECT_EQ(registry.RegisterMaker("TView", MakeSecond), reinterpret_cast<intptr_t>(&MakeFirst));
  EXPECT_EQ(registry.FindMakerByName("TView"), &MakeFirst);
  registry.RegisterMaker("TOther", MakeSecond);
  registry.RegisterSignature(CountedString("TView"), FourCC("view"));
  registry.RegisterSignature(CountedString("TOther"), FourCC("view"));
  EXPECT_EQ(registry.FindMakerBySignature(FourCC("view")), &MakeSecond);
}

// A stand-in registered for a class whose layer came later (a test process
// that built dialogs before it ran the whole program) gives way to the real
// class, for its name and for the signatures bound to it; a stand-in never
// replaces a class.
TEST(ClassRegistry, TheRealClassTakesTheStandInsPlace) {
  CObjectMakerMgr registry;
  registry.RegisterStandIn("TTool", MakeFirst);
  registry.RegisterSignature(CountedString("TTool"), FourCC("tool"));
  EXPECT_EQ(registry.FindMakerByName("TTool"), &MakeFirst);
  registry.RegisterMaker("TTool", MakeSecond);
  EXPECT_EQ(registry.FindMakerByName("TTool"), &MakeSecond);
  EXPECT_EQ(registry.FindMakerBySignature(FourCC("tool")), &MakeSecond);
  // Once real, the class keeps its factory.
  registry.RegisterStandIn("TTool", MakeFirst);
  EXPECT_EQ(registry.RegisterMaker("TTool", MakeFirst), reinterpret_cast<intptr_t>(&MakeSecond));
  EXPECT_EQ(registry.FindMakerByName("TTool"), &MakeSecond);
  EXPECT_EQ(registry.NameCount(), 1);
}

TEST(ClassRegistry, NamesOfEqualKeyAreToldApartByTheirText) {
  // Equal length and equal second to fourth characters: the first character
  // falls off the key.
  EXPECT_EQ(CObjectMakerMgr::KeyOfName("Abcde", 5), CObjectMakerMgr::KeyOfName("Zbcdx", 5));
  CObjectMakerMgr registry;
  registry.RegisterMaker("Abcde", MakeFirst);
  registry.RegisterMaker("Zbcdx", MakeSecond);
  EXPECT_EQ(registry.FindMakerByName("Abcde"), &MakeFirst);
  EXPECT_EQ(registry.FindMakerByName("Zbcdx"), &MakeSecond);
  EXPECT_EQ(registry.FindMakerByName("abcde"), nullptr);  // case counts
}

TEST(ClassRegistry, UnregisteredNamesAndSignaturesRaise) {
  CObjectMakerMgr registry;
  registry.RegisterMaker("TView", MakeFirst);
  registry.RegisterSignature(CountedString("TView"), FourCC("view"));
  EXPECT_FAILURE(45527, registry.CreateObject(FourCC("nope"), CountedString()));
  // A name that is not registered raises 45528 even with a known signature,
  // and the name becomes the failure's text.
  EXPECT_FAILURE(45528, registry.CreateObject(FourCC("view"), CountedString("TMissing")));
  EXPECT_EQ(FailureContextText(), "TMissing");
  EXPECT_FAILURE(0x8000, registry.RegisterSignature(CountedString("TMissing"), FourCC("miss")));
  TBaseObject* made = registry.CreateObject(FourCC("view"), CountedString());
  EXPECT_NE(dynamic_cast<First*>(made), nullptr);
  made->Free();
}

TEST(ClassRegistry, FrameworkClassesAndControlSignatures) {
  RegisterFrameworkClasses();
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  for (const char* name : {"TView", "TWindow", "TScroller", "TFloatWindow", "TControl", "TButton", "TCheckBox",
                           "TRadio", "TCluster", "TScrollBarControl", "TDialogView", "TIcon", "TSmallIcon",
                           "TPicture", "TPopup", "TStaticText", "TEditText", "TPattern", "TTEView"}) {
    TBaseObject* made = registry.CreateByName(CountedString(name));
    EXPECT_EQ(dynamic_cast<TPlaceholderView*>(made), nullptr) << name;
    made->Free();
  }
  // The control signatures make the same classes.
  for (const ControlSignature& c : kControlSignatures) {
    TBaseObject* made = registry.CreateBySignature(c.signature);
    EXPECT_EQ(made->GetClassID(), c.signature) << c.className;
    made->Free();
  }
  // A class name nobody built is a labelled stand-in.
  RegisterPlaceholderClass("TNotBuilt");
  TBaseObject* stand = registry.CreateByName(CountedString("TNotBuilt"));
  EXPECT_NE(dynamic_cast<TPlaceholderView*>(stand), nullptr);
  stand->Free();
  TBaseObject* plain = registry.CreateBySignature(FourCC("dflt"));
  EXPECT_EQ(plain->GetClassID(), FourCC("view"));
  plain->Free();
}

}  // namespace
