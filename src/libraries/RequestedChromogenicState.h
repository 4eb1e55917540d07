#pragma once
// What a requested chromogenic state (the output-state setting, -ChromogenicStateIndex) means for
// a glazing product's states: decided here once for every calculation, report and export.
#include <string>
#include <vector>

struct RequestedChromogenicState {
  enum class Meaning {
    Plain,      // no chromogenic layer: the base row, state 0
    NoStates,   // an electrochromic layer without measured states: nothing to take
    Measured,   // one of the measured states
    Switching,  // the switching state -1 that the calculations make
    NotAState,  // a state the glazing does not have (refusal says so by name)
  };
  Meaning meaning = Meaning::Plain;
  int state = 0;        // the state taken (the requested one when it is not a state)
  std::string refusal;  // for NotAState: the state named and the states there are
  bool IsAState() const { return meaning == Meaning::Measured || meaning == Meaning::Switching; }
};

// kind: the layer's glazing type (electrochromic 9, thermochromic 10, else plain); measured: the
// measured states' indexes in ascending order; switchingCalculated: whether the calculations make
// the switching state of an electrochromic layer. -99 or an index beyond the last measured state
// is the last; a thermochromic layer is always in its switching state.
RequestedChromogenicState ResolveRequestedChromogenicState(int kind, const std::vector<int>& measured,
                                                           bool switchingCalculated, int requested);
