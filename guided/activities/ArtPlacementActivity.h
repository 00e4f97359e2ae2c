#pragma once
// The activities that put the photo into a piece of ready-made art (a card,
// a poster, a frame): the person picks the art from the templates palette,
// the photo is copied to the clipboard, its window goes and the art opens as
// a new photo; the photo is then pasted into the art's photo area, fitted by
// its proportions. The photo's document waits aside, hidden, until then, and
// comes back when the activity ends before the photo is in the art. The art's file
// name carries, in the letter after its first ".", the item of the
// activity's rectangle list that holds the photo area.
#include <cstdint>
#include <string>

#include "guided/ActivityPanelHandler.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/commands/ImageCommand.h"
#include "toolbox/FileSpec.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TRasterView;

constexpr CommandNumber kPlaceArtCommand = 20003;

// The pasted photo fitted into the art's photo area: a Free Resize of the
// floating paste whose corners are the fitted rectangle's, done as one
// command that cannot be undone.
class TPlaceArtCommand final : public TImageCommand {
 public:
  void InitPlaceArt(TRasterView* view, const FileSpec& art, const LongRect& fitted);
  const LongRect& Fitted() const { return fitted_; }

 private:
  FileSpec art_;
  LongRect fitted_{};
};
TPlaceArtCommand* NewPlaceArtCommand(TRasterView* view, const FileSpec& art, const LongRect& fitted);

// The rectangle-list item of an art file's name: the upper-cased letter
// after the first "." minus 63 (A: 2 ... Z: 27); 2 without a "." or for any
// other character.
int16_t ArtItemForName(const std::string& name);

class TArtPlacementHandler : public TActivityPanelHandler {
 public:
  TArtPlacementHandler(int16_t heading, int16_t picture);
  ~TArtPlacementHandler() override;

  bool DoGuideCommand(int32_t command) override;
  bool StepTab(int16_t tab) override;

  // Item n of the activity's rectangle list.
  virtual std::string ArtRectangleText(int16_t item) const = 0;
  // The templates palette over the activity's art.
  virtual void RunArtPalette() = 0;
  // The photo area of an art file; a rectangle without area raises -108.
  LongRect ArtRectangleForFile(const FileSpec& file) const;

  bool Placed() const { return placed_; }
  bool HasChosenArt() const { return hasArt_; }
  const LongRect& PhotoRectangle() const { return photoRect_; }

 private:
  void ChooseArt();
  void SwapPhotoForArt();
  void PostOpenArt();
  void PastePhotoIntoArt();
  void ReleaseHeldPhoto(bool show);

  FileSpec art_;
  bool hasArt_ = false;
  bool placed_ = false;
  LongRect photoRect_{};
  // The photo put aside (its windows hidden) until it is in the art.
  TImageDocument* heldPhoto_ = nullptr;
};

// Cards (10454), posters (10877) and frames (10013).
class TCardArtActivity final : public TArtPlacementHandler {
 public:
  TCardArtActivity();
  std::string ArtRectangleText(int16_t item) const override;
  void RunArtPalette() override;
};
class TPosterArtActivity final : public TArtPlacementHandler {
 public:
  TPosterArtActivity();
  std::string ArtRectangleText(int16_t item) const override;
  void RunArtPalette() override;
};
class TFrameArtActivity final : public TArtPlacementHandler {
 public:
  TFrameArtActivity();
  std::string ArtRectangleText(int16_t item) const override;
  void RunArtPalette() override;
};
