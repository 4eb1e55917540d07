#pragma once
// A list of names kept in a small library file of its own (the archive string-list form: a
// count, then each name). The program has two: the U-factor tag names met while models are
// read, which bring the tags of a model to one letter case, and a second list that only the
// default libraries load.
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

class CStringLibraryList {
 public:
  // An empty or listed name changes nothing; a name listed in another letter case shows the
  // duplicate-tag message and is appended all the same.
  void AddUnique(const std::string& name);
  bool ContainsNoCase(const std::string& name) const;
  // The listed form of a name equal to it ignoring case, or the name itself.
  std::string ListedForm(const std::string& name) const;
  void Remove(const std::string& name);
  void RemoveAll() { m_names.clear(); }
  const std::vector<std::string>& Names() const { return m_names; }
  int GetCount() const { return static_cast<int>(m_names.size()); }

  bool IsModified() const { return m_modified != 0; }
  void SetModified(bool flag) { m_modified = flag ? 1 : 0; }
  void Serialize(fenrik::archive::CArchive& ar);
  // 0 loaded; -1 when the file cannot be opened (nothing changes). A damaged file raises
  // fenrik::archive::ArchiveError.
  int Load();
  void Save();

  std::string m_path;

 private:
  std::vector<std::string> m_names;
  int m_modified = 0;
};

extern CStringLibraryList theUFactorTagNames;
extern CStringLibraryList theSecondNameList;
