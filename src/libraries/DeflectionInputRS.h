#pragma once
// Inputs of a glazing system's deflection run: how the deflection is given (DeflectionInput,
// with the names of the kinds in DeflectionInputType), the gas fill's initial temperature and
// pressure and the site's pressure (DeflectionInputPressureTemp), and measured deflections per
// layer (DeflectionInputMeasuredDeflection). The plain tables use the glazing system's ID as
// their ID, the child table as ParentID.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/plyvex/ViewFactorBuffer.h"

// The shade-optics view-factor buffer each deflection recordset carries; released with the
// recordset when one was ever set.
class DeflectionViewFactorBuffer {
 public:
  DeflectionViewFactorBuffer() = default;
  ~DeflectionViewFactorBuffer() {
    if (m_buffer != nullptr) freevfbuffer(m_buffer);
  }
  DeflectionViewFactorBuffer(const DeflectionViewFactorBuffer&) = delete;
  DeflectionViewFactorBuffer& operator=(const DeflectionViewFactorBuffer&) = delete;
  ViewFactorBufferHandle Get() const { return m_buffer; }

 private:
  ViewFactorBufferHandle m_buffer = nullptr;
};

class CDeflectionInputRS : public CF5DaoRecordset {
 public:
  explicit CDeflectionInputRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  std::int32_t m_InputType = 0;  // a DeflectionInputType ID
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
};

class CDeflectionInputTypeRS : public CF5DaoRecordset {
 public:
  explicit CDeflectionInputTypeRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  std::string m_Name;
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::string GetName() override { return m_Name; }
};

class CDeflectionInputPressureTempRS : public CF5DaoRecordset {
 public:
  explicit CDeflectionInputPressureTempRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  float m_TemperatureInitial = 0.0f;   // degrees C
  float m_PressureInitial = 0.0f;      // Pa
  float m_PressureAtmospheric = 0.0f;  // Pa
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
};

class CDeflectionInputMeasuredDeflectionRS : public CF5ListDaoRecordset {
 public:
  explicit CDeflectionInputMeasuredDeflectionRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  float m_MeasuredDeflection = 0.0f;
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[DeflectionInputMeasuredDeflection]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void ClearFields() override;
};
