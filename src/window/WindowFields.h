#pragma once
// The columns that the window table and the window deflection-results table share, with their
// field exchange, and the status bits of both.
#include <cstdint>
#include <string>

namespace fenrik::dao {
class DaoFieldExchange;
}

inline constexpr std::int32_t kWindowStatusNoCR = 0x200;            // condensation resistance unavailable
inline constexpr std::int32_t kWindowStatusNegativeSHGC = 0x400;    // whole-window SHGC below 0

struct WindowFields {
  std::int32_t m_ID = 0;
  std::string m_Name;
  float m_AnnualEnergyRating = 0.0f;
  float m_CI = 0.0f;
  std::int16_t m_Constraints = 0;
  std::string m_Description;
  std::int32_t m_EnvTimestamp = 0;
  float m_Height = 0.0f;  // mm
  float m_InfiltrationRate = 0.0f;
  std::int16_t m_NVisionAreas = 0;
  std::int32_t m_PictureRef = 0;
  float m_ProjectedArea = 0.0f;  // m2
  std::uint8_t m_Scratch = 0;
  float m_SHGC = 0.0f, m_SHGC0 = 0.0f, m_SHGC1 = 0.0f;
  std::int32_t m_Sizeid = 0;
  float m_SpacerDepth = 0.0f;
  std::int32_t m_Status = 0;
  float m_Tilt = 0.0f;
  std::int32_t m_Timestamp = 0;
  float m_Tvis = 0.0f, m_UvalSummer = 0.0f, m_UvalWinter = 0.0f;
  float m_Width = 0.0f;  // mm
  std::int16_t m_WintypeID = 0;
  std::int32_t m_EnvConditions = 0;
  std::string m_Manufacturer;
  std::string m_Certification;

  // Every column back to its constructed value.
  void ResetColumns() { static_cast<WindowFields&>(*this) = WindowFields{}; }
  // The columns in the order of the field exchange; chromicsIndex (the window table's second
  // column) is exchanged after [ID] when given.
  void ExchangeColumns(fenrik::dao::DaoFieldExchange* pFX, std::int16_t* chromicsIndex);
};
