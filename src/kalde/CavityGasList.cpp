/*
 * Keeps the gases in one list and moves them to and from the library file. Loading appends each
 * gas read to those already present, so replacing the list takes a clear first. Changes mark the
 * list as modified, and a successful load or save resets that mark.
 */
#include "kalde/CavityGasList.h"

#include "base/MessageRoutines.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "kalde/KaldeLibraryFiles.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

CCavityGasList theCavityGasList;

namespace {
const StringTableRegistrar kGasListTexts{
    {33207, "The gas library holds a specific heat below 10 J/(kg K): its values may be in other units."},
};
}  // namespace

CCavityGas* CCavityGasList::FindByName(const std::string& name) const {
  for (CCavityGas* g : items_)
    if (g->GetName() == name) return g;
  return nullptr;
}

void CCavityGasList::RemoveDocumentLocal() {
  // Gathered first, so the walk over items_ has ended before Remove alters the list.
  std::vector<CCavityGas*> doomed;
  for (CCavityGas* g : items_)
    if (g->IsDocumentLocal()) doomed.push_back(g);
  for (CCavityGas* g : doomed) Remove(g);
}

std::string CCavityGasList::CopyForModel(CCavityGas* gas, const std::string& modelName) {
  return CopyItemForModel(gas, modelName, [] { return new CCavityGas("x", 0, nullptr); });
}

void CCavityGasList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB01);
    kalde::StoreWithoutLocal(ar, items_);
    return;
  }
  ReadArchiveSchema(ar);
  const std::uint32_t count = ar.ReadObjectCount("gas count");
  // Appending one by one keeps the gases already read if a later one throws.
  for (std::uint32_t i = 0; i < count; ++i) Append(ar.ReadNewObjectAs<CCavityGas>("CCavityGas").release());
}

int CCavityGasList::LoadLibrary(int prompt, int clear) {
  if (prompt) {
    FileDialogOptions options;
    options.defaultExtension = ".lib";
    options.initialName = m_libraryPath;
    options.filter = "LIB(*.lib) |*.lib|All (*.*) |*.*||";
    const auto chosen = GetUserInterface().ChooseOpenFile(options);
    if (!chosen) return 2;
    m_libraryPath = *chosen;
  }
  // Comes after the dialog, so cancelling leaves the list untouched; a failed load does not bring
  // the cleared gases back.
  if (clear) DeleteAll();
  int result = kalde::LoadLibraryFile(m_libraryPath, [this](CArchive& ar) { Serialize(ar); });
  if (result == 0) SetModified(false);
  // Only the first listed gas is tested, even after a failed load: 1.0 brings the message, Air's
  // 1002.737 does not. No value is converted.
  if (!items_.empty() && items_.front()->GetCount() > 0 && items_.front()->Component(0).specificHeatA < 10.0f)
    ShowMessageId(33207);
  return result;
}

bool CCavityGasList::SaveLibrary(const std::filesystem::path& path) {
  if (!kalde::SaveLibraryFile(path, [this](CArchive& ar) { Serialize(ar); })) return false;
  m_libraryPath = std::filesystem::absolute(path).string();
  SetModified(false);
  return true;
}

void CCavityGasList::CreateDefaults() {
  constexpr std::uint32_t kNames[3] = {33345, 33347, 33346};
  for (int preset = 1; preset <= 3; ++preset) {
    GasMixture mixture;
    mixture.SetPreset(preset);
    // The constructor lists the gas because its name is not null, so nothing is appended here.
    auto* gas = new CCavityGas(LoadResString(kNames[preset - 1]).c_str(), 1, &mixture);
    gas->SetAutomatic(true);
  }
}
