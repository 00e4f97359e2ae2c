#pragma once
// The image operation that can show its result before it is performed: the
// result is computed lazily, tile by tile, into planes of the command's own
// and shown by swapping whole tiles with the document's target planes. A
// preview dialog shows it only where a view draws and never computes a tile
// twice for the same settings; hiding swaps the tiles back; after OK the
// same command's do step computes only what is still missing, and undo and
// redo are tile swaps. Base of the adjustment and filter commands.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "toolbox/LongRect.h"

class TTileSet;
class TView;

class TPreviewCommand : public TImageOpCommand {
 public:
  TPreviewCommand() = default;
  ~TPreviewCommand() override;

  // The image operation's initialisation for the view (a source command
  // makes this a reduced clone of it), then the progress shares 1.0 : 0.2 of
  // computing and swapping and the target channels as the allocation mask.
  using TImageOpCommand::Init;
  void Init(CommandNumber number, TView* view, TImageOpCommand* source);
  void InitSimple(CommandNumber number, TView* view) { Init(number, view, nullptr); }

  void ForgetTouchedTiles() override;
  void PrepareBuffers() override;
  void ReleaseBuffers() override;
  // Every result becomes stale; subclasses call it whenever a setting changes.
  void ClearComputed() override;
  bool CanProcessRect(const LongRect& area) const override;

  // Computes every missing result tile that meets the area.
  virtual void ComputeMissing(const LongRect& area);
  // Widens an area about to be computed (the context a neighbourhood needs).
  virtual void AdjustComputeArea(LongRect& area) { (void)area; }
  // The operation's result for the area, from the input planes into the
  // result planes.
  virtual void ComputeRect(const LongRect& area) { (void)area; }
  // The planes the operation reads: by default the target planes.
  virtual void PrepareInputs();
  virtual void PrepareInputTile(const LongRect& tile) { (void)tile; }
  // Unselected pixels of the area keep their input values.
  virtual void MaskResult(const LongRect& area);

  // Above this fraction (16.16) of a box already computed, its missing tiles
  // are computed group by group; 0 computes a box with no computed tile in one go.
  void SetRecomputeThreshold(int32_t threshold) { threshold_ = threshold; }
  void SetAllocationMask(ChannelMaskBits mask) { allocationMask_ = mask; }
  const ChannelPlanes& TargetPlanes() const { return target_; }
  ChannelPlanes& InputPlanes() { return input_; }
  const ChannelPlanes& ResultPlanes() const { return result_; }
  const PlaneRef& FirstResultPlane() const { return firstResult_; }
  const LongRect& RequestedArea() const { return requested_; }
  TTileSet* ComputedTiles() const { return computedTiles_; }
  TTileSet* ShownTiles() const { return shownTiles_; }
  // An input tile set makes PrepareInputTile run once per input tile.
  void SetInputTiles(TTileSet* tiles) { inputTiles_ = tiles; }
  // Whether every result tile of the area (within the work rectangle) is computed.
  bool AreaComputed(const LongRect& area) const;

 protected:
  // Shows (swaps in) and hides (swaps back) the result over an area.
  void ProcessEngaged(const LongRect& area) override { ShowRect(area); }
  void ProcessRect(const LongRect& area) override { HideRect(area); }
  virtual void ShowRect(const LongRect& area);
  virtual void HideRect(const LongRect& area);

 private:
  void SwapTiles(const LongRect& area, bool show);
  void ComputeGroups(const LongRect& box, int64_t missing);
  void MarkComputed(const LongRect& area);

  ChannelPlanes target_;
  ChannelPlanes input_;
  ChannelPlanes result_;
  PlaneRef firstResult_;
  TTileSet* inputTiles_ = nullptr;
  TTileSet* computedTiles_ = nullptr;
  TTileSet* shownTiles_ = nullptr;
  LongRect requested_;
  int32_t threshold_ = 0;
  ChannelMaskBits allocationMask_ = 0;
};

// A preview command whose views may draw an area at once only when all of
// its result is computed (the filters' base).
class TPreviewSubCommand : public TPreviewCommand {
 public:
  bool CanProcessRect(const LongRect& area) const override;
};
