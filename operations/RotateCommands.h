#pragma once
// The Orientation commands: Rotate Left and Right, a half turn and a
// numeric angle, Flip Horizontal and Vertical. Without a selection the
// whole document turns or mirrors (a geometry command that changes its size
// and keeps the old image for undo); with one, the selection is floated and
// its contents and mask are turned or mirrored in place. A half turn is
// always a flip both ways. The 'rota' unit remembers the numeric dialog's
// angle and direction and enables and dispatches the commands.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/ChannelPlanes.h"
#include "operations/GeometryCommand.h"

inline constexpr CommandNumber kFlipCommand = 2000;
inline constexpr CommandNumber kFlipHorizontalCommand = 2001;
inline constexpr CommandNumber kFlipVerticalCommand = 2002;
inline constexpr CommandNumber kRotateCommand = 2100;
inline constexpr CommandNumber kRotateHalfCommand = 2101;
inline constexpr CommandNumber kRotateRightCommand = 2102;
inline constexpr CommandNumber kRotateLeftCommand = 2103;
inline constexpr CommandNumber kNumericRotateCommand = 2104;
inline constexpr int16_t kNumericRotateDialogTemplate = 2350;

class TFlipImageCommand : public TGeometryCommand {
 public:
  void Initialize(TImageDocument* document, bool horizontal, bool vertical);

 protected:
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel) override;

 private:
  bool horizontal_ = false;
  bool vertical_ = false;
};

class TRotateImageCommand : public TGeometryCommand {
 public:
  // Raises 39956 when the turned image would pass 30000 pixels a side.
  void Initialize(TImageDocument* document, int32_t angle);

 protected:
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel) override;

 private:
  int32_t angle_ = 0;
};

// The selection's float turned or mirrored in place.
class TSelectionOrientationCommand : public TImageCommand {
 public:
  ~TSelectionOrientationCommand() override;
  void Initialize(CommandNumber number, TView* view);
  bool Deleted() const { return deleted_; }

 protected:
  void DoImage() override;
  void UndoImage() override { Exchange(); }
  void RedoImage() override { Exchange(); }
  // The transformed mask over the new bounds, and the planes (none when
  // the selection left the document).
  virtual void Transform(const ChannelPlanes& source, const LongRect& bounds, const PlaneRef& mask) = 0;
  virtual void Exchange();
  // A new mask plane over the rectangle, as the float planes are made.
  PlaneRef NewMaskPlane(const LongRect& rect);
  // True when the mask holds nothing but 0 inside the document.
  bool EmptyInDocument(const PlaneRef& mask) const;
  void DeleteSelection();

  ChannelMaskBits mask_ = 0;
  LongRect bounds_;
  bool deleted_ = false;
  PlaneRef newMask_;
  ChannelPlanes planes_;
};

class TFlipSelectionCommand : public TSelectionOrientationCommand {
 public:
  void Initialize(TView* view, bool horizontal, bool vertical);

 protected:
  void Transform(const ChannelPlanes& source, const LongRect& bounds, const PlaneRef& mask) override;

 private:
  bool horizontal_ = false;
  bool vertical_ = false;
};

class TRotateSelectionCommand : public TSelectionOrientationCommand {
 public:
  void Initialize(TView* view, int32_t angle);

 protected:
  void Transform(const ChannelPlanes& source, const LongRect& bounds, const PlaneRef& mask) override;
  void Exchange() override;

 private:
  int32_t angle_ = 0;
};

// The flip for the view's document (selection or whole image), made but
// not posted; FlipDocument posts it.
TImageCommand* NewFlipCommand(TView* view, bool horizontal, bool vertical);
void FlipDocument(TView* view, bool horizontal, bool vertical);
// Brings the angle into -17999..18000; a half turn flips both ways.
int32_t NormalizeRotation(int32_t angle);
void RotateDocument(TView* view, int32_t angle);
void RunNumericRotate(TView* view);

class TRotatePrefsUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 3;
  TRotatePrefsUnit();

  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  int32_t angle = 0;
  bool counterClockwise = false;
};
TRotatePrefsUnit& RotatePrefsUnit();
TDialogPosition& NumericRotateDialogPosition();

void InstallOrientationCommands();
