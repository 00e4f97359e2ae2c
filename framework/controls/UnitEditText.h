#pragma once
// Measurement-unit fields: a number field with a popup of units and a label,
// whose value the program reads and writes in a base unit (inches for sizes,
// per inch for resolutions and screen frequencies), in four kinds.
#include <climits>
#include <cstdint>

#include "framework/controls/Cluster.h"
#include "toolbox/Fixed.h"

class TFixedPoint;
class TPopup;
class TStaticText;

enum : int32_t {
  kUnitChangedEvent = 1002,
};

class TUnitEditText : public TCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // The number field's decimals and range for a unit, in its integer units.
  virtual void GetUnitRange(int16_t, int16_t&, int32_t&, int32_t&) {}
  // A value shown in the unit is value x scale + offset in the base unit.
  virtual void GetUnitFactors(int16_t, double&, double&) {}

  int16_t GetUnit() const { return unit_; }
  void SetUnit(int16_t unit, bool redraw);
  // field: null for the unit field's own.
  void SetValueInBaseUnit(TFixedPoint* field, double value, bool redraw);
  double GetValueInBaseUnit(TFixedPoint* field);
  void SetFixedValue(TFixedPoint* field, Fixed value, bool redraw);
  Fixed GetFixedValue(TFixedPoint* field);
  void SetActive(bool active, bool redraw);
  void StoreValue();
  int32_t StoredValue() const { return stored_; }

  TFixedPoint* GetNumberField();
  TPopup* GetUnitPopup();
  TStaticText* GetLabel();

 protected:
  void SetStoredValue(int32_t value) { stored_ = value; }

 private:
  TView* LastSubviewOfClass(FourCharCode id);
  int16_t unit_ = 1;
  int32_t stored_ = INT32_MIN;
};

class TImageResUnit : public TUnitEditText {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  void GetUnitFactors(int16_t unit, double& scale, double& offset) override;
  // Resolutions per inch; the pixel count keeps the printed length within the limit.
  void SetLimits(int16_t pixels, double minimumResolution, double maximumResolution);

 private:
  int16_t pixels_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = INT_MAX;
  int32_t maximumPrintPoints_ = 30000;
};

class TPrinterResUnit : public TUnitEditText {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  void GetUnitFactors(int16_t unit, double& scale, double& offset) override;
};

class TScreenFreqUnit : public TUnitEditText {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  void GetUnitFactors(int16_t unit, double& scale, double& offset) override;
};

class TImageSizeUnit : public TUnitEditText {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  void GetUnitFactors(int16_t unit, double& scale, double& offset) override;
  void SetLeadingItems(uint8_t first, uint8_t second) {
    leadingFirst_ = first;
    leadingSecond_ = second;
  }
  void SetReferenceSize(int32_t size) { referenceSize_ = size; }
  void SetMaximumPixels(int32_t pixels) { maximumPixels_ = pixels; }

 private:
  uint8_t leadingFirst_ = 0;
  uint8_t leadingSecond_ = 0;
  int32_t referenceSize_ = -1;
  int32_t maximumPixels_ = 30000;
};

// A cluster that selects one of its radio buttons by position (from 1).
constexpr FourCharCode kRadioClusterClassID = FourCC("racl");

class TRadioCluster : public TCluster {
 public:
  FourCharCode GetClassID() const override { return kRadioClusterClassID; }
  void SelectIndex(int16_t n, bool redraw);
  // The last button that is on; 0 when none.
  int16_t GetSelectedIndex();
  TView* GetButton(int16_t n);
  void SetActive(bool active);
};
