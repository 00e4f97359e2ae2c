#pragma once
// The data object that carries the program's clip out: on the clipboard
// (put there by the clipboard commands, and again at quit to keep the clip)
// and in a drag. It renders lazily: a format is asked of its creator only
// when a consumer asks for it, through the render callback (or
// WM_RENDERFORMAT to its window), which hands the rendering back with
// SetData. Its format table depends on what it carries.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ole/AdviseHolder.h"
#include "platform/ole/DataObject.h"
#include "platform/user/WindowTypes.h"

// Construction flags.
constexpr DWORD kTransferImage = 1;        // the picture formats, and outside Win32s the native ones
constexpr DWORD kTransferVectorClip = 2;   // the vector clip format alone
constexpr DWORD kTransferHandOver = 4;     // renderings are given away, not lent
constexpr DWORD kTransferPlaceholder = 8;  // a placeholder picture alone

// Called with the format to render, the object's IDataObject (render
// through its SetData) and the stream to write the native data into (or
// none).
using TransferRenderer = std::function<void(UINT format, IDataObject* object, IStream* stream)>;

class CImpIDataObject;

class CDataObject final : public IUnknown {
 public:
  CDataObject(IUnknown* outer, TransferRenderer render, DWORD flags, HWND window);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Makes the IDataObject; false when it cannot be made.
  bool FInit();

  size_t FormatCount() const { return formatCount_; }
  const FORMATETC* Formats() const { return formats_.data(); }
  bool Offers(UINT format) const;
  bool IsPlaceholder() const { return placeholder_; }
  bool HandsOver() const { return handOver_; }

 private:
  friend class CImpIDataObject;
  ~CDataObject() override;
  // Asks the creator for the format; it arrives through SetData.
  void Render(UINT format);

  ULONG references_ = 0;
  IUnknown* outer_;
  TransferRenderer render_;
  HWND window_;
  // The renderings held, each none until made.
  HANDLE dib_ = nullptr;
  HANDLE palette_ = nullptr;
  HANDLE bitmap_ = nullptr;
  HANDLE vectorClip_ = nullptr;
  bool handOver_ = false;
  bool placeholder_ = false;
  CImpIDataObject* data_ = nullptr;
  IDataAdviseHolder* adviseHolder_ = nullptr;
  size_t formatCount_ = 0;
  std::array<FORMATETC, 7> formats_{};
};

// The IDataObject of a CDataObject; its references go to the controlling
// unknown.
class CImpIDataObject final : public IDataObject {
 public:
  CImpIDataObject(CDataObject* owner, IUnknown* controlling);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(const FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) override;
  // A held rendering the new one replaces is freed.
  HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** connections) override;

 private:
  ULONG references_ = 0;
  CDataObject* owner_;
  IUnknown* controlling_;
  CLIPFORMAT embeddedObject_ = 0;
  CLIPFORMAT objectDescriptor_ = 0;
};

// The registered formats the tables name.
UINT NativeTransferFormat();     // "Velna Lumicrafter Image"
UINT VectorClipTransferFormat();  // "VELNA QZ3"
UINT ServerClassFormat();         // the server's class id in its braced form

// OBJECTDESCRIPTOR in a movable, zero-filled global block: size, class id,
// aspect, size and point (0), status, then the offsets of the user type and
// of the source, both UTF-16 with their zeros. Null without memory.
HANDLE MakeObjectDescriptor(const CLSID& clsid, DWORD aspect, DWORD status, const std::string& userType,
                             const std::string& source);
// A metafile picture of the placeholder text (string 110), drawn in the
// system font; null when it cannot be made.
HANDLE MakePlaceholderMetafilePict();
std::string LoadPlaceholderText();
// The title of the front document ("" without one).
std::string GetFrontDocumentName();
