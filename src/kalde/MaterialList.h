#pragma once
// The program-wide list of materials with its current material, the material library file
//   0xBB01, the current material's name, then the materials as an object list
// (document-local materials are not written), and the material CSV files:
//   Index,Name,Conductivity,Absorptivity,Emissivity,Color,Type
// one solid material a line, the name a quoted field (quotes inside doubled), the colour
// "0x" RRGGBB.
#include <filesystem>
#include <string>

#include "kalde/KaldeItemList.h"
#include "kalde/Material.h"

class CMaterialList : public kalde::KaldeItemList<CMaterial> {
 public:
  void AddMaterial(CMaterial* material) { Append(material); }
  CMaterial* FindByName(const std::string& name) const;
  std::uint32_t GetColor(const std::string& name) const;
  float GetConductivity(const std::string& name) const;

  CMaterial* GetCurrentMaterial();
  void SetCurrent(const char* name);

  // A temporary material that is not listed raises std::invalid_argument.
  void Remove(CMaterial* material);
  void Remove(const std::string& name);
  void DeleteAll();
  void RemoveModelMaterials(const std::string& modelName);
  void RemoveTemporary();
  std::string CopyForModel(CMaterial* material, const std::string& modelName);
  void RenameCavityGas(const std::string& oldName, const std::string& newName);
  bool IsValid() const;

  void Serialize(fenrik::archive::CArchive& ar);
  // 0 loaded, 2 cancelled or a CSV file without any material taken, -1 a library file that
  // cannot be opened or read.
  int LoadLibrary(int prompt, int clear, int allowCsv);
  bool SaveLibrary(const std::filesystem::path& path);
  // 0 when at least one material was taken, else -1. The report of the bad lines goes to
  // *report when given, and is shown when showReport is set.
  int ImportCsv(const std::string& path, bool showReport, std::string* report = nullptr);
  // 0 written; -1 with a message when the file cannot be written.
  int ExportCsv(const std::string& path);
  // Aluminum and Wood, in stored (SI) units; Wood becomes current.
  void CreateDefaults();

  std::string m_libraryPath;

 private:
  CMaterial* m_current = nullptr;
};

extern CMaterialList theMaterialList;

// Loads the material, condition and gas libraries from their paths (asking for a file when
// that fails), making the defaults when none is chosen, then the two name lists (the tag
// names fall back to Frame, Edge, Outside Frame and Outside Edge).
void InitDefaultLibraries();
