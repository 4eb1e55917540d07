/*
 * Reads a product's Chromogenics rows into a state list and a separate switching state, then lets
 * a trial value set on this thread override the latter. Trials form a linked stack through
 * innermostTrial and outer_: the constructor pushes, the destructor pops, and Of searches from the
 * innermost outwards. They therefore have to be destroyed in reverse order of construction, on the
 * thread that made them, as local objects are.
 */
#include "glzsys/ChromogenicState.h"

#include "libraries/ChromogenicsRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoException;

namespace {
thread_local ChromogenicSwitchingTrial* innermostTrial = nullptr;
}  // namespace

ChromogenicSwitchingTrial::ChromogenicSwitchingTrial(std::int32_t glazingID)
    : glazingID_(glazingID), outer_(innermostTrial) {
  innermostTrial = this;
}

ChromogenicSwitchingTrial::~ChromogenicSwitchingTrial() { innermostTrial = outer_; }

void ChromogenicSwitchingTrial::Set(float value) {
  value_ = value;
  set_ = true;
}

const ChromogenicSwitchingTrial* ChromogenicSwitchingTrial::Of(std::int32_t glazingID) {
  // A trial that has not been Set is passed over. With an outer trial of product 7 set to 30 and
  // an inner one of product 7 not yet set, the outer one is returned.
  for (const ChromogenicSwitchingTrial* t = innermostTrial; t; t = t->outer_)
    if (t->glazingID_ == glazingID && t->set_) return t;
  return nullptr;
}

void ResetChromogenicStateList(ChromogenicStateList& states, ChromogenicState& switching) {
  states.clear();
  switching = ChromogenicState{};
}

int LoadChromogenicStates(std::int32_t glazingID, ChromogenicStateList& states, ChromogenicState& switching) {
  ResetChromogenicStateList(states, switching);
  CChromogenicsRS rows;
  try {
    rows.Open(fenrik::dao::dbOpenDynaset,
              "SELECT * FROM Chromogenics WHERE ParentID=" + std::to_string(glazingID) + " order by Index");
  } catch (const DaoException&) {
    return -1;
  }
  CP5GlazingProperties properties;
  try {
    properties.Open();
  } catch (const DaoException&) {
    return 0;
  }
  try {
    for (; !rows.IsEOF(); rows.MoveNext()) {
      ChromogenicState state;
      state.Valid = true;
      state.Index = rows.m_Index;
      state.GlzID = rows.m_GlzID;
      state.PropertyValue = rows.m_PropertyValue;
      state.PropertyType = rows.m_PropertyType;
      // The switching row is kept out of states, so their count and first element concern measured
      // states only; its GlassID stays at the default -1.
      if (rows.m_Index == -1) {
        switching = state;
        continue;
      }
      // A state whose product is not found is still listed, with GlassID -1.
      if (properties.FindByID(rows.m_GlzID, true)) state.GlassID = properties.m_NFRC_ID;
      states.push_back(state);
    }
  } catch (const DaoException&) {
  }
  if (const ChromogenicSwitchingTrial* trial = ChromogenicSwitchingTrial::Of(glazingID)) {
    if (!switching.Valid) {
      switching.Valid = true;
      switching.Index = -1;
      switching.GlzID = -1;
      // Without any state to borrow from, the type stays empty.
      if (!states.empty()) switching.PropertyType = states.front().PropertyType;
    }
    switching.GlassID = -1;
    switching.PropertyValue = trial->value();
  }
  return static_cast<int>(states.size());
}
