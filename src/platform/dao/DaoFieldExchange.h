#pragma once
// Field exchange: a table class lists its bound members in DoFieldExchange with the DFX_
// helpers; the recordset calls it to learn the bindings (at Open), to load a row into the
// members (at every move) and to collect changed members (at Update).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dao/DaoRecordset.h"

namespace fenrik::dao {

class DaoFieldExchange {
public:
    enum Operation { BindFieldInfo, Load, Store };

    DaoFieldExchange(Operation op, DaoRecordset* rs) : m_nOperation(op), m_prs(rs) {}
    Operation m_nOperation;
    DaoRecordset* m_prs;

    // for the DFX_ helpers
    template <class T>
    void Exchange(const char* name, T& member, DaoFieldType type);

private:
    size_t next_ = 0;
};

void DFX_Bool(DaoFieldExchange* pFX, const char* name, bool& value);
void DFX_Byte(DaoFieldExchange* pFX, const char* name, std::uint8_t& value);
void DFX_Short(DaoFieldExchange* pFX, const char* name, std::int16_t& value);
void DFX_Long(DaoFieldExchange* pFX, const char* name, std::int32_t& value);
void DFX_Single(DaoFieldExchange* pFX, const char* name, float& value);
void DFX_Double(DaoFieldExchange* pFX, const char* name, double& value);
void DFX_DateTime(DaoFieldExchange* pFX, const char* name, DaoDate& value);
// maxLength is informative: the column's own limit is checked at Update.
void DFX_Text(DaoFieldExchange* pFX, const char* name, std::string& value, int maxLength = 255);
void DFX_Memo(DaoFieldExchange* pFX, const char* name, std::string& value);
void DFX_Binary(DaoFieldExchange* pFX, const char* name, std::vector<std::uint8_t>& value);
void DFX_LongBinary(DaoFieldExchange* pFX, const char* name, std::vector<std::uint8_t>& value);

}  // namespace fenrik::dao
