#pragma once
// The program-wide list of cavity gases and the gas library file:
//   0xBB01, then the gases as an object list (count, then each a CCavityGas object with its
//   gas record). Document-local gases are not written and stand behind the others afterwards.
#include <filesystem>
#include <string>

#include "kalde/CavityGas.h"
#include "kalde/KaldeItemList.h"

class CCavityGasList : public kalde::KaldeItemList<CCavityGas> {
 public:
  void AddGas(CCavityGas* gas) { Append(gas); }
  // The first gas named exactly so.
  CCavityGas* FindByName(const std::string& name) const;
  void Remove(CCavityGas* gas) { DeleteItem(gas); }
  void Remove(const std::string& name) { Remove(FindByName(name)); }
  void DeleteAll() { DeleteItems(); }
  void RemoveDocumentLocal();
  std::string CopyForModel(CCavityGas* gas, const std::string& modelName);

  void Serialize(fenrik::archive::CArchive& ar);
  // 0 loaded, 2 the file dialog cancelled, -1 the file cannot be opened or is damaged (the
  // gases read before the damage stay listed).
  int LoadLibrary(int prompt, int clear);
  // Writes the library file; false (with a message) when it cannot be written.
  bool SaveLibrary(const std::filesystem::path& path);
  // Air, Argon and Krypton, marked automatic.
  void CreateDefaults();
  bool IsValid() const { return true; }

  std::string m_libraryPath;
};

extern CCavityGasList theCavityGasList;
