/*
 * Ties each shared column name to its member, so that one list of calls serves every exchange of a
 * row, in the direction pFX is set to.
 */
#include "window/WindowFields.h"

#include "platform/dao/DaoFieldExchange.h"

void WindowFields::ExchangeColumns(fenrik::dao::DaoFieldExchange* pFX, std::int16_t* chromicsIndex) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  // The value belongs to the caller, not to WindowFields, so ResetColumns leaves it alone.
  if (chromicsIndex) DFX_Short(pFX, "ChromicsIndex", *chromicsIndex);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Single(pFX, "AnnualEnergyRating", m_AnnualEnergyRating);
  DFX_Single(pFX, "CI", m_CI);
  DFX_Short(pFX, "Constraints", m_Constraints);
  DFX_Text(pFX, "Description", m_Description, 255);
  DFX_Long(pFX, "EnvTimestamp", m_EnvTimestamp);
  DFX_Single(pFX, "Height", m_Height);
  DFX_Single(pFX, "InfiltrationRate", m_InfiltrationRate);
  DFX_Short(pFX, "NVisionAreas", m_NVisionAreas);
  DFX_Long(pFX, "PictureRef", m_PictureRef);
  // CF5Set::CalcArea derives this from Height and Width: 1500 mm x 1200 mm x 1e-6 gives 1.8.
  DFX_Single(pFX, "ProjectedArea", m_ProjectedArea);
  DFX_Byte(pFX, "Scratch", m_Scratch);
  DFX_Single(pFX, "SHGC", m_SHGC);
  DFX_Single(pFX, "SHGC0", m_SHGC0);
  DFX_Single(pFX, "SHGC1", m_SHGC1);
  DFX_Long(pFX, "Sizeid", m_Sizeid);
  DFX_Single(pFX, "SpacerDepth", m_SpacerDepth);
  // A set of bits in one number: 0x200 and 0x400 together are stored as 1536.
  DFX_Long(pFX, "Status", m_Status);
  DFX_Single(pFX, "Tilt", m_Tilt);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "UvalSummer", m_UvalSummer);
  DFX_Single(pFX, "UvalWinter", m_UvalWinter);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Short(pFX, "WintypeID", m_WintypeID);
  DFX_Long(pFX, "EnvConditions", m_EnvConditions);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 255);
  DFX_Text(pFX, "Certification", m_Certification, 255);
}
