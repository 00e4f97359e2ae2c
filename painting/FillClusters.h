#pragma once
// The two groups of the Selection Fill and Outline dialogs: the blending
// group (opacity, mode, protect transparency) and the fill-source group
// (what the fill lays down).
#include <cstdint>

#include "framework/controls/Cluster.h"
#include "imagedata/BlendRecord.h"

class TCheckBox;
class TFixedPoint;
class TPopup;
class TRasterView;

// Items 'opac' (1..100, whole numbers), 'mode' and 'clip'.
class TBlendingCluster : public TCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void Init(TRasterView* view, const BlendMode* list, const BlendRecord& record);
  // Opacity, the chosen mode's key; the clipping byte is always 0.
  void Store(BlendRecord& record);

  bool TransparencyAvailable() const { return transparencyAvailable_; }
  bool TransparencyProtected() const { return transparencyProtected_; }

 private:
  BlendMode SelectedMode();
  void SetUpBox(bool redraw);

  TFixedPoint* opacity_ = nullptr;
  TPopup* mode_ = nullptr;
  TCheckBox* clip_ = nullptr;
  const BlendMode* list_ = nullptr;
  bool boxState_ = false;
  bool transparencyAvailable_ = false;
  bool transparencyProtected_ = false;
};

// Item 'src ': ten popup items over the fill-source kinds (items 3 and 7
// carry none).
class TFillSourceCluster : public TCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // The kind is moved to the foreground when its item is not offered.
  void Init(TRasterView* view, int16_t kind);
  int16_t Store();

  static int16_t KindOfItem(int16_t item);
  static int16_t ItemOfKind(int16_t kind);
  // Whether the view's document offers the kind.
  static bool KindOffered(TRasterView* view, int16_t kind);

 private:
  TPopup* popup_ = nullptr;
  TRasterView* view_ = nullptr;
};

void RegisterFillClusters();
