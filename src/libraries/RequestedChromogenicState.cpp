/*
 * Sorts a requested state index into one of five meanings by a chain of early returns, so the
 * order of the tests decides the outcome.
 */
#include "libraries/RequestedChromogenicState.h"

#include <algorithm>

#include "libraries/ChromogenicProduct.h"

RequestedChromogenicState ResolveRequestedChromogenicState(int kind, const std::vector<int>& measured,
                                                           bool switchingCalculated, int requested) {
  using Meaning = RequestedChromogenicState::Meaning;
  if (kind == kGlazingTypeThermochromic) return {Meaning::Switching, -1, {}};
  if (kind != kGlazingTypeElectrochromic) return {Meaning::Plain, 0, {}};
  if (measured.empty()) return {Meaning::NoStates, requested, {}};
  const int last = measured.back();
  // The ascending order makes last the highest index. With states 0, 1, 2 a request of -99 or 7
  // becomes 2, while -1 passes unchanged and is judged below.
  const int state = requested == -99 || requested > last ? last : requested;
  if (std::find(measured.begin(), measured.end(), state) != measured.end()) return {Meaning::Measured, state, {}};
  // Tested after the measured states, so a measured index of -1 would win.
  if (state == -1 && switchingCalculated) return {Meaning::Switching, -1, {}};
  std::string states;
  for (int s : measured) states += (states.empty() ? "" : ", ") + std::to_string(s);
  if (switchingCalculated) states += ", -1";
  return {Meaning::NotAState, state,
          "the chromogenic state " + std::to_string(state) + " that the ChromgenicStateIndex_OutputFile setting names is not one of its glazing's states (" +
              states + ")"};
}
