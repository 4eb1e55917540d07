#pragma once
// The window types (table Wintypes): each gives a window its layout of lites and, for the
// standard sizes, a fixed width and height.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

// Layouts of lites: one lite, two side by side, two one above the other.
inline constexpr int kLayoutSingle = 1;
inline constexpr int kLayoutSideBySide = 2;
inline constexpr int kLayoutStacked = 3;

class CWintypeRS : public CF5DaoRecordset {
 public:
  explicit CWintypeRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Type;
  float m_Width = 0.0f;   // mm, used when m_SizeID is not 0
  float m_Height = 0.0f;  // mm
  std::int32_t m_LayoutID = 0;
  std::int32_t m_SizeID = 0;  // 0: free size
  bool m_Active = false;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
};
