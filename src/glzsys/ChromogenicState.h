#pragma once
// One measured state of a chromogenic glass layer, as read from the Chromogenics table of the
// layer's glazing product.
#include <cstdint>
#include <string>
#include <vector>

struct ChromogenicState {
  bool Valid = false;
  std::int32_t Index = 0;     // the state's ChromicsIndex in GlzSys and GlassList
  std::int32_t GlzID = 0;     // glazing product of the state
  std::int32_t GlassID = -1;  // glass record of that product, -1 when there is none
  float PropertyValue = 0.0f; // switching value at which the state was measured
  std::string PropertyType;
};

using ChromogenicStateList = std::vector<ChromogenicState>;

// Empties states and resets switching (not valid, GlzID 0, glass ID -1, value 0, no type).
void ResetChromogenicStateList(ChromogenicStateList& states, ChromogenicState& switching);
// Reads the states of glazing product glazingID in Index order; the row of Index -1 becomes the
// switching state (glass ID -1: its optics are interpolated). The number of states read, -1
// when the Chromogenics rows cannot be read, 0 when the glazing-properties records cannot.
// While a ChromogenicSwitchingTrial of the product is set on this thread, the switching state is
// the trial's (see there), whatever the product's own switching row holds.
int LoadChromogenicStates(std::int32_t glazingID, ChromogenicStateList& states, ChromogenicState& switching);

// The switching value a thermochromic iteration tries for a product: working state of one
// calculation on this thread, never stored with the product (a refused or failed calculation, or
// another system on the same product, must find the product as it was). While the trial is set,
// the product's switching state is valid at the trial's value, of its switching row's type, or of
// its first state's when the product has no switching row. Trials nest; the innermost of a
// product holds.
class ChromogenicSwitchingTrial {
 public:
  explicit ChromogenicSwitchingTrial(std::int32_t glazingID);
  ~ChromogenicSwitchingTrial();
  ChromogenicSwitchingTrial(const ChromogenicSwitchingTrial&) = delete;
  ChromogenicSwitchingTrial& operator=(const ChromogenicSwitchingTrial&) = delete;
  void Set(float value);
  // The trial value of the product on this thread, when one is set.
  static const ChromogenicSwitchingTrial* Of(std::int32_t glazingID);
  float value() const { return value_; }

 private:
  std::int32_t glazingID_;
  float value_ = 0.0f;
  bool set_ = false;
  ChromogenicSwitchingTrial* outer_;
};
