/*
 * Turns a template resource into a live view tree. CreateWindowFromTemplate calls
 * CreateViewHierarchy, which has BuildFromTemplate open the resource and BuildFromStream loop over
 * its records, then finishes the new views and fits the root. Each record names its superview by
 * identifier, so a superview has to come earlier in the template than its subviews. The handle
 * being read is kept in resource_ between opening and clean-up, so one builder reads one template
 * at a time.
 */
#include "framework/views/ViewBuilder.h"

#include <vector>

#include "framework/streams/StreamHandle.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/SubviewIterator.h"
#include "framework/views/View.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/user/WindowManager.h"
#include "toolbox/Failure.h"
#include "toolbox/ResourceManager.h"

namespace {
TViewBuilder* gViewBuilder = nullptr;
constexpr LONG kGuideStyleBitsCleared = 0x1 | 0x10;
}  // namespace

TViewBuilder* GetViewBuilder() { return gViewBuilder; }

TViewBuilder::TViewBuilder() : replaced_(gViewBuilder) { gViewBuilder = this; }

TViewBuilder::~TViewBuilder() {
  // Restores the former builder only when this one is still current; a builder made later stays in
  // place.
  if (gViewBuilder == this) gViewBuilder = replaced_;
}

TStreamBase* TViewBuilder::OpenTemplateStream(int16_t templateId) {
  MemoryHandle handle = FailIfNullResource(GetResourceByTypeAndId(kViewResourceType, templateId));
  MakeHandleUnpurgeable(handle);
  // Stored before the stream is made, so that BuildFromTemplate can dispose of the handle if a
  // later step fails.
  resource_ = handle;
  auto* stream = new THandleStreamObject;
  stream->OpenOn(handle, 0);
  return stream;
}

TView* TViewBuilder::ResolveSuperview(State& s, FourCharCode id) {
  // A blank identifier means the parent. Otherwise the search goes from near to far: the last
  // superview again, the last view and its ancestors, the last view's subtree, then the whole
  // tree. With duplicate identifiers the nearest match therefore wins. Null means nothing matched.
  if (id == kNoFourCC) return s.parent;
  if (id == s.previousSuperviewID) return s.previousSuperview;
  for (TView* v = s.previousView; v != nullptr; v = v->GetSuperview())
    if (v->Identifier() == id) return v;
  if (s.previousView != nullptr)
    if (TView* found = s.previousView->FindSubView(id)) return found;
  if (s.root != nullptr)
    if (TView* found = s.root->FindSubView(id)) return found;
  return nullptr;
}

TView* TViewBuilder::MakeViewFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  const int32_t p = stream->GetPosition();
  // Peeks at the class before the object exists, then goes back so that the object reads its whole
  // record itself. For a record at position 2 the signature is at 2 + 28 = 30, with the class name
  // right after it.
  stream->SetPosition(p + kViewRecordSignatureOffset);
  const FourCharCode signature = ReadTemplateCode(stream);
  const CountedString name = ReadTemplateString(stream);
  TBaseObject* object = GetObjectMakerMgr().CreateObject(signature, name);
  stream->SetPosition(p);
  TView* view = dynamic_cast<TView*>(object);
  // A class that is not a view is freed here, and the null result ends the loop in
  // BuildFromStream.
  if (view == nullptr) {
    if (object != nullptr) object->Free();
    return nullptr;
  }
  view->ReadFromStream(document, superview, stream);
  return view;
}

TView* TViewBuilder::BuildFromStream(TBaseDocument* document, TView* parent, TStreamBase* stream,
                                     LongPoint offset, TView** resultOut) {
  TView* result = nullptr;
  const int16_t count = ReadTemplateShort(stream);
  // The root starts as the parent. Without a parent it is null, and the first view that has no
  // superview takes its place.
  State s{kNoFourCC, nullptr, parent, parent, parent};
  // Views whose superview could not be found, beside the root: nobody can
  // reach them once the build is over, so they go with it.
  std::vector<TView*> orphans;
  // Frees the orphans on leaving the function rather than at once, because later records may still
  // be attached beneath them.
  struct FreeOrphans {
    std::vector<TView*>& orphans;
    ~FreeOrphans() {
      for (TView* orphan : orphans) orphan->Free();
    }
  } freeOrphans{orphans};
  for (int16_t i = 1; i <= count; ++i) {
    const int32_t p = stream->GetPosition();
    const FourCharCode superID = ReadTemplateCode(stream);
    stream->SetPosition(p);
    TView* superview = ResolveSuperview(s, superID);
    TView* view = MakeViewFromStream(document, superview, stream);
    if (view == nullptr) break;
    // Moves just the views placed directly in the given parent; deeper ones move along with their
    // superview. Without a parent the offset has no effect.
    if ((offset.v != 0 || offset.h != 0) && parent != nullptr && view->GetSuperview() == parent)
      view->SetLocation(view->GetLocation().Add(offset), false);
    if (i == 1) {
      result = view;
      // Handed out before the remaining records are read, so that the caller can free the partial
      // tree if one of them fails.
      if (resultOut != nullptr) *resultOut = view;
      if (view->IsWindowView() && parent == nullptr) s.parent = view;
    }
    if (s.root == nullptr && view->GetSuperview() == nullptr)
      s.root = view;
    else if (view != result && view->GetSuperview() == nullptr)
      orphans.push_back(view);
    s.previousView = view;
    s.previousSuperviewID = superID;
    s.previousSuperview = superview;
  }
  return result;
}

TView* TViewBuilder::BuildFromTemplate(TBaseDocument* document, TView* parent, int16_t templateId,
                                       LongPoint offset) {
  TStreamBase* stream = nullptr;
  TView* result = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        stream = OpenTemplateStream(templateId);
        BuildFromStream(document, parent, stream, offset, &result);
      })) {
    if (stream != nullptr) stream->Free();
    if (result != nullptr) result->Free();
    if (resource_ != nullptr) DisposeResourceHandle(resource_);
    resource_ = nullptr;
  }
  frame.Pop();
  // The stream goes before the handle it was opened on.
  stream->Free();
  DisposeResourceHandle(resource_);
  resource_ = nullptr;
  return result;
}

TView* TViewBuilder::CreateViewHierarchy(TBaseDocument* document, TView* parent, int16_t templateId,
                                         LongPoint offset) {
  TView* result = BuildFromTemplate(document, parent, templateId, offset);
  if (result == nullptr) return nullptr;
  FailureFrame frame;
  if (!frame.Try([&] { result->FinishBuildTree(document); })) result->Free();
  frame.Pop();
  result->FitFrameToSizing();
  return result;
}

TWindow* TViewBuilder::CreateWindowFromTemplate(int16_t templateId, TBaseDocument* document) {
  TView* view = CreateViewHierarchy(document, nullptr, templateId, {});
  // Null both when nothing was built and when the root is no window.
  TWindow* window = dynamic_cast<TWindow*>(view);
  if (window == nullptr) {
    // A template whose root is not a window: nobody else can reach what was built.
    if (view != nullptr) view->Free();
    return nullptr;
  }
  window->SetTemplateId(templateId);
  const WindowServices& services = GetWindowServices();
  HWND portWindow = window->PortWindow();
  HWND frame = portWindow != nullptr && GetParent(portWindow) != nullptr ? GetParent(portWindow) : portWindow;
  if (templateId == kGuideWindowTemplate) {
    if (services.guideWindowBuilt) services.guideWindowBuilt(window);
    if (frame != nullptr)
      SetWindowLongPtr(frame, GWL_STYLE, GetWindowLong(frame, GWL_STYLE) & ~kGuideStyleBitsCleared);
    window->MarkNotShown();
    const ShortPoint inset = window->ClientInset();
    const LongRect f = window->GetFrame();
    // Moves the window to the corner but keeps its size. With an inset of 20 down and 4 across, a
    // frame 100 high and 200 wide becomes (22, 6, 122, 206) as top, left, bottom, right.
    window->SetFrame({2 + inset.v, 2 + inset.h, 2 + inset.v + (f.bottom - f.top), 2 + inset.h + (f.right - f.left)},
                     false);
    if (services.guideWindowPlaced) services.guideWindowPlaced(window);
  } else if (templateId == kPaletteWindowTemplate) {
    if (services.paletteWindowBuilt) services.paletteWindowBuilt(window);
  }
  if (window->TargetViewID() != kNoFourCC) {
    // The lookup has to wait until the tree is complete. If the identifier is not found, the
    // target stays as it was.
    if (TView* target = window->FindSubView(window->TargetViewID())) window->SetTargetView(target);
  }
  if (frame != nullptr) {
    // The window's own Win32 window goes below its siblings inside the frame;
    // the frame keeps its place (opening the window brings it to the top).
    SetWindowPos(portWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const LongRect f = window->GetFrame();
    MoveViewFrameWindow(window, f.left, f.top, f.right - f.left, f.bottom - f.top);
    UpdatePortWindowRegion(window);
  }
  return window;
}
