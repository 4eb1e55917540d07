/*
 * Binds one chromogenic state row to the record's members and lets its keys be assigned with or
 * without an edit already open. The constructor settles from the database whether a sixth column
 * takes part, and the field exchange follows that same flag, so the declared count and the bound
 * columns agree.
 */
#include "libraries/ChromogenicsRS.h"

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::dbEditNone;

namespace {
// Joins an edit or AddNew the caller has open and leaves its Update to the caller; otherwise the
// one assignment is written at once.
template <class T>
void SetField(CF5DaoRecordset& rs, T& member, const T& value) {
  const bool began = rs.GetEditMode() == dbEditNone;
  if (began) rs.Edit();
  member = value;
  rs.MarkFieldDirty(&member, true);
  if (began) rs.Update();
}
}  // namespace

CChromogenicsRS::CChromogenicsRS(DaoDatabase* db)
    : CF5ListDaoRecordset(db), m_bPrismoDatabase(db && db == &GetPrismoDatabase()) {
  m_nFields = m_bPrismoDatabase ? 6 : 5;
}

void CChromogenicsRS::Open(int openType, const std::string& sql, int options) {
  CF5ListDaoRecordset::Open(openType, sql, options);
}


void CChromogenicsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "GlzID", m_GlzID);
  DFX_Single(pFX, "PropertyValue", m_PropertyValue);
  DFX_Text(pFX, "PropertyType", m_PropertyType, 50);
  if (m_bPrismoDatabase) DFX_Long(pFX, "GlazingTypeID", m_GlazingTypeID);
  // A new row starts as type 9; on PRISMO the column must also be non-null and dirty for that 9 to
  // be stored.
  if (pFX->m_nOperation == DaoFieldExchange::Load && GetEditMode() == fenrik::dao::dbEditAdd) {
    m_GlazingTypeID = 9;
    if (m_bPrismoDatabase) {
      SetFieldNull(&m_GlazingTypeID, false);
      SetFieldDirty(&m_GlazingTypeID, true);
    }
  }
}

void CChromogenicsRS::SetParentID(std::int32_t id) { SetField(*this, m_ParentID, id); }
void CChromogenicsRS::SetIndex(int index) { SetField(*this, m_Index, static_cast<std::int32_t>(index)); }
void CChromogenicsRS::SetRefID(std::int32_t id) { SetField(*this, m_GlzID, id); }

