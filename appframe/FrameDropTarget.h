#pragma once
// The frame as a drop target: one file dropped on it (from the file manager,
// as the desktop hands it over) opens as Open would open it; two or more,
// or one while a photo is being worked on, are refused with one alert.
#include "platform/ole/OleDragDrop.h"

class FrameDropTarget final : public IDropTarget {
 public:
  FrameDropTarget() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

 private:
  ~FrameDropTarget() override;
  // The effect a drop of the data would have.
  DWORD EffectFor(IDataObject* data) const;
  void Forget();

  ULONG references_ = 0;
  IDataObject* data_ = nullptr;
};

// Makes the frame's target and registers it; false when that fails.
bool RegisterFrameDropTarget(HWND frame);
bool RevokeFrameDropTarget(HWND window);
