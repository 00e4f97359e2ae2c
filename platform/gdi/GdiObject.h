#pragma once
// Base of every drawing object (bitmaps, brushes, pens, regions, palettes,
// fonts, device contexts) and the handle table that hands them out.
// Handles carry a slot number and a generation, so a stale handle is refused
// rather than reaching a freed object.
#include <memory>

#include "platform/gdi/GdiTypes.h"

enum class GdiKind { Pen, Brush, DeviceContext, Palette, Font, Bitmap, Region };

class GdiObject {
 public:
  explicit GdiObject(GdiKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  GdiKind Kind() const { return kind_; }
  HGDIOBJ Handle() const { return handle_; }
  bool IsStock() const { return stock_; }

  // Device contexts that hold the object selected. An object deleted while
  // selected goes away when the last of them lets it go.
  int SelectionCount() const { return selections_; }
  void AddSelection() { ++selections_; }
  void RemoveSelection();

 private:
  friend class GdiHandleTable;
  GdiKind kind_;
  HGDIOBJ handle_ = nullptr;
  bool stock_ = false;
  bool deletePending_ = false;
  int selections_ = 0;
};

class GdiHandleTable {
 public:
  // Takes the object over and answers its new handle.
  static HGDIOBJ Add(std::unique_ptr<GdiObject> object, bool stock = false);
  // The live object of a handle, or null for a null, stale or pending handle.
  static GdiObject* Find(HGDIOBJ handle);
  template <class T>
  static T* Find(HGDIOBJ handle, GdiKind kind) {
    GdiObject* object = Find(handle);
    return object != nullptr && object->Kind() == kind ? static_cast<T*>(object) : nullptr;
  }
  // Deletes the object now, or when its last selection ends. Stock objects stay.
  static bool Delete(HGDIOBJ handle);
  static size_t LiveCount();

 private:
  friend class GdiObject;
  static void Destroy(GdiObject* object);
};

template <class T>
T* GdiFind(HGDIOBJ handle) {
  return GdiHandleTable::Find<T>(handle, T::kKind);
}
