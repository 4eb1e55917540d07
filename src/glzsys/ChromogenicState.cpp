#include "glzsys/ChromogenicState.h"

#include "libraries/ChromogenicsRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoException;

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
      if (rows.m_Index == -1) {
        switching = state;
        continue;
      }
      if (properties.FindByID(rows.m_GlzID, true)) state.GlassID = properties.m_NFRC_ID;
      states.push_back(state);
    }
  } catch (const DaoException&) {
  }
  return static_cast<int>(states.size());
}
