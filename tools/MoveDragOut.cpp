// The move tool's drag-out: the selection leaves the window as an OLE drag
// whose data (a bitmap or a device-independent bitmap of the selection) is
// rendered only when a drop target asks for it. The drag's own loop drives
// the tracker's feedback through GiveFeedback; the source document is never
// changed by the drop.
#include <cstring>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/OleDragDrop.h"
#include "platform/user/Clipboard.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Progress.h"
#include "tools/MoveTracker.h"
#include "imageviews/RasterView.h"

namespace {

TRasterView* gRenderView = nullptr;

// The samples the drag-out moves: the anchor and the current one of the
// tracking loop.
struct DragOutContext {
  TMoveTracker* tracker = nullptr;
  MouseSample* anchor = nullptr;
  MouseSample* current = nullptr;
};

class TMoveDropSource final : public IDropSource {
 public:
  explicit TMoveDropSource(const DragOutContext& context) : context_(context) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *object = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (keys & kDragLeftButton) return S_OK;
    return DRAGDROP_S_DROP;
  }

  HRESULT GiveFeedback(DWORD) override {
    if (!IsLeftButtonDown()) return DRAGDROP_S_USEDEFAULTCURSORS;
    // Elsewhere than over its own view the drag shows the system's cursors.
    return context_.tracker->DragStep(*context_.anchor, *context_.current) ? S_OK : DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  ~TMoveDropSource() override = default;

  ULONG references_ = 0;
  DragOutContext context_;
};

// A bottom-up 24-bit device-independent bitmap of the selection's area of
// the view's composite (RGB documents; grey for one channel).
HGLOBAL SelectionDib(TRasterView* view) {
  TImageDocument* document = view->Document();
  if (document == nullptr || document->Depth() != 8) return nullptr;
  LongRect area = document->BoundsRef();
  if (document->HasSelection()) {
    PlaneRef mask;
    bool isFull = false;
    document->GetSelectionAreaClipped(area, mask, isFull);
  }
  if (area.IsEmpty()) return nullptr;
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  const int16_t colours = document->GetStoredChannelCount() >= 3 ? 3 : 1;
  for (int16_t c = 0; c < colours; ++c)
    if (!planes[c]) return nullptr;
  const int32_t width = area.right - area.left, height = area.bottom - area.top;
  const int32_t rowBytes = (width * 3 + 3) & ~3;
  const size_t headerBytes = 40;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, headerBytes + size_t(rowBytes) * size_t(height));
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  std::memset(bytes, 0, headerBytes);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(width));
  put32(8, uint32_t(height));
  bytes[12] = 1;
  bytes[14] = 24;
  put32(20, uint32_t(rowBytes) * uint32_t(height));
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = bytes + headerBytes + size_t(height - 1 - y) * size_t(rowBytes);
    for (int16_t c = 0; c < 3; ++c) {
      CopyPlaneRowsOut(*planes[colours == 3 ? c : 0], {area.top + y, area.left, area.top + y + 1, area.right},
                       row.data(), width);
      for (int32_t x = 0; x < width; ++x) out[size_t(x) * 3 + size_t(2 - c)] = row[size_t(x)];
    }
  }
  GlobalUnlock(block);
  return block;
}

void RenderDragData(uint16_t format, IDataObject* object) {
  if (gRenderView == nullptr || object == nullptr) return;
  if (format != CF_DIB && format != CF_BITMAP) return;
  // Both forms carry the same device-independent pixels here.
  HGLOBAL dib = SelectionDib(gRenderView);
  if (dib == nullptr) return;
  FORMATETC request{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{TYMED_HGLOBAL, {dib}};
  if (object->SetData(&request, &medium, TRUE) != S_OK) GlobalFree(dib);
}

// Holds what exists only while the drag runs, and lets it go however the
// drag ends.
class DragOutScope {
 public:
  DragOutScope(TRasterView* view, IDataObject* data, IDropSource* source) : data_(data), source_(source) {
    data_->AddRef();
    source_->AddRef();
    SetOleDragOutRunning(true);
    gRenderView = view;
  }
  ~DragOutScope() {
    gRenderView = nullptr;
    SetOleDragOutRunning(false);
    source_->Release();
    data_->Release();
  }
  DragOutScope(const DragOutScope&) = delete;
  DragOutScope& operator=(const DragOutScope&) = delete;

 private:
  IDataObject* data_;
  IDropSource* source_;
};

}  // namespace

TRasterView* DragOutRenderView() { return gRenderView; }

void DragSelectionOut(TMoveTracker* tracker, MouseSample& anchor, MouseSample& current) {
  IDataObject* data = CreateRenderingDataObject(RenderDragData);
  if (data == nullptr) return;
  auto* source = new TMoveDropSource(DragOutContext{tracker, &anchor, &current});
  DragOutScope scope(tracker->View(), data, source);
  TProgressSuspension noProgress;
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, source, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
}
