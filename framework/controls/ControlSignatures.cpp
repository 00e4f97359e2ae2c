/*
 * Fills the class registry so that a view can be made from a class name or from a four-character
 * signature. RegisterFrameworkClasses registers the classes under their names first, then ties
 * signatures to those names. The general view signatures are written out one by one, and those of
 * the dialog controls come from the table.
 */
#include "framework/controls/ControlSignatures.h"

#include "framework/controls/Button.h"
#include "framework/controls/Cluster.h"
#include "framework/controls/Control.h"
#include "framework/controls/EditText.h"
#include "framework/controls/PictureControls.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TextView.h"
#include "framework/controls/ScrollBarControl.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/DialogView.h"
#include "framework/views/Scroller.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"

// The size 14 is repeated in the header's declaration, so a new row means changing both. Too many
// rows fail to compile, while too few leave zeroed entries that the registering loop still visits.
// Each name must be spelled as it is registered below, since the text is the link between a
// signature and its class.
const ControlSignature kControlSignatures[14] = {
    {FourCC("dlog"), "TDialogView"}, {FourCC("cntl"), "TControl"},  {FourCC("butn"), "TButton"},
    {FourCC("chkb"), "TCheckBox"},   {FourCC("radb"), "TRadio"},    {FourCC("clus"), "TCluster"},
    {FourCC("patn"), "TPattern"},    {FourCC("icon"), "TIcon"},     {FourCC("sicn"), "TSmallIcon"},
    {FourCC("pict"), "TPicture"},    {FourCC("popp"), "TPopup"},    {FourCC("stat"), "TStaticText"},
    {FourCC("edit"), "TEditText"},   {FourCC("tevw"), "TTEView"},
};

void RegisterFrameworkClasses() {
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  RegisterObjectClass<TFloatWindow>("TFloatWindow");
  RegisterObjectClass<TView>("TView");
  RegisterObjectClass<TWindow>("TWindow");
  RegisterObjectClass<TScroller>("TScroller");
  RegisterObjectClass<TControl>("TControl");
  RegisterObjectClass<TButton>("TButton");
  RegisterObjectClass<TCheckBox>("TCheckBox");
  RegisterObjectClass<TRadio>("TRadio");
  RegisterObjectClass<TCluster>("TCluster");
  RegisterObjectClass<TDialogView>("TDialogView");
  RegisterObjectClass<TIcon>("TIcon");
  RegisterObjectClass<TSmallIcon>("TSmallIcon");
  RegisterObjectClass<TPicture>("TPicture");
  RegisterObjectClass<TPopup>("TPopup");
  RegisterObjectClass<TStaticText>("TStaticText");
  RegisterObjectClass<TEditText>("TEditText");
  RegisterObjectClass<TPattern>("TPattern");
  RegisterObjectClass<TTEView>("TTEView");
  // The guided interface's popup and transparent label.
  RegisterObjectClass<TVXPopup>("TVXPopup");
  RegisterObjectClass<TVXTransparentStaticText>("TVXTransparentStaticText");
  RegisterObjectClass<TScrollBarControl>("TScrollBarControl");
  RegisterScrollBarControl();
  // Two signatures lead to the same class name, so 'view' and 'dflt' both stand for TView.
  registry.RegisterSignature(CountedString("TView"), FourCC("view"));
  registry.RegisterSignature(CountedString("TView"), FourCC("dflt"));
  registry.RegisterSignature(CountedString("TWindow"), FourCC("wind"));
  registry.RegisterSignature(CountedString("TScroller"), FourCC("scrl"));
  // For example, the row 'butn' ties that signature to "TButton", registered above.
  for (const ControlSignature& c : kControlSignatures)
    registry.RegisterSignature(CountedString(c.className), c.signature);
}
