#pragma once
// The undoable command of a filter from the filter list (built in or a
// plug-in): a preview command that decides from the filter's case table
// how its target is filtered. On a layer whose transparency may be edited
// the transparency is filtered too and the colours are matted against a
// colour before and un-matted after, so that edges blur into transparency
// cleanly; on a floating selection or a protected layer the filter works
// against the float's mask or the layer's transparency.
#include <array>
#include <cstdint>

#include "operations/PreviewCommand.h"
#include "operations/filters/FilterParams.h"

// The area to filter has no opaque pixels.
constexpr ErrorCode kNoOpaquePixelsError = ErrorCode(uint16_t(39966));

class TFilterCommand : public TPreviewSubCommand {
 public:
  // The entry's command for the view; the target is resolved and the case
  // chosen (a failure frees the command and passes on).
  void InitFilter(TView* view, TFilterParams* entry);

  TFilterParams* Entry() const { return entry_; }
  int16_t ViewCase() const { return viewCase_; }
  int16_t ChosenCase() const { return chosenCase_; }
  uint8_t InputHandling() const { return inputHandling_; }
  uint8_t OutputHandling() const { return outputHandling_; }
  // The plane the filter works against (the float's mask or the layer's
  // transparency), or none.
  const PlaneRef& WorkAgainst() const { return workAgainst_; }
  // The transparency the result is put back against: the filtered
  // transparency when there is one, else the plane worked against.
  const PlaneRef& ResultTransparency() const;

  void PrepareTarget() override;
  void PrepareInputs() override;
  void PrepareInputTile(const LongRect& tile) override;
  // Puts the results of the rectangle back by the output handling.
  virtual void ApplyResult(const LongRect& rect);
  void BeginProgress() override;

 protected:
  void DoImage() override;
  // Channels below this index are the layer's colour channels.
  int16_t LayerChannelLimit() const;

 private:
  uint8_t MatteValueFor(int16_t channel) const;
  void CheckOpaquePixels();

  TFilterParams* entry_ = nullptr;
  int16_t viewCase_ = 0;
  int16_t chosenCase_ = 0;
  uint8_t inputHandling_ = kHandlingStraight;
  uint8_t outputHandling_ = kHandlingStraight;
  bool prepared_ = false;
  PlaneRef workAgainst_;
  // Each channel's fill value for the handlings that fill transparent
  // pixels with the background or foreground.
  std::array<uint8_t, kChannelSlotCount> fillValues_{};
};

// The filter chosen last from a category submenu (Filter > Last Filter),
// or none.
TFilterParams* LastFilter();
void SetLastFilter(TFilterParams* entry);
// Submenus of the filter categories hold the menus 100 to 122; their items
// carry the encoded commands of those menus.
bool IsCategorySubmenuCommand(CommandNumber command);
