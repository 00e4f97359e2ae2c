#pragma once
// The editor's one document class: every open picture, the clipboard's
// picture and every temporary picture. It keeps the image attributes (mode,
// depth, channel count, bounds, resolution, colour table), the pixels
// through its layered image, the selection, a record per channel, the quick
// mask, and the flat and colour-only modes that saving and printing use.
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "color/ColorValue.h"
#include "color/GrayRange.h"
#include "framework/documents/Document.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/DocumentPrintSettings.h"
#include "imagedata/document/FileInfo.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/RenderCache.h"
#include "toolbox/LongRect.h"

class DocumentFormat;
class PseudoResourceList;
class TDocumentRowSource;
class TFileObject;
class TStreamBase;
class TPreviewDialogLink;

// The preview picture a save makes: rows of red, green and blue bytes.
struct DocumentPreview {
  int32_t height = 0;
  int32_t width = 0;
  std::vector<uint8_t> rgb;
};

inline constexpr int16_t kMaxStoredChannels = 24;
inline constexpr int32_t kMaxImageSide = 30000;
// Resolutions (16.16 pixels per inch) a document keeps: 1.0 to 9999.0.
inline constexpr int32_t kMinResolution = 0x00010000;
inline constexpr int32_t kMaxResolution = 0x270F0000;
inline constexpr int32_t kDefaultResolution = 72 << 16;
// The save dialogs: Save and Save As (and the export variant), and Export.
inline constexpr int16_t kSaveDialogTemplate = 3430;
inline constexpr int16_t kExportDialogTemplate = 3435;
enum : int16_t { kDuplicateLayers = 0, kDuplicateMerged = 1, kDuplicateFlattened = 2 };

class TImageDocument : public TFileBasedDocument {
 public:
  TImageDocument();
  ~TImageDocument() override;

  FourCharCode GetClassID() const override;
  void Free() override;
  // File New: the New Image dialog, then the new channels.
  void ResetToEmpty() override { DoNewDocument(); }
  void MakeWindows(int16_t flag) override;
  int16_t AskSaveChanges() override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  // While a selection outline is shown the document gets idle time every 6
  // ticks: its active view advances the outline when nothing is left to draw.
  bool DoIdle(int phase) override;
  // A document whose format cannot keep everything it holds counts as
  // changed while it closes, so that the close asks to save it.
  void CloseDocument() override;
  // Committing this document's command commits every other one too, so that
  // one change at a time stays undoable.
  void CommitLastCommand() override;

  // Revert to Last Saved: alert 3008, then the revert command is posted.
  void ConfirmRevert();
  // Reads the saved file again (the views keep their zoom and fit); a
  // failure closes the document.
  void Revert() override;
  void BeforeRevert() override;
  // New Window (1001): another window onto the document. Ends silently.
  void OpenNewWindow(CommandNumber command);
  // Send Mail: the document saved into a temporary file and mailed as the
  // attachment (nothing when mail is not available).
  void SendMail();
  // Whether each view's window is at its ideal size, kept across a change
  // of the image, and given back with the views redrawn.
  void SaveViewSettings();
  void RestoreViewSettings();

  // Files. Reads and saves go through the document's own format object
  // (made from the format index) and, for a save, the format in use.
  TDocumentFileHandler* MakeFileHandler(TFileObject* file) override;
  // An image file object (its keep flag guards it during the save dialog).
  TFileObject* MakeFileObject(CommandNumber command) override;
  void SaveByCommand(CommandNumber command) override;
  // The save into an embedding container's stream (an OLE IStream).
  void SaveDocumentToOleStream(CommandNumber command, void* stream) override;
  int16_t SetUpSaveDialog(CommandNumber command, SaveDialogOptions& options) override;
  void ReadFromFile(TFileObject* file, int16_t mode) override;
  // The document of an embedded object, from the stream its OLE link holds.
  void ReadFromOleStreamHook(int16_t mode) override;
  // From an embedded object's stream, and only the header and resources of
  // a file.
  void ReadFromSource(TStreamBase& source);
  void ReadResourcesOnly(TFileObject* file);
  void WriteToFile(TFileObject* file, bool isCopy) override;
  void WriteToOleStream(TFileObject* file, void* stream) override;
  void WriteToTarget(TFileObject* file, TStreamBase& target);
  DocumentFormat* OwnFormat();
  void SetOwnFormat(std::unique_ptr<DocumentFormat> format);
  const SaveOptions& GetSaveOptions() const { return saveOptions_; }
  void SetSaveOptions(const SaveOptions& options) { saveOptions_ = options; }
  bool CancelSafe() const { return cancelSafe_; }
  void SetCancelSafe(bool on) { cancelSafe_ = on; }
  // The preview picture of h x w pixels, sampled from the composite.
  void RenderPreview(int32_t height, int32_t width);
  // The same, false when either side is 0.
  bool RenderRGB(int32_t width, int32_t height);
  const DocumentPreview& Preview() const { return preview_; }
  void SetPreview(DocumentPreview preview) { preview_ = std::move(preview); }
  // Where the pixels of a document read without them come from (none: its
  // channels hold them).
  TDocumentRowSource* RowSource() const { return rowSource_.get(); }
  void SetRowSource(std::shared_ptr<TDocumentRowSource> source) { rowSource_ = std::move(source); }

  // Set-up.
  void InitFields();
  // Back to the initial field state: releases the pixels, the selection and
  // the channel records (the reset hook; Free runs it first).
  void ResetContents();
  // The file-based set-up with creator 'VXUT' and the layered image. The
  // format index is kept for the file formats to read with (-1: none).
  void Initialize(TFileObject* file, int16_t formatIndex);
  void InitializeImage(int32_t height, int32_t width, ImageMode mode, int16_t depth, int32_t resolution,
                       int16_t channelCount, bool fillWithBackground);
  void SetImageAttributes(LongPoint size, ImageMode mode, int16_t depth, int16_t channelCount, ErrorCode error);
  void SetImageSize(LongPoint size, ErrorCode error);
  bool CheckLimits() const;
  void AllocateChannels(bool fill, bool withTransparency);
  void FillChannelsWithBackground(bool useBackgroundColour);
  void SetLayeredImage(const LayeredImageRef& image);
  // Runs the New Image dialog (the services' runNewImageDialog) and makes
  // the new document's channels. A cancelled dialog fails silently.
  void DoNewDocument();
  int16_t FormatIndex() const { return formatIndex_; }
  // A new document with the same attributes, channel records and extra
  // channels: the layers copied (0), merged into one layer (1; a merge
  // that cannot be transparent gives 2) or the image flattened (2). Any
  // other mode raises -1.
  TImageDocument* DuplicateDocument(int16_t layerMode) const;

  // Attributes.
  ImageMode Mode() const { return mode_; }
  int16_t Depth() const { return depth_; }
  void SetMode(ImageMode mode) { mode_ = mode; }
  void SetDepth(int16_t depth) { depth_ = depth; }
  int32_t Resolution() const { return resolution_; }
  void SetResolution(int32_t resolution) { resolution_ = resolution; }
  // The unit the resolution is shown in: 1 inch, 2 centimetres.
  int16_t ResolutionUnit() const { return resolutionUnit_; }
  void SetResolutionUnit(int16_t unit) { resolutionUnit_ = unit; }
  std::array<uint8_t, 768>& ColorTable() { return colourTable_; }
  const std::array<uint8_t, 768>& ColorTable() const { return colourTable_; }
  // The inks of a duotone document (1 to 4).
  int16_t DuotoneInkCount() const { return duotoneInks_; }
  void SetDuotoneInkCount(int16_t inks) { duotoneInks_ = inks; }
  TGrayRange& GrayRange() { return grayRange_; }
  const TGrayRange& GrayRange() const { return grayRange_; }
  LongPoint& RulerOrigin() { return rulerOrigin_; }
  LongPoint& NudgeStep() { return nudgeStep_; }
  DocumentPrintSettings& PrintSettings() { return printSettings_; }
  const DocumentPrintSettings& PrintSettings() const { return printSettings_; }
  // The file information (caption, keywords, credits ...); none when the
  // document has no record.
  TFileInfo* FileInfo() const { return fileInfo_.get(); }
  // The record becomes the document's; the one it replaces is answered.
  std::unique_ptr<TFileInfo> ExchangeFileInfo(std::unique_ptr<TFileInfo> record) {
    fileInfo_.swap(record);
    return record;
  }
  TLayeredImage* GetLayeredImage() const { return image_.Get(); }
  // The reduced copy a preview at a reduced zoom works on, and its factor
  // (none and 1 when there is none).
  void SetPreviewCopy(TLayeredImage* copy, int16_t factor) {
    previewCopy_ = copy;
    previewFactor_ = copy != nullptr ? factor : int16_t(1);
  }
  TLayeredImage* PreviewCopy() const { return previewCopy_; }
  int16_t PreviewCopyFactor() const { return previewFactor_; }
  // The live-preview dialog open on the document (none).
  void SetPreviewDialog(TPreviewDialogLink* dialog) { previewDialog_ = dialog; }
  TPreviewDialogLink* PreviewDialog() const { return previewDialog_; }
  // The document's render caches (the last: its thumbnail without layers).
  TTrackedRenderCache& RenderCacheAt(int index) { return renderCaches_[size_t(index)]; }
  bool ModifiedSinceOpen() const { return modifiedSinceOpen_; }
  // The picture as last saved, read back for painting from it (none until
  // then), and the snapshot slot; a save lets both go.
  const LayeredImageRef& SavedVersion() const { return savedVersion_; }
  void SetSavedVersion(const LayeredImageRef& image) { savedVersion_ = image; }
  void FreeAuxObject();
  bool HasSnapshot() const;
  void ReleaseSavedPlanes();
  // The plug-in modules' pseudo-resources: none until a module adds one or a
  // file brings some. The document owns the list and lets it go with `free`.
  PseudoResourceList* PseudoResources() const { return pseudoResources_.get(); }
  void SetPseudoResources(PseudoResourceList* list, void (*free)(PseudoResourceList*)) {
    pseudoResources_ = PseudoResourceHolder(list, free);
  }
  // The OLE server object while the document serves an embedding (not owned).
  TDocumentOleLink* GetOleLink() const override { return oleLink_; }
  void SetOleLink(TDocumentOleLink* link) override { oleLink_ = link; }
  void SetModifiedSinceOpen(bool on) { modifiedSinceOpen_ = on; }
  // The document's file was last written by a format that cannot read it
  // back (so nothing can be painted from the saved version).
  bool FileUnreadable() const { return fileUnreadable_; }
  void SetFileUnreadable(bool on) { fileUnreadable_ = on; }
  // The document is a guided activity's art, opened to take the photo.
  bool IsArtDocument() const { return artDocument_; }
  void SetArtDocument(bool on) { artDocument_ = on; }

  // Counts and indices.
  int16_t GetStoredChannelCount() const { return channelCount_; }
  void SetChannelCount(int16_t n) { channelCount_ = n; }
  int16_t ColorChannelCount() const;
  bool IsExtraChannel(int16_t i) const { return i >= ColorChannelCount(); }
  bool IsMaskSlot(int16_t i) const { return i == channelCount_; }
  int16_t CompositeChannel() const;
  int16_t LayerChannelCount() const;
  ChannelMaskBits LayerChannelsMask() const;
  int16_t CountChannels(int16_t selector) const;
  bool CanAddChannel() const;
  int16_t QuickMaskChannelIndex() const;

  // Plane references.
  const PlaneRef& GetChannelRef(int16_t i) const;
  void SetChannelRef(int16_t i, const PlaneRef& plane);
  void GetTargetChannelRefs(ChannelPlanes& planes) const;
  void SetLayerChannelRefs(const ChannelPlanes& planes);
  void SwapAllChannelRefs(ChannelPlanes& planes);
  void GetCompositeChannelRefs(ChannelPlanes& planes) const;
  const PlaneRef& GetCompositeChannelRef(int16_t i) const;
  void GetFlattenedChannelRefs(ChannelPlanes& planes, bool force);
  void GetFlattenedChannelRefsRect(ChannelPlanes& planes, const LongRect& rect, bool force);
  void EnsureComposite();
  void EnsureCompositeRect(const LongRect& rect);
  void PrepareCompositeRect(const LongRect& rect);
  // Bytes of all planes the document holds (saturates at 2^31 - 1).
  int32_t PixelMemoryUsed() const;
  // Bytes of the composite image; 0xFFFFFFFF above 2^31 - 1.
  uint32_t GetMemorySize() const;

  // Channel records and names.
  const ChannelInfo* GetChannelInfo(int16_t i) const;
  void SetChannelInfo(int16_t i, const ChannelInfo& record);
  void SwapChannelInfos(std::array<ChannelInfo, kChannelSlotCount>& block);
  void GetMaskSlotColor(TColorValue& colour, int16_t& opacity) const;
  void SetMaskSlotColor(const TColorValue& colour, int16_t opacity);
  int32_t ChannelKind(int16_t i) const;
  void GetChannelName(int16_t i, CountedString& name) const;
  // Raises -50 when the document holds 24 channels already or the index
  // lies outside 0..stored count.
  void InsertChannel(int16_t index, const PlaneRef& plane, const ChannelInfo& record);
  void DeleteChannel(int16_t index);
  void EnterQuickMask(const PlaneRef& plane, const ChannelInfo& record, uint8_t kind);
  void ExitQuickMask();
  void SetQuickMask(bool on, uint8_t kind);
  bool QuickMaskOn() const { return quickMaskOn_; }
  uint8_t QuickMaskKind() const { return quickMaskKind_; }

  // Values.
  uint8_t NearestTableColor(uint8_t r, uint8_t g, uint8_t b) const;
  uint8_t ChannelBackgroundValue(int32_t blendMode, int16_t i) const;
  uint8_t ChannelEmptyValue(bool opaque, int16_t i) const;
  uint8_t ColorToChannelValue(bool foreground, ChannelMaskBits mask, int16_t i, bool fromColorStore) const;
  uint8_t ChannelDefaultValue(ChannelMaskBits mask, int16_t i) const;

  // Bounds.
  const LongRect& BoundsRef() const { return image_->Bounds(); }
  void GetBounds(LongRect& rect) const { rect = image_->Bounds(); }
  void SetBounds(const LongRect& rect) { image_->SetBounds(rect); }
  void ClipToBounds(LongRect& rect) const { rect = rect.Intersect(image_->Bounds()); }
  void TileBoundsAt(LongPoint point, LongRect& rect) const;

  // Invalidation after pixel changes.
  void InvalidateChannels(ChannelMaskBits mask, const LongRect& rect, TView* exceptView);
  void InvalidateChannelsInRect(ChannelMaskBits mask, const LongRect& rect) { InvalidateChannels(mask, rect, nullptr); }
  void InvalidateChannelsAll(ChannelMaskBits mask) { InvalidateChannels(mask, BoundsRef(), nullptr); }
  void InvalidateAllChannels(bool retarget);
  void ChannelsChanged();
  void RefreshRulers();

  // Selection.
  void GetSelectionArea(LongRect& rect, PlaneRef& plane, bool& isFull) const;
  void GetSelectionAreaClipped(LongRect& rect, PlaneRef& plane, bool& isFull) const;
  bool SelectionIsEmpty() const;
  bool HasSelection() const;
  bool SelectionCoversAll() const;
  void DropSelection();
  void SetSelection(const PlaneRef& plane);
  void OffsetSelection(LongPoint offset);
  void GetOutlinedSelection(PlaneRef& plane, LongRect& rect, LongRect& clipped, bool& isFull) const;
  bool OutlinedSelectionIsEmpty() const;
  void UpdateSelectionOutline() { UpdateSelectionOutlineFor(BoundsRef()); }
  void UpdateSelectionOutlineFor(const LongRect& rect);
  // The float's shape when asked and a float exists, else the selection.
  void GetSelectionPlaneRef(PlaneRef& plane, bool preferFloat) const;
  // The floating selection (none).
  TFloatImage* GetFloat() const;
  const FloatImageRef& FloatRef() const { return image_->FloatRef(); }
  // A float holds a plane exactly for the channels 0..24 of the mask.
  bool FloatChannelsMatch(ChannelMaskBits mask) const;
  // A float holds a plane for every channel of the mask.
  bool FloatHasChannels(ChannelMaskBits mask) const;
  // Ticks between idle calls: 6 while an outline shows, else none.
  int32_t IdleFrequency() const { return idleFrequency_; }

  // Modes.
  bool IsFlat() const;
  // Flattens into the document's own planes. Out of memory leaves the
  // document with its layers and answers false (the caller goes on with the
  // layers, without an alert); a cancel and any other failure pass on.
  bool EnterFlatMode();
  void LeaveFlatMode();
  bool SetColorOnly();
  bool ClearColorOnly();
  bool IsColorOnly() const { return colorOnly_; }

  // The deferred passes (selection outline, edges, float refresh).
  void SetPendingUpdate();
  void SetPendingRedraw();
  bool PendingUpdate() const { return pendingUpdate_; }
  void RunPendingUpdate();
  void RefreshFloat();

 private:
  void ClearForColorOnly(ChannelPlanes& planes) const;
  void SetQuickMaskPalette();

  int16_t depth_ = 8;
  ImageMode mode_ = kModeGrayscale;
  std::array<uint8_t, 768> colourTable_{};
  int16_t duotoneInks_ = 2;
  PlaneRef selection_;
  PlaneRef outlined_;
  LongRect outlinedRect_;
  int32_t resolution_ = kDefaultResolution;
  int16_t resolutionUnit_ = 1;
  TGrayRange grayRange_;
  LongPoint rulerOrigin_;
  int16_t formatIndex_ = -1;
  bool modifiedSinceOpen_ = false;
  bool fileUnreadable_ = false;
  bool artDocument_ = false;
  LongPoint nudgeStep_{320, 320};
  DocumentPrintSettings printSettings_;
  std::unique_ptr<TFileInfo> fileInfo_;
  using PseudoResourceHolder = std::unique_ptr<PseudoResourceList, void (*)(PseudoResourceList*)>;
  PseudoResourceHolder pseudoResources_{nullptr, nullptr};
  bool quickMaskOn_ = false;
  uint8_t quickMaskKind_ = 0;
  int16_t channelCount_ = 1;
  std::array<ChannelInfo, kChannelSlotCount> channels_;
  LayeredImageRef image_;
  bool flat_ = false;
  bool colorOnly_ = false;
  bool pendingUpdate_ = false;
  bool pendingRedraw_ = false;
  ChannelPlanes ownPlanes_;
  int32_t idleFrequency_ = INT32_MAX;
  std::unique_ptr<DocumentFormat> format_;
  SaveOptions saveOptions_{};
  bool cancelSafe_ = false;
  DocumentPreview preview_;
  std::shared_ptr<TDocumentRowSource> rowSource_;
  std::vector<std::pair<TView*, bool>> viewSettings_;
  LayeredImageRef savedVersion_;
  LongRect snapshotRect_;
  ChannelPlanes snapshotPlanes_;
  PlaneRef snapshotPlane_;
  TDocumentOleLink* oleLink_ = nullptr;
  TLayeredImage* previewCopy_ = nullptr;
  int16_t previewFactor_ = 1;
  TPreviewDialogLink* previewDialog_ = nullptr;
  std::array<TTrackedRenderCache, kViewRenderCacheCount> renderCaches_;
};

// Layer channel count of a document: 3 for RGB and Lab, 4 for CMYK, else 1.
int16_t LayerChannelCountOf(const TImageDocument& document);
// The name a document is mailed under: its title, with "." and the letters
// of the native type's extension ("KQD") appended when the title has no
// extension and the file written is of the native type ('8BTG').
CountedString MailAttachmentName(const CountedString& title, FourCharCode writtenType);
