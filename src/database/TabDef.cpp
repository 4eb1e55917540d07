/*
 * Renames a column through the base class; a failure ends in a message and the caller carries on.
 */
#include "database/TabDef.h"

#include <exception>

#include "base/UserInterface.h"
#include "platform/dao/DaoException.h"

void CTabDef::RenameField(const std::string& oldName, const std::string& newName) {
  try {
    // Qualified, because the bare name would call this method again.
    fenrik::dao::DaoTableDef::RenameField(oldName, newName);
  } catch (const fenrik::dao::DaoException& e) {
    GetUserInterface().MessageBox(e.Description(), nullptr, false);
  } catch (...) {
    GetUserInterface().MessageBox("unknown exception", nullptr, false);
  }
}
