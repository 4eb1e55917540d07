/*
 * Keeps an ordered list of names in memory and moves it to and from its file. Exact comparison
 * decides what is added or removed, while comparison ignoring case serves the duplicate message
 * and the lookup of a listed form. Only Load, Save and SetModified touch the modified flag, so a
 * caller that changes names sets it.
 */
#include "kalde/StringLibraryList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "kalde/KaldeItemList.h"

using fenrik::archive::CArchive;

CStringLibraryList theUFactorTagNames;
CStringLibraryList theSecondNameList;

namespace {
const StringTableRegistrar kNameListTexts{
    {57349,
     "This KALDE file has duplicate U-factor tags. Please check the file in KALDE, and make sure that there are no "
     "duplicate tags. Duplication is most likely caused by the fact that the U-factor tags are case sensitive."},
};
}  // namespace

void CStringLibraryList::AddUnique(const std::string& name) {
  if (name.empty() || std::find(m_names.begin(), m_names.end(), name) != m_names.end()) return;
  if (ContainsNoCase(name)) ShowMessageId(57349);
  m_names.push_back(name);
}

bool CStringLibraryList::ContainsNoCase(const std::string& name) const {
  return std::any_of(m_names.begin(), m_names.end(), [&](const std::string& n) { return kalde::SameNoCase(n, name); });
}

std::string CStringLibraryList::ListedForm(const std::string& name) const {
  // The first match in list order wins: with Frame and then FRAME listed, FRAME gives Frame.
  for (const std::string& n : m_names)
    if (kalde::SameNoCase(n, name)) return n;
  return name;
}

void CStringLibraryList::Remove(const std::string& name) {
  const auto it = std::find(m_names.begin(), m_names.end(), name);
  if (it != m_names.end()) m_names.erase(it);
}

void CStringLibraryList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteStringArray(m_names);
    return;
  }
  // Names are appended without a duplicate check, so a caller wanting only the file's names calls
  // RemoveAll first.
  for (std::string& name : ar.ReadStringArray("name list")) m_names.push_back(std::move(name));
}

int CStringLibraryList::Load() {
  std::error_code ec;
  if (m_path.empty() || !std::filesystem::is_regular_file(m_path, ec)) return -1;
  CArchive ar = CArchive::LoadFile(m_path);
  // An absolute path lets a later Save reach the same file after the working directory changes.
  m_path = std::filesystem::absolute(m_path, ec).string();
  Serialize(ar);
  m_modified = 0;
  return 0;
}

void CStringLibraryList::Save() {
  if (m_path.empty()) return;
  CArchive ar;
  Serialize(ar);
  try {
    ar.SaveFile(m_path);
  } catch (const fenrik::archive::ArchiveError&) {
    // Returning here keeps the modified flag as it was.
    return;  // a file that cannot be written is not reported
  }
  std::error_code ec;
  m_path = std::filesystem::absolute(m_path, ec).string();
  m_modified = 0;
}
