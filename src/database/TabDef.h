#pragma once
// A table definition as the schema upgrade uses it to rename columns.
#include <string>

#include "platform/dao/DaoTableDef.h"

class CTabDef : public fenrik::dao::DaoTableDef {
 public:
  explicit CTabDef(fenrik::dao::DaoDatabase* db) : fenrik::dao::DaoTableDef(db) {}
  // Renames a column of the open table. A failure is shown in a plain message box (the
  // engine's description, or "unknown exception") and not passed on.
  void RenameField(const std::string& oldName, const std::string& newName);
};
